// Backend functions that set up who plays where: characters, new worlds with their first
// content, invites, joining and the ways out. They work on the database directly, outside
// the game-action pipeline; every check runs before the first write, so a refusal leaves the
// tables as they were (and handle undoes a call that throws).
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "server/action_groups.hpp"
#include "server/local_server.hpp"
#include "server/random.hpp"
#include "server/records.hpp"
#include "server/text.hpp"
#include "server/world_functions.hpp"
#include "server/world_process.hpp"

namespace tw {
namespace {

constexpr const char* kRoomKeys[] = {"bedroom", "kitchen", "living_room", "attic", "farm"};
// Each word has four letters, and normalise_code relies on that to put the hyphen back. The count
// of 16 is repeated in draw_code, so both must change together.
constexpr const char* kInviteWords[] = {"PINE", "MOSS", "FERN", "LEAF", "ROSE", "MINT", "PLUM", "PEAR",
                                        "SAGE", "DUSK", "DAWN", "STAR", "MOON", "SNOW", "RAIN", "MIST"};
// Leaves out I, L, O, 0 and 1, which are easy to confuse when a code is read aloud or copied.
constexpr const char kInviteAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr int kInviteDrawTries = 64;
constexpr double kAttemptWindow = 3600.0;

Json ok_answer(const LocalServer& s) {
  Json r = Json::object();
  r["ok"] = true;
  r["server_time"] = s.now();
  return r;
}

Json fail_answer(const LocalServer& s, const std::string& code) {
  return LocalServer::err(code, "", s.now());
}

// Argument "taken as text" with "" for absent or null; never throws whatever the JSON type.
std::string arg_text(const Json& args, const char* key) {
  const Json& v = jget(args, key);
  if (v.is_null()) return "";
  return text::as_text(v);
}

int64_t arg_int(const Json& args, const char* key, int64_t def) {
  const Json& v = jget(args, key);
  // Accepts a number or a string of decimal digits with an optional sign; anything else, including
  // a lone sign, gives the default.
  if (v.is_number()) return to_int(v, def);
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (i == s.size()) return def;
    int64_t n = 0;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return def;
      // Once n reaches 100000000000 further digits are checked but no longer added, so a long
      // string cannot overflow and a stray character at its end is still noticed.
      if (n < 100000000000LL) n = n * 10 + (s[i] - '0');
    }
    return neg ? -n : n;
  }
  return def;
}

size_t member_count(const Json& world) { return rec::world::members(world).size(); }

const Json& character_of(LocalServer& s, const std::string& user) {
  return jobj(jobj(s.table("users"), user), "character");
}

bool has_character(LocalServer& s, const std::string& user) {
  return jhas(jobj(s.table("users"), user), "character");
}

// Returns 0 to n - 1 from cryptographic random bytes; n must not be 0, since the remainder would
// be undefined.
uint32_t crypto_index(uint32_t n) {
  uint8_t b[4];
  crypto_bytes(b, sizeof b);
  uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return v % n;
}

std::string draw_code() {
  std::string code = kInviteWords[crypto_index(16)];
  code += '-';
  // The subtraction drops the string's terminating zero from the range, which would otherwise end
  // up in codes.
  for (int i = 0; i < 3; ++i) code += kInviteAlphabet[crypto_index(sizeof kInviteAlphabet - 1)];
  return code;
}

// Invites that can never be used again (used, revoked, expired, or their world gone) are
// dropped whenever a code is issued: they answer "invalid_code" either way, and the table
// then never holds more than one open code per world.
void prune_invites(LocalServer& s) {
  Json& invites = s.invites();
  const Json& worlds = s.table("worlds");
  // The iterator moves on only when an entry is kept; erase already returns the following one.
  for (auto it = invites.begin(); it != invites.end();) {
    const Json& inv = *it;
    // An open code carries used_at and revoked_at as null, as issue_invite writes them, so jhas
    // has to read null as absent here.
    bool open = inv.is_object() && !jhas(inv, "used_at") && !jhas(inv, "revoked_at") &&
                jnum(inv, "expires_at") > s.now() && jget(worlds, jstr(inv, "world_id")).is_object();
    if (open)
      ++it;
    else
      it = invites.erase(it);
  }
}

