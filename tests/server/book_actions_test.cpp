// Life Book chapters, unlocks, notes and memories.
#include <gtest/gtest.h>

#include "server/book_actions.hpp"
#include "server_harness.hpp"

namespace tw::testing {
namespace {

// Replaces the unlock table of the shared test docs and gives the first chapter a reward and a
// memory. The prices matter to the tests: living_room costs 2, study costs 1 but needs
// living_room, and bigger_field costs 3. c1 to c7 form a chain in which each needs the one before,
// long enough to pass the depth limit of debug_unlock.
std::map<std::string, Json> book_docs() {
  auto d = server_test_docs();
  d["data/world/unlocks.json"] = Json::parse(R"({"unlocks": {
    "living_room": {"name": "Living Room", "kind": "room", "target": "living_room", "cozy_stars": 2},
    "study": {"name": "Study", "kind": "room", "target": "study", "cozy_stars": 1, "requires": "living_room"},
    "bigger_field": {"name": "Bigger Field", "kind": "plots", "plots": 50, "cozy_stars": 3},
    "soon": {"name": "Soon", "kind": "area", "available": false},
    "c1": {"kind": "other"}, "c2": {"kind": "other", "requires": "c1"}, "c3": {"kind": "other", "requires": "c2"},
    "c4": {"kind": "other", "requires": "c3"}, "c5": {"kind": "other", "requires": "c4"},
    "c6": {"kind": "other", "requires": "c5"}, "c7": {"kind": "other", "requires": "c6"}
  }})");
  d["data/quests/life_book.json"]["chapters"][0]["reward"] = Json::parse(R"({"coins": 10, "cozy_stars": 2})");
  d["data/quests/life_book.json"]["chapters"][0]["memory"] = Json::parse(R"({"description": "We made a home."})");
  return d;
}

// Fixture with one world shared by two members. Goals are marked done by writing their quest rows,
// so tests reach a finished chapter without playing it.
class Book : public ::testing::Test {
 protected:
  void SetUp() override {
    h.add_user("u1", "Ann");
    h.add_user("u2", "Bo");
    h.add_world("w1", {"u1", "u2"});
    h.call("u1", "session_start");  // progress rows
  }
  // Gives "<ok>" when the reply has no error, so a table of cases can list successes and refusals
  // in the same column.
  static std::string error(const Json& r) { return r.value("error", std::string("<ok>")); }
  void complete_goal(const std::string& goal) {
    h.world()["quests"][goal + "|all"]["progress"] = 1;
    h.world()["quests"][goal + "|all"]["completed_at"] = h.now;
  }
  ServerHarness h{book_docs()};
};

