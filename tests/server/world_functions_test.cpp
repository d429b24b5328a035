// Characters, worlds, invites, membership, sessions and profile details.
#include <gtest/gtest.h>

#include <regex>

#include "couple_helper.hpp"
#include "server/world_functions.hpp"

namespace tw::testing {
namespace {

// Runs each test against its own ServerHarness: a call names a user and a server function, and the
// checks then read both the reply and the stored data in h.db. Time moves when a test changes
// h.now, so expiry and time limits are tested without waiting. A refused call carries a code under
// "error", while a successful one has "ok" set to true.
class WorldFunctions : public ::testing::Test {
 protected:
  WorldFunctions() : h(world_test_docs()) {}

  // args defaults to an empty object, so functions without parameters still receive an object and
  // not null.
  Json call(const std::string& user, const std::string& fn, Json args = Json::object()) {
    return h.call(user, fn, args);
  }
  // Builds the one-key argument object that most calls here need; further keys can be added to the
  // result, as the offset test does.
  static Json arg(const std::string& key, Json v) {
    Json a = Json::object();
    a[key] = std::move(v);
    return a;
  }
  // Gives "<ok>" when the reply has no "error" key, so a call that succeeds where a refusal was
  // expected fails the comparison with readable text instead of throwing.
  std::string error(const Json& r) { return r.value("error", std::string("<ok>")); }
  // Saves a character first because create_world refuses a user without one. The checks are EXPECT
  // and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns Json. The reply holds both "state" and "invite".
  Json founder_world(const std::string& user = "ua") {
    EXPECT_TRUE(call(user, "save_character", name_args("Ann"))["ok"].get<bool>());
    Json r = call(user, "create_world");
    EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
    return r;
  }

  ServerHarness h;
};

TEST_F(WorldFunctions, SaveCharacterFillsDefaultsAndRefusesUnknownLooks) {
  // The name has two leading spaces and a trailing no-break space (U+00A0). Getting back plain
  // "Ann" shows that trimming covers more than ASCII blanks.
  Json a = name_args("  Ann\u00a0");
  a["p_appearance"] = Json::parse(R"({"hair": "hair_06", "hair_color": "pink", "shirt_color": "sky"})");
  Json r = call("ua", "save_character", a);
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["character"]["name"], "Ann");
  const Json& look = r["character"]["appearance"];
  // Three look entries were sent and twelve come back: the chosen hair stays, while skin and
  // pants_color, which were not sent, are filled from defaults.
  EXPECT_EQ(look.size(), 12u);
  EXPECT_EQ(look["hair"], "hair_06");
  EXPECT_EQ(look["skin"], "skin_1");
  EXPECT_EQ(look["pants_color"], "blue");
  // The stored character must equal the one in the reply, defaults included, so the client and the
  // database cannot start out different.
  EXPECT_EQ(h.db["users"]["ua"]["character"], r["character"]);