// Drops everything but ASCII letters and digits and raises the case, so "pine 7km" becomes
// "PINE-7KM". Input that does not leave exactly seven characters gets no hyphen and therefore
// matches no issued code.
std::string normalise_code(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  if (out.size() == 7) return out.substr(0, 4) + "-" + out.substr(4);
  return out;
}

Json new_room(LocalServer& s, const std::string& key, double now) {
  Json room = Json::object();
  const AreaDefinition* area = s.data().area(key);
  // Missing area data is logged, not fatal: the room is still made, with no objects or spots.
  if (!area) log::warn("New world without area data for room: " + key);
  const Json& raw = area ? area->raw : json_empty_object();
  // The living room and the attic start locked; the other rooms are open from the first day.
  room["unlocked"] = key != "living_room" && key != "attic";
  room["floor"] = jstr(raw, "default_floor");
  room["wall"] = jstr(raw, "default_wall");
  Json objects = Json::array();
  for (const Json& o : jarr(raw, "initial_objects")) {
    if (!o.is_object()) continue;
    Json p = Json::object();
    // Every placed object gets its own new id, as the area data supplies only type, position and
    // rotation.
    p["id"] = LocalServer::rid("o_");
    p["type"] = jstr(o, "type");
    p["x"] = jint(o, "x");
    p["y"] = jint(o, "y");
    p["rot"] = jint(o, "rot", 0);
    objects.push_back(std::move(p));
  }
  room["objects"] = std::move(objects);
  Json spots = Json::array();
  for (const Json& o : jarr(raw, "initial_spots")) {
    if (!o.is_object()) continue;
    Json p = Json::object();
    p["id"] = LocalServer::rid("s_");
    p["type"] = jstr(o, "type");
    p["x"] = jint(o, "x");
    p["y"] = jint(o, "y");
    // A spot's own time is rounded to a whole second, while spots_updated_at keeps the fraction.
    p["t"] = static_cast<int64_t>(std::llround(now));
    spots.push_back(std::move(p));
  }
  room["spots"] = std::move(spots);
  room["spots_updated_at"] = now;
  room["version"] = 0;
  return room;
}

Json member_record(const std::string& user, const std::string& role, double now) {
  Json m = Json::object();
  m["user_id"] = user;
  m["role"] = role;
  m["joined_at"] = now;
  m["last_seen_at"] = now;
  m["last_room"] = nullptr;
  return m;
}

}  // namespace

Json new_world_content(LocalServer& s, const std::string& world_id, const std::string& name,
                       int64_t tz_offset_minutes, const Json& members) {
  // One reading of the clock serves every timestamp set here, so creation, synergy, rooms and
  // obstacles all start at the same moment.
  const double now = s.now();
  Json w = Json::object();
  w["id"] = world_id;
  w["name"] = name;
  // The status follows from the member list passed in: one member waits for a partner, two make
  // the world active.
  w["status"] = members.size() > 1 ? "active" : "waiting";
  w["seed"] = s.rng().range(1, 2147483000);
  w["created_at"] = now;
  w["clock_epoch"] = now;
  w["tz_offset_minutes"] = tz_offset_minutes;
  w["coins"] = s.data().cfg("start.coins", 50);
  w["cozy_stars"] = s.data().cfg("start.cozy_stars", 0);
  w["cozy_xp"] = 0;
  w["level"] = 1;
  w["features"] = Json::object();
  w["building_pos"] = Json::object();
  w["unlocks"] = Json::array();
  w["stats"] = Json::object();
  w["state_version"] = 0;
  w["members"] = members;
  w["synergy"] = s.data().cfg("synergy.start", 60);
  w["synergy_at"] = now;
  Json rooms = Json::object();
  for (const char* key : kRoomKeys) rooms[key] = new_room(s, key, now);
  w["rooms"] = std::move(rooms);
  Json inv = Json::object();
  for (const auto& [item, qty] : s.data().cfg("start.inventory").items()) {
    int64_t n = to_int(qty, 0);
    // Configured items with a zero, negative or unreadable quantity are left out of the inventory.
    if (n > 0) inv[item] = n;
  }
  w["inventory"] = std::move(inv);
  Json farm = Json::object();
  farm["plot_count"] = s.data().cfg("farm.initial_plots", 6);
  farm["tilled"] = Json::array();
  Json obstacles = initial_obstacles(s);
  farm["obstacles"] = std::move(obstacles);
  farm["obstacles_at"] = now;
  w["farm"] = std::move(farm);
  for (const char* list : {"crops", "animals", "jobs", "memories", "events", "audit", "recent_actions"})
    w[list] = Json::array();
  w["quests"] = Json::object();
  w["life_book"] = Json::object();
  w["projects"] = Json::object();
  w["next_event_id"] = 1;
  // These run last, on a world whose members, stats, quests and projects are already in place. The
  // result is only returned; storing it is up to the caller.
  s.ensure_progress_rows(w);
  s.ensure_quests(w);
  return w;
}