TEST_F(Book, ChaptersAreClaimedInOrderAndOnce) {
  EXPECT_EQ(error(h.act("u1", "claim_chapter", {{"chapter", "nope"}})), "unknown_chapter");
  EXPECT_EQ(error(h.act("u1", "claim_chapter", {{"chapter", "ch1"}})), "not_complete");
  complete_goal("g_plant");
  complete_goal("g_chair");
  complete_goal("g_kiss");
  // Every goal ch2 needs is already done, as its claim further down succeeds with nothing more
  // completed. Only the unclaimed ch1 stands in the way here.
  EXPECT_EQ(error(h.act("u1", "claim_chapter", {{"chapter", "ch2"}})), "previous_chapter");
  int64_t coins = h.world()["coins"];
  h.s().begin_request();
  // Works out the payout as the test expects it: the reward times the multiplier, rounded, and at
  // least 1. A multiplier of 0.84 would turn 10 coins into 8.4 and pay 8. The cozy stars are not
  // scaled, so 2 stays 2.
  const int64_t paid = std::max<int64_t>(1, std::llround(10 * h.s().reward_mult(h.world())));
  Json r = h.act("u1", "claim_chapter", {{"chapter", "ch1"}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(h.world()["coins"].get<int64_t>(), coins + paid);
  EXPECT_EQ(h.world()["cozy_stars"], 2);
  EXPECT_EQ(h.world()["memories"][0]["event_type"], "chapter_ch1");
  EXPECT_EQ(h.world()["memories"][0]["title"], "Moving in");
  EXPECT_EQ(h.world()["memories"][0]["description"], "We made a home.");
  EXPECT_TRUE(r["patch"].contains("life_book"));
  EXPECT_EQ(error(h.act("u1", "claim_chapter", {{"chapter", "ch1"}})), "already_claimed");
  EXPECT_EQ(h.world()["cozy_stars"], 2);
  // Claims belong to the world, not the member: u1 claimed ch1, and that lets u2 go on to ch2.
  EXPECT_TRUE(h.act("u2", "claim_chapter", {{"chapter", "ch2"}})["ok"].get<bool>());
}

TEST_F(Book, UnlocksCheckInOrderAndApplyTheirKind) {
  // The cases run in order on the same world, so their sequence matters. study costs 1 of these 4
  // stars and is refused only for its requirement; bigger_field then takes 3, and the 1 left is
  // too little for living_room at 2.
  h.world()["cozy_stars"] = 4;
  struct Case {
    const char* id;
    const char* code;
  } refusals[] = {{"nope", "not_available"}, {"soon", "not_available"}, {"study", "locked"},
                  {"bigger_field", "<ok>"},  {"bigger_field", "already_unlocked"}, {"living_room", "not_enough_stars"}};
  for (const auto& c : refusals) EXPECT_EQ(error(h.act("u1", "unlock", {{"unlock", c.id}})), c.code) << c.id;
  EXPECT_EQ(h.world()["farm"]["plot_count"], 48);  // capped, full price paid
  EXPECT_EQ(h.world()["cozy_stars"], 1);

  // Enough for exactly both rooms: living_room takes 2 and leaves the 1 that study costs.
  h.world()["cozy_stars"] = 3;
  Json r = h.act("u1", "unlock", {{"unlock", "living_room"}});
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_TRUE(h.world()["rooms"]["living_room"]["unlocked"].get<bool>());
  // Opening a room sets its spot clock to the present, so the time it spent locked is not counted.
  EXPECT_DOUBLE_EQ(h.world()["rooms"]["living_room"]["spots_updated_at"].get<double>(), h.now);
  EXPECT_TRUE(r["patch"]["rooms"].contains("living_room"));
  EXPECT_EQ(h.world()["memories"][0]["description"], "We opened up the living room.");
  // A room the world has no record for is still bought, with its memory.
  ASSERT_TRUE(h.act("u1", "unlock", {{"unlock", "study"}})["ok"].get<bool>());
  // New memories go in at the front: index 0 held the living room a moment ago and now holds the
  // study.
  EXPECT_EQ(h.world()["memories"][0]["event_type"], "unlock_study");
  EXPECT_EQ(h.world()["unlocks"], Json({"bigger_field", "living_room", "study"}));
}

TEST_F(Book, DebugUnlockFollowsChainsUpToFiveLevels) {
  h.s().begin_request();
  Json w = h.world();
  // c6 has five requirements below it, which are opened from c1 upwards before c6 itself, as the
  // order of the list shows.
  EXPECT_TRUE(debug_unlock(h.s(), w, "u1", "c6"));
  EXPECT_EQ(w["unlocks"], Json({"c1", "c2", "c3", "c4", "c5", "c6"}));
  h.s().begin_request();
  // Starts from a fresh copy without c1 to c6. On the first copy c7 would need no chain at all and
  // would simply succeed.
  Json w2 = h.world();
  EXPECT_FALSE(debug_unlock(h.s(), w2, "u1", "c7"));  // six levels down: the last is locked
  EXPECT_EQ(h.s().fail_code(), "locked");
}

TEST_F(Book, NotesAreTrimmedAndBounded) {
  // Two limits apply: trimmed text over 200 characters is a bad note, while a far longer raw text
  // or a wrong type is already a bad payload. The wide space U+3000 counts as blank, so that note
  // is empty after trimming.
  struct Case {
    Json text;
    const char* code;
  } cases[] = {{std::string(201, 'a'), "bad_note"},
               {"   \u3000 ", "bad_note"},
               {std::string(1001, 'a'), "bad_payload"},
               {7, "bad_payload"},
               {std::string(200, 'a'), "<ok>"}};
  for (const auto& c : cases) EXPECT_EQ(error(h.act("u1", "note", {{"text", c.text}})), c.code) << c.text.dump().size();
  Json r = h.act("u2", "note", {{"text", "  see you at the pond\n"}});
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(r["result"]["text"], "see you at the pond");
  EXPECT_EQ(h.world()["events"].back()["payload"]["text"], "see you at the pond");
}

TEST_F(Book, SaveMemoryValidatesEachField) {
  // The title has the same two levels: 61 characters is a bad name, 241 a bad payload. A
  // zero-width space inside it is refused as well, and an explicit null for metadata is not
  // accepted as an empty value.
  struct Case {
    Json payload;
    const char* code;
  } cases[] = {
      {{{"description", "x"}}, "bad_payload"},
      {{{"title", "   "}}, "bad_name"},
      {{{"title", "zero\u200bwidth"}}, "bad_name"},
      {{{"title", std::string(61, 't')}}, "bad_name"},
      {{{"title", std::string(241, 't')}}, "bad_payload"},
      {{{"title", "ok"}, {"description", std::string(281, 'd')}}, "bad_payload"},
      {{{"title", "ok"}, {"metadata", nullptr}}, "bad_payload"},
      {{{"title", "ok"}, {"metadata", {{"blob", std::string(2100, 'm')}}}}, "bad_payload"},
  };
  for (const auto& c : cases) EXPECT_EQ(error(h.act("u1", "save_memory", c.payload)), c.code) << c.payload.dump().substr(0, 60);
  // The table above checks only codes, so one case is sent again to see that the detail names the
  // field.
  EXPECT_EQ(h.act("u1", "save_memory", {{"title", "ok"}, {"metadata", nullptr}})["detail"], "metadata");
  Json r = h.act("u1", "save_memory", {{"title", "  Picnic day "}, {"description", " sunny "}, {"metadata", {{"shot", "1.png"}}}});
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(r["result"]["title"], "Picnic day");
  // Newest first, so index 0 is the memory just saved. Title and description are both stored
  // trimmed.
  const Json& m = h.world()["memories"][0];
  EXPECT_EQ(m["event_type"], "manual");
  EXPECT_EQ(m["description"], "sunny");
  EXPECT_EQ(m["metadata"]["shot"], "1.png");
  EXPECT_EQ(m["created_by"], "u1");
}

}  // namespace
}  // namespace tw::testing