  // Each row is one refused payload with its code. A missing p_name is bad_payload, but a name
  // that is present and unacceptable, such as the 17-character one, is bad_name.
  struct Case {
    const char* name;
    Json args;
    const char* code;
  } cases[] = {
      {"unknown key", Json::parse(R"({"p_name": "Ann", "p_appearance": {"wings": "big"}})"), "bad_appearance"},
      {"part not allowed", Json::parse(R"({"p_name": "Ann", "p_appearance": {"hair": "hair_99"}})"), "bad_appearance"},
      {"colour not text", Json::parse(R"({"p_name": "Ann", "p_appearance": {"hair_color": 3}})"), "bad_appearance"},
      {"not a map", Json::parse(R"({"p_name": "Ann", "p_appearance": ["hair"]})"), "bad_appearance"},
      {"missing name", Json::parse(R"({"p_appearance": {}})"), "bad_payload"},
      {"name too long", Json::parse(R"({"p_name": "Seventeen chars!!", "p_appearance": {}})"), "bad_name"},
      {"name with bracket", Json::parse(R"({"p_name": "<b>", "p_appearance": {}})"), "bad_name"},
  };
  for (const auto& c : cases) {
    // ub has saved nothing before, so the check after the loop proves that a refused save does not
    // even create an empty user record.
    Json res = call("ub", "save_character", c.args);
    EXPECT_EQ(error(res), c.code) << c.name;
    // Indexing a non-const Json with a missing key yields null, so this holds both for an absent
    // "detail" and for one stored as null.
    EXPECT_TRUE(res["detail"].is_null()) << c.name;
  }
  EXPECT_FALSE(h.db["users"].contains("ub"));
}

TEST_F(WorldFunctions, CreateWorldBuildsTheWholeInitialContent) {
  // Without a character the call is refused and leaves nothing behind, so founder_world can create
  // the world for the same user right after.
  EXPECT_EQ(error(call("ua", "create_world")), "create_character_first");
  Json r = founder_world();
  const Json& st = r["state"];
  EXPECT_EQ(st["world"]["name"], "Our Tansywick");
  EXPECT_EQ(st["world"]["status"], "waiting");
  EXPECT_EQ(st["world"]["coins"], 75);
  EXPECT_EQ(st["world"]["cozy_stars"], 1);
  // A new world starts at version 0. Later tests count from here: the partner's join makes it 1,
  // and a member leaving after that makes it 2.
  EXPECT_EQ(st["world"]["state_version"], 0);
  // The whole inventory is compared, so an extra starting item fails this as surely as a missing
  // one.
  EXPECT_EQ(st["inventory"], Json::parse(R"({"hoe": 1, "carrot_seed": 4})"));

  const Json& rooms = st["rooms"];
  ASSERT_EQ(rooms.size(), 5u);
  EXPECT_TRUE(rooms["bedroom"]["unlocked"].get<bool>());
  EXPECT_FALSE(rooms["living_room"]["unlocked"].get<bool>());
  EXPECT_FALSE(rooms["attic"]["unlocked"].get<bool>());
  EXPECT_EQ(rooms["kitchen"]["floor"], "floor_kitchen");
  ASSERT_EQ(rooms["kitchen"]["objects"].size(), 2u);
  // regex_match must match the whole string, so the id is exactly "o_" followed by ten lowercase
  // hex digits, with nothing after them.
  EXPECT_TRUE(std::regex_match(rooms["kitchen"]["objects"][0]["id"].get<std::string>(), std::regex("o_[0-9a-f]{10}")));
  EXPECT_EQ(rooms["kitchen"]["objects"][0]["rot"], 0);
  EXPECT_EQ(rooms["kitchen"]["objects"][1]["rot"], 1);
  ASSERT_EQ(rooms["bedroom"]["spots"].size(), 1u);
  // The first spot carries the creation time in whole seconds, which is why kStart is cast before
  // comparing.
  EXPECT_EQ(rooms["bedroom"]["spots"][0]["t"], static_cast<int64_t>(ServerHarness::kStart));
  ASSERT_EQ(st["farm"]["obstacles"].size(), 2u);
  EXPECT_EQ(st["farm"]["plot_count"], 6);

  // First quests, progress rows, the first event (id 2) and the moving-in memory.
  EXPECT_FALSE(st["quests"].empty());
  ASSERT_EQ(st["feed"].size(), 1u);
  EXPECT_EQ(st["feed"][0]["kind"], "world_created");
  EXPECT_EQ(st["feed"][0]["id"], 2);
  ASSERT_EQ(st["memories"].size(), 1u);
  EXPECT_EQ(st["memories"][0]["title"], "We moved in!");

  std::string code = r["invite"]["code"];
  // The code is four capitals, a hyphen and three characters from a set that leaves out I, L, O, 0
  // and 1, which are easily confused when read aloud or copied by hand.
  EXPECT_TRUE(std::regex_match(code, std::regex("[A-Z]{4}-[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{3}"))) << code;
  EXPECT_EQ(st["invite"]["code"], code);
  // An invite lives for 72 hours, which is 259200 seconds after the moment it was issued.
  EXPECT_DOUBLE_EQ(r["invite"]["expires_at"].get<double>(), ServerHarness::kStart + 72 * 3600.0);
  EXPECT_EQ(error(call("ua", "create_world")), "already_in_world");
}

TEST_F(WorldFunctions, CreateWorldNamesAndOffsets) {
  call("ua", "save_character", name_args("Ann"));
  // A name of 33 characters is text but too long, so it is bad_name; the number 5 is not text, so
  // it is bad_payload. Neither refusal may create a world, or the valid call below would answer
  // already_in_world.
  EXPECT_EQ(error(call("ua", "create_world", arg("p_name", std::string(33, 'a')))), "bad_name");
  EXPECT_EQ(error(call("ua", "create_world", arg("p_name", 5))), "bad_payload");
  Json a = arg("p_name", "Pine Hollow");
  a["p_tz_offset_minutes"] = "99999";  // any type is taken without throwing, then clamped
  Json r = call("ua", "create_world", a);
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["state"]["world"]["name"], "Pine Hollow");
  // 840 minutes is 14 hours, the upper end of the clamp.
  EXPECT_EQ(r["state"]["world"]["tz_offset_minutes"], 840);
}