Json issue_invite(LocalServer& s, const std::string& world_id) {
  Json& invites = s.invites();
  // Every unused code of this world is revoked first, and the pruning that follows removes it from
  // the table. The old code is therefore gone even when no new one can be drawn and the result is
  // null.
  for (auto& [code, inv] : invites.items()) {
    if (!inv.is_object() || jstr(inv, "world_id") != world_id) continue;
    if (!jhas(inv, "used_at")) inv["revoked_at"] = s.now();
  }
  prune_invites(s);
  std::string code;
  for (int i = 0; i < kInviteDrawTries && code.empty(); ++i) {
    std::string c = draw_code();
    // A draw may hit a code still open for another world; it is then drawn again, up to
    // kInviteDrawTries times, so that invite is not overwritten.
    if (!invites.contains(c)) code = c;
  }
  if (code.empty()) return Json();  // the caller answers a clear failure
  Json inv = Json::object();
  inv["world_id"] = world_id;
  // The lifetime is set in hours: the default of 72 gives 259200 seconds.
  inv["expires_at"] = s.now() + s.data().cfg("invites.code_ttl_hours", 72.0) * 3600.0;
  inv["used_at"] = nullptr;
  inv["revoked_at"] = nullptr;
  invites[code] = inv;
  // The answer is a separate object with only the code and its expiry, so the world id stays in
  // the table.
  Json open = Json::object();
  open["code"] = code;
  open["expires_at"] = inv["expires_at"];
  return open;
}

// The shared way out for leaving, unlinking and closing. When the last member goes, the world is
// erased, so callers must not use their world reference after world_deleted comes back true.
Json remove_member(LocalServer& s, Json& world, const std::string& user, const std::string& reason) {
  Json& members = rec::arr(world, "members");
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (rec::member::user_id(*it) == user) {
      members.erase(it);
      // Erasing invalidates the loop's iterator, so the search has to stop here.
      break;
    }
  }
  s.memberships().erase(user);
  Json r = Json::object();
  if (members.empty()) {
    s.erase_world(rec::world::id(world));
    r["world_deleted"] = true;
    return r;
  }
  // Whoever remains becomes founder, even if they joined as partner, and the world waits for a
  // second member again.
  members[0]["role"] = "founder";
  world["status"] = "waiting";
  world["state_version"] = rec::world::state_version(world) + 1;
  Json payload = Json::object();
  payload["reason"] = reason;
  s.feed(world, Json(), "partner_left", payload);
  r["world_deleted"] = false;
  return r;
}

namespace {

Json save_character(LocalServer& s, const std::string& user, const Json& args) {
  std::string name = s.p_name(args, "p_name", 16);
  if (s.failed()) return fail_answer(s, s.fail_code());

  const AppearanceCatalog& cat = s.data().appearance;
  const Json& given = jget(args, "p_appearance");
  if (!given.is_object()) return fail_answer(s, "bad_appearance");
  // Unknown keys are refused, not ignored, so nothing outside the catalog can reach the stored
  // character.
  for (const auto& [key, value] : given.items()) {
    (void)value;
    if (!cat.layers().contains(key) && !cat.colors().contains(key)) return fail_answer(s, "bad_appearance");
  }
  Json look = Json::object();
  for (const auto& [key, allowed] : cat.layers().items()) {
    const Json& v = jget(given, key);
    // Only an absent key takes the catalog default. A key given as null is present, fails the
    // string test below and is refused.
    if (!given.contains(key)) {
      look[key] = jget(cat.defaults(), key);
      continue;
    }
    bool found = false;
    if (v.is_string() && allowed.is_array())
      for (const Json& a : allowed) found = found || a == v;
    if (!found) return fail_answer(s, "bad_appearance");
    look[key] = v;
  }
  // Layers are checked against a list of allowed values, colors against the keys of an object,
  // hence the two separate loops.
  for (const auto& [key, names] : cat.colors().items()) {
    const Json& v = jget(given, key);
    if (!given.contains(key)) {
      look[key] = jget(cat.defaults(), key);
      continue;
    }
    if (!v.is_string() || !names.is_object() || !names.contains(v.get<std::string>()))
      return fail_answer(s, "bad_appearance");
    look[key] = v;
  }

  Json character = Json::object();
  character["name"] = name;
  character["appearance"] = std::move(look);
  Json& entry = rec::as_object(s.users()[user]);
  // Replaces only the character in the user's entry; the checks have all passed by now, so a
  // refusal never leaves half a character behind.
  entry["character"] = character;
  Json r = ok_answer(s);
  r["character"] = std::move(character);
  return r;
}

Json create_world(LocalServer& s, const std::string& user, const Json& args) {
  if (!has_character(s, user)) return fail_answer(s, "create_character_first");
  if (!s.world_of(user).empty()) return fail_answer(s, "already_in_world");
  Json name_args = Json::object();
  const Json& given = jget(args, "p_name");
  // An absent, null or empty name becomes the default name. Any other value, even of the wrong
  // type, goes on to p_name to be judged.
  name_args["p_name"] = given.is_null() || (given.is_string() && given.get<std::string>().empty())
                            ? Json("Our Tansywick")
                            : given;
  std::string name = s.p_name(name_args, "p_name", 32);
  if (s.failed()) return fail_answer(s, s.fail_code());
  // Offsets are held within 14 hours either side of zero: 900 minutes becomes 840.
  int64_t tz = std::clamp<int64_t>(arg_int(args, "p_tz_offset_minutes", 0), -840, 840);

  std::string world_id = LocalServer::uuid();
  Json members = Json::array();
  members.push_back(member_record(user, "founder", s.now()));
  Json world = new_world_content(s, world_id, name, tz, members);
  s.put_world(world_id, std::move(world));
  s.memberships()[user] = world_id;
  Json invite = issue_invite(s, world_id);
  // The local world was moved into the table above, so further changes must go through the stored
  // one.
  Json& stored = s.world_for_change(world_id);
  if (invite.is_null()) {
    // Keep the world; the founder can ask for a code again later.
    log::error("No free invite code after bounded tries");
  }
  s.feed(stored, Json(user), "world_created");
  s.memory(stored, Json(user), "moved_in", "We moved in!", "The very first day in our tansywick.");
  Json r = ok_answer(s);
  // The invite is null if no free code was drawn, while the answer still reports success with the
  // new world's state.
  r["invite"] = invite;
  r["state"] = s.world_state(stored);
  return r;
}

Json create_invite(LocalServer& s, const std::string& user, const Json&) {
  Json* world = s.stored_world_of(user);
  if (!world) return fail_answer(s, "no_world");
  // A code is issued only while there is room for a partner, and it replaces the world's earlier
  // unused one.
  if (member_count(*world) >= 2) return fail_answer(s, "world_full");
  Json invite = issue_invite(s, rec::world::id(*world));
  if (invite.is_null()) return fail_answer(s, "invite_unavailable");
  Json r = ok_answer(s);
  r["invite"] = invite;
  return r;
}

Json join_world(LocalServer& s, const std::string& user, const Json& args) {
  const double now = s.now();
  int64_t recent = 0;
  // Entries that are not numbers read as -1e18 and so fall far outside the hour.
  for (const Json& t : jarr(s.table("attempts"), user))
    if (to_num(t, -1e18) > now - kAttemptWindow) ++recent;
  // Tested before the code is looked at, so at the limit even a valid code is refused until older
  // failures pass out of the hour. With the default of 10, the eleventh try is the first one
  // refused.
  if (recent >= s.data().cfg("invites.max_failed_joins_per_hour", 10)) return fail_answer(s, "too_many_attempts");
  if (!s.world_of(user).empty()) return fail_answer(s, "already_in_world");
  if (!has_character(s, user)) return fail_answer(s, "create_character_first");

  std::string code = normalise_code(arg_text(args, "p_code"));
  const Json& inv = jget(s.table("invites"), code);
  std::string world_id = jstr(inv, "world_id");
  bool usable = inv.is_object() && !jhas(inv, "used_at") && !jhas(inv, "revoked_at") &&
                jnum(inv, "expires_at") > now && jget(s.table("worlds"), world_id).is_object();
  // Unknown, used, revoked and expired codes all get the same answer, and each such try is
  // recorded as a failure. The other refusals in this function add nothing to the list.
  if (!usable) {
    // Only the last hour counts, so older failures can go.
    Json& list = rec::as_array(s.attempts()[user]);
    Json kept = Json::array();
    for (const Json& t : list)
      if (to_num(t, -1e18) > now - kAttemptWindow) kept.push_back(t);
    kept.push_back(now);
    list = std::move(kept);
    return fail_answer(s, "invalid_code");
  }
  Json& world = s.world_for_change(world_id);
  // Joining needs exactly one member in the world. This comes before any write, so the code stays
  // unused when the world is refused.
  if (member_count(world) != 1) return fail_answer(s, "world_full");

  rec::arr(world, "members").push_back(member_record(user, "partner", now));
  s.memberships()[user] = world_id;
  // Marks the code as spent, so it cannot admit anyone else; the entry itself goes at the next
  // pruning.
  s.invites()[code]["used_at"] = now;
  world["status"] = "active";
  world["state_version"] = rec::world::state_version(world) + 1;
  s.feed(world, Json(user), "partner_joined");
  s.memory_once(world, Json(user), "partner_joined", "Together at last", "We both moved into our tansywick.");
  Json r = ok_answer(s);
  r["state"] = s.world_state(world);
  return r;
}

Json leave_world(LocalServer& s, const std::string& user, const Json&) {
  Json* world = s.stored_world_of(user);
  if (!world) return fail_answer(s, "no_world");
  // If the caller was the last member, the world is gone after this call, so the answer is built
  // from the returned object and not from the pointer.
  Json out = remove_member(s, *world, user, "left");
  Json r = ok_answer(s);
  r["world_deleted"] = out["world_deleted"];
  return r;
}

Json unlink_partner(LocalServer& s, const std::string& user, const Json&) {
  Json* world = s.stored_world_of(user);
  if (!world) return fail_answer(s, "no_world");
  std::string other;
  for (const Json& m : rec::world::members(*world))
    if (rec::member::user_id(m) != user) other = rec::member::user_id(m);
  if (other.empty()) return fail_answer(s, "no_partner");
  // The caller remains a member, so the world is not erased and its state can still be read for
  // the answer.
  remove_member(s, *world, other, "unlinked");
  Json r = ok_answer(s);
  r["state"] = s.world_state(*world);
  return r;
}

Json close_world(LocalServer& s, const std::string& user, const Json& args) {
  Json* world = s.stored_world_of(user);
  if (!world) return fail_answer(s, "no_world");
  // The confirmation must be exactly "CLOSE"; lower case or surrounding spaces are refused.
  if (arg_text(args, "p_confirm") != "CLOSE") return fail_answer(s, "confirm_required");
  // With a partner still present the world is not closed. Past this point the caller is its only
  // member, so removing them deletes it and the answer can state true outright.
  if (member_count(*world) > 1) return fail_answer(s, "partner_still_here");
  remove_member(s, *world, user, "closed");
  Json r = ok_answer(s);
  r["world_deleted"] = true;
  return r;
}

}  // namespace

// Gives code outside this file access to the helper, which is local to the unnamed namespace.
const Json& character_record(LocalServer& s, const std::string& user) { return character_of(s, user); }

void register_world_functions(ActionTable& t) {
  t.on_function("save_character", save_character);
  t.on_function("create_world", create_world);
  t.on_function("create_invite", create_invite);
  t.on_function("join_world", join_world);
  t.on_function("leave_world", leave_world);
  t.on_function("unlink_partner", unlink_partner);
  t.on_function("close_world", close_world);
}

}  // namespace tw