TEST_F(WorldFunctions, JoinNormalisesTheCodeAndActivatesTheWorld) {
  Json r = founder_world();
  std::string code = r["invite"]["code"];
  call("ub", "save_character", name_args("Bo"));
  // Replaces the hyphen with a space; the loop below then lowers the letters. A code like
  // "ABCD-E23" is thus sent as "abcd e23" and must still find its invite.
  std::string typed = code.substr(0, 4) + " " + code.substr(5);
  for (char& c : typed) c = static_cast<char>(std::tolower(c));
  Json j = call("ub", "join_world", arg("p_code", typed));
  ASSERT_TRUE(j["ok"].get<bool>()) << j.dump();
  EXPECT_EQ(j["state"]["world"]["status"], "active");
  // Joining raises the version from 0 to 1.
  EXPECT_EQ(j["state"]["world"]["state_version"], 1);
  ASSERT_EQ(j["state"]["members"].size(), 2u);
  EXPECT_EQ(j["state"]["members"][1]["role"], "partner");
  EXPECT_EQ(j["state"]["members"][1]["name"], "Bo");
  // The invite is used up by the join, so the state no longer offers one.
  EXPECT_TRUE(j["state"]["invite"].is_null());
  // Memories are stored newest first: the partner's arrival now stands at index 0, where the
  // moving-in memory was before.
  EXPECT_EQ(j["state"]["memories"][0]["event_type"], "partner_joined");
  EXPECT_EQ(error(call("ua", "create_invite")), "world_full");

  // A third player: the full world refuses without costing an attempt; a used code is invalid.
  call("uc", "save_character", name_args("Cy"));
  // The world is full, yet the answer is invalid_code and not world_full, because the used code no
  // longer leads to any world. Such a failure is recorded as one attempt.
  EXPECT_EQ(error(call("uc", "join_world", arg("p_code", code))), "invalid_code");
  EXPECT_EQ(h.db["attempts"]["uc"].size(), 1u);
}

TEST_F(WorldFunctions, ANewInviteRevokesTheOldAndFullWorldsDoNotCostAttempts) {
  std::string old_code = founder_world()["invite"]["code"];
  Json fresh = call("ua", "create_invite");
  ASSERT_TRUE(fresh["ok"].get<bool>());
  call("ub", "save_character", name_args("Bo"));
  // Issuing the fresh code made the old one invalid at once, although its 72 hours are not over.
  // The failed try is counted against ub but does not stop the join with the fresh code that
  // follows.
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", old_code))), "invalid_code");
  EXPECT_EQ(h.db["attempts"]["ub"].size(), 1u);
  EXPECT_TRUE(call("ub", "join_world", arg("p_code", fresh["invite"]["code"]))["ok"].get<bool>());

  // A code of a world that somehow got full: world_full, no attempt counted.
  std::string wid = h.db["memberships"]["ua"];
  // create_invite refuses a full world, so issue_invite is called directly to get an open code for
  // one. begin_request comes first because this path does not go through h.call.
  h.s().begin_request();
  Json code = issue_invite(h.s(), wid);
  call("uc", "save_character", name_args("Cy"));
  EXPECT_EQ(error(call("uc", "join_world", arg("p_code", code["code"]))), "world_full");
  // Not even an empty attempts entry may appear for uc: world_full is reported without recording a
  // failure.
  EXPECT_FALSE(h.db["attempts"].contains("uc"));
}

TEST_F(WorldFunctions, TooManyFailedJoinsWithinAnHour) {
  std::string code = founder_world()["invite"]["code"];
  call("ub", "save_character", name_args("Bo"));
  // Ten wrong codes are sent at 0, 60, ... 540 seconds after kStart, which leaves the clock at 600
  // seconds with all ten inside the last hour.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(error(call("ub", "join_world", arg("p_code", "NOPE-" + std::to_string(i)))), "invalid_code");
    h.now += 60;
  }
  // The code is valid here, so the refusal comes from the count of failures alone.
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", code))), "too_many_attempts");
  // At exactly 3600 seconds the first failure drops out, leaving nine. The refused try at 600
  // seconds cannot have been counted, or there would still be ten and the join would fail.
  h.now = ServerHarness::kStart + 3600.0;  // the first failure is now an hour old
  Json j = call("ub", "join_world", arg("p_code", code));
  EXPECT_TRUE(j["ok"].get<bool>()) << j.dump();
}

TEST_F(WorldFunctions, JoinChecksInOrder) {
  std::string code = founder_world()["invite"]["code"];
  // ua holds a valid code and is still refused, since a user who belongs to a world cannot join
  // with any code, not even that world's own.
  EXPECT_EQ(error(call("ua", "join_world", arg("p_code", code))), "already_in_world");
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", code))), "create_character_first");
  call("ub", "save_character", name_args("Bo"));
  // A number or an object as the code is answered like a wrong code, with invalid_code, and not
  // with bad_payload as a non-text world name is.
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", 12345))), "invalid_code");
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", Json::object()))), "invalid_code");
  // The clock now stands exactly on expires_at, so a code already counts as expired at that very
  // second.
  h.now += 72 * 3600.0;  // expired
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", code))), "invalid_code");
}

TEST_F(WorldFunctions, LeavingUnlinkingAndClosing) {
  std::string wid = make_couple(h);
  ASSERT_FALSE(wid.empty());
  // The founder leaves: the partner becomes founder, the world waits again.
  Json r = call("ua", "leave_world");
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_FALSE(r["world_deleted"].get<bool>());
  // w refers into the stored world, so it is read in full before the next call, which may change
  // or erase that world.
  const Json& w = h.db["worlds"][wid];
  EXPECT_EQ(w["status"], "waiting");
  EXPECT_EQ(w["members"][0]["user_id"], "ub");
  EXPECT_EQ(w["members"][0]["role"], "founder");
  // The join made the version 1 and the departure makes it 2, so the remaining member's client can
  // tell that its state is out of date.
  EXPECT_EQ(w["state_version"], 2);
  EXPECT_EQ(w["events"].back()["kind"], "partner_left");
  EXPECT_EQ(w["events"].back()["payload"]["reason"], "left");
  // The departure is recorded without an actor, although ua made the call.
  EXPECT_TRUE(w["events"].back()["actor_id"].is_null());
  EXPECT_EQ(error(call("ua", "leave_world")), "no_world");

  EXPECT_EQ(error(call("ub", "unlink_partner")), "no_partner");
  // Closing cannot be undone, so the word must match exactly: lower-case "close" is refused, and
  // so is a value that is not text.
  EXPECT_EQ(error(call("ub", "close_world", arg("p_confirm", "close"))), "confirm_required");
  EXPECT_EQ(error(call("ub", "close_world", arg("p_confirm", Json::array()))), "confirm_required");
  Json c = call("ub", "close_world", arg("p_confirm", "CLOSE"));
  ASSERT_TRUE(c["ok"].get<bool>());
  EXPECT_TRUE(c["world_deleted"].get<bool>());
  // Both sides of the link have to go. A membership left behind would point ub at a world that no
  // longer exists.
  EXPECT_FALSE(h.db["worlds"].contains(wid));
  EXPECT_FALSE(h.db["memberships"].contains("ub"));
}

TEST_F(WorldFunctions, LeavingAWorldWithADamagedMemberRecordChangesNothing) {
  std::string wid = make_couple(h);
  ASSERT_FALSE(wid.empty());
  // The remaining member is not an object: removing the leaver fails half-way through.
  h.db["worlds"][wid]["members"][1] = 7;
  // The whole database is kept as text, so any trace of a half-finished departure shows up in the
  // comparison at the end.
  const std::string before = h.db.dump();
  // The failure is expected to be logged, so the log is silenced for this one call. The old sink
  // goes back before the checks, and no ASSERT in between can skip that.
  auto old = log::set_sink([](log::Level, const std::string&) {});
  Json r = call("ua", "leave_world");
  log::set_sink(old);
  EXPECT_EQ(error(r), "server_error");
  EXPECT_EQ(h.db.dump(), before);
}

TEST_F(WorldFunctions, UnlinkKeepsTheWorldAndCloseNeedsTheCoupleApart) {
  std::string wid = make_couple(h);
  // The confirmation word is right here, so the refusal comes from the partner still being a
  // member.
  EXPECT_EQ(error(call("ua", "close_world", arg("p_confirm", "CLOSE"))), "partner_still_here");
  Json r = call("ua", "unlink_partner");
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(r["state"]["members"].size(), 1u);
  EXPECT_EQ(r["state"]["world"]["status"], "waiting");
  EXPECT_FALSE(h.db["memberships"].contains("ub"));
  // With the partner's place free again, create_invite works, where a world of two answers
  // world_full.
  EXPECT_TRUE(call("ua", "create_invite")["ok"].get<bool>());
  // The last member leaving deletes the world.
  EXPECT_TRUE(call("ua", "leave_world")["world_deleted"].get<bool>());
  EXPECT_FALSE(h.db["worlds"].contains(wid));
}

TEST_F(WorldFunctions, InviteTableStaysBounded) {
  founder_world();
  call("ub", "save_character", name_args("Bo"));
  founder_world("uc");
  std::string first = h.db["invites"].begin().key();
  // Two worlds exist, those of ua and uc. If replaced codes were kept, the table would hold 52
  // entries after this loop instead of two.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(call("ua", "create_invite")["ok"].get<bool>());
  // One open code per world; the revoked ones are gone and still refuse a join.
  EXPECT_EQ(h.db["invites"].size(), 2u);
  EXPECT_EQ(error(call("ub", "join_world", arg("p_code", first))), "invalid_code");
}

TEST_F(WorldFunctions, SessionStartWithAndWithoutAWorld) {
  // ux has neither character nor world. The session still starts, and the missing parts come back
  // as null or empty, so a client can use the same reply shape for a new player.
  Json bare = call("ux", "session_start");
  ASSERT_TRUE(bare["ok"].get<bool>());
  EXPECT_TRUE(bare["character"].is_null());
  EXPECT_TRUE(bare["state"].is_null());
  EXPECT_TRUE(bare["away"].empty());
  EXPECT_TRUE(bare["profile"]["birth_date"].is_null());
  EXPECT_TRUE(bare["profile"]["gender"].is_null());
  EXPECT_TRUE(bare.contains("server_time"));

  std::string wid = make_couple(h);
  h.now += 5 * 86400.0;
  Json s1 = call("ua", "session_start");
  Json s2 = call("ua", "session_start");
  ASSERT_TRUE(s1["ok"].get<bool>());
  // Two starts at the same clock time must still get different session ids, so an id cannot be
  // made from user and time alone.
  EXPECT_NE(s1["session_id"], s2["session_id"]);
  EXPECT_TRUE(std::regex_match(s1["session_id"].get<std::string>(), std::regex("sess_[0-9a-f]{10}")));
  EXPECT_EQ(s1["character"]["name"], "Ann");
  EXPECT_EQ(s1["state"]["world"]["id"], wid);
  EXPECT_EQ(s1["state"]["world"]["state_version"], 1);  // catch-up never raises the version
  // Starting a session marks the member as seen now, five days after the couple was made.
  EXPECT_DOUBLE_EQ(h.db["worlds"][wid]["members"][0]["last_seen_at"].get<double>(), h.now);

  Json g = call("ub", "get_world_state");
  EXPECT_EQ(g["state"]["world"]["id"], wid);
  EXPECT_TRUE(call("ux", "get_world_state")["state"].is_null());
}

TEST_F(WorldFunctions, SessionPingRecordsTheRoom) {
  // A ping from a user without a world succeeds but must not create a user record.
  EXPECT_TRUE(call("ux", "session_ping", arg("p_room", "farm"))["ok"].get<bool>());
  EXPECT_FALSE(h.db["users"].contains("ux"));
  std::string wid = make_couple(h);
  h.now += 10;
  call("ub", "session_ping", arg("p_room", "kitchen"));
  // m refers into the stored world, so the checks after the later pings read what those pings left
  // there.
  const Json& m = h.db["worlds"][wid]["members"][1];
  EXPECT_EQ(m["last_room"], "kitchen");
  EXPECT_DOUBLE_EQ(m["last_seen_at"].get<double>(), h.now);
  // A null room keeps the last known one instead of clearing it.
  call("ub", "session_ping", arg("p_room", nullptr));
  EXPECT_EQ(m["last_room"], "kitchen");
  // An overlong room name is not refused; what gets stored is at most 32 characters, which keeps a
  // client from swelling the world's record.
  call("ub", "session_ping", arg("p_room", std::string(5000, 'x')));
  EXPECT_LE(m["last_room"].get<std::string>().size(), 32u);
}

TEST_F(WorldFunctions, ProfileDetailsValidation) {
  // kStart is 2023-11-14.
  struct Case {
    // Json and not text, because the table also holds a null date and a numeric gender.
    Json date;
    Json gender;
    const char* code;  // "" for success
    // The form the date is kept in: "2000-2-3" is accepted and stored zero-padded as "2000-02-03".
    // Rows that are refused leave this empty.
    const char* stored;
  } cases[] = {
      {"2000-2-3", "female", "", "2000-02-03"},
      {"1990-12-31", "male", "", "1990-12-31"},
      {"2000-02-30", "male", "bad_birth_date", ""},
      {"2001-02-29", "male", "bad_birth_date", ""},
      {"2000-02-29", "male", "", "2000-02-29"},
      {"2000/01/01", "male", "bad_birth_date", ""},
      {"1899-12-31", "male", "bad_birth_date", ""},
      {"2000-13-01", "male", "bad_birth_date", ""},
      {"2000-01", "male", "bad_birth_date", ""},
      {"99999999999999999999-01-01", "male", "bad_birth_date", ""},
      {"2000-01-x1", "male", "bad_birth_date", ""},
      {"2024-01-01", "male", "bad_birth_date", ""},  // after today
      {nullptr, "male", "bad_birth_date", ""},
      {"2000-01-01", "other", "bad_gender", ""},
      {"bogus", 7, "bad_gender", ""},
      {"2010-11-15", "female", "too_young", ""},  // turns 13 tomorrow
      {"2010-11-14", "female", "", "2010-11-14"},  // turns 13 today
  };
  // All rows use the same user, so each success overwrites the one before. The row with a bad date
  // and a bad gender expects bad_gender, which fixes the order: gender is judged before the date.
  // With today at 2023-11-14, a birth date of 2010-11-14 is exactly 13 years back and passes,
  // while one day later is too young.
  for (const auto& c : cases) {
    Json a = Json::object();
    a["p_birth_date"] = c.date;
    a["p_gender"] = c.gender;
    Json r = call("ua", "save_profile_details", a);
    if (std::string(c.code).empty()) {
      ASSERT_TRUE(r["ok"].get<bool>()) << c.date.dump() << " " << r.dump();
      EXPECT_EQ(r["profile"]["birth_date"], c.stored);
      // Unlike session_start, this reply carries no server_time.
      EXPECT_FALSE(r.contains("server_time"));
    } else {
      EXPECT_EQ(error(r), c.code) << c.date.dump();
    }
  }
  Json s = call("ua", "session_start");
  // The last accepted row is what remains stored.
  EXPECT_EQ(s["profile"]["birth_date"], "2010-11-14");
  EXPECT_EQ(s["profile"]["gender"], "female");
}

}  // namespace
}  // namespace tw::testing
