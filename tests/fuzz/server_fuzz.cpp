// The game server's entry point under structure-aware fuzzing. Each input is a run of calls
// by a couple and a third user over the packaged data: game actions built from per-action
// payload templates (ids from the data and from the world as it stands), the other backend
// functions, and now and then raw argument text. After every call the invariants below hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "core/world.hpp"
#include "fuzz_support.hpp"
#include "server/local_server.hpp"

namespace tw::fuzz {
namespace {

// One game action and the payload keys it may be sent with. Only string literals go in, so the
// stored pointers stay valid for the whole run.
struct Template {
  const char* action;
  std::vector<const char*> keys;
};

// Built on the first call and shared by every later input. An action missing from this table is
// reached only through raw arguments, because one_call takes its action names from here.
const std::vector<Template>& templates() {
  static const std::vector<Template> t = {
      {"assist", {"object"}},
      {"buy", {"offer", "qty"}},
      {"claim_chapter", {"chapter"}},
      {"claim_daily_bonus", {}},
      {"claim_quest", {"period", "quest"}},
      {"clean", {"room", "spot"}},
      {"clear_obstacle", {"obstacle"}},
      {"clear_plot", {"x", "y"}},
      {"collect_product", {"animal"}},
      {"contribute", {"project", "qty", "resource"}},
      {"cook_collect", {"job"}},
      {"cook_join", {"job"}},
      {"cook_start", {"recipe"}},
      {"couple_action", {"kind"}},
      {"couple_request", {"kind"}},
      {"debug", {"op", "amount", "crop", "feature", "item", "project", "qty", "quest", "season", "seconds",
                 "species", "unlock", "value", "weather"}},
      {"eat", {"item"}},
      {"energy", {"food", "value"}},
      {"feed_animal", {"animal", "item"}},
      {"fetch_water", {}},
      {"forage", {"room", "spot"}},
      {"gate", {"open"}},
      {"harvest", {"plot"}},
      {"heal", {}},
      {"move", {"object", "room", "rot", "x", "y"}},
      {"move_building", {"feature", "x", "y"}},
      {"name_animal", {"animal", "name"}},
      {"note", {"text"}},
      {"pay_upkeep", {"building", "days"}},
      {"pet_animal", {"animal"}},
      {"pickup", {"object", "room"}},
      {"place", {"item", "room", "rot", "x", "y"}},
      {"place_animal", {"animal", "x", "y"}},
      {"plant", {"crop", "x", "y"}},
      {"repair", {"building"}},
      {"rest", {"kind"}},
      {"retrieve", {"item", "qty"}},
      {"save_memory", {"description", "title"}},
      {"sell", {"item", "qty"}},
      {"store", {"item", "qty"}},
      {"style", {"floor", "room", "wall"}},
      {"till", {"x", "y"}},
      {"unlock", {"unlock"}},
      {"untill", {"plot"}},
      {"uproot", {"x", "y"}},
      {"visit", {"place"}},
      {"water", {"x", "y"}},
      {"water_animal", {"animal"}},
  };
  return t;
}

// Drawn from by index in one_call. "game_action" is left out on purpose of that draw: it has its
// own branch, which also builds a payload and a request id.
const char* const kFunctions[] = {"session_start", "get_world_state", "session_ping", "save_character",
                                  "create_world",  "create_invite",   "join_world",   "leave_world",
                                  "unlink_partner", "close_world",    "save_profile_details", "server_time"};

// Gathers the pool that pick() falls back on for keys without a better source. All kinds of id
// share one list, so a crop id can turn up where an item or a room is expected, and refusals get
// exercised as well as successes.
std::vector<std::string> words_of(const GameData& d) {
  std::vector<std::string> w;
  for (const auto& k : d.items.keys()) w.push_back(k);
  for (const auto& k : d.crops.keys()) w.push_back(k);
  for (const auto& k : d.animals.keys()) w.push_back(k);
  for (const auto& k : d.recipes.keys()) w.push_back(k);
  for (const auto& k : d.furniture.keys()) w.push_back(k);
  for (const auto& k : d.offers.keys()) w.push_back(k);
  for (const auto& k : d.quests.keys()) w.push_back(k);
  for (const auto& k : d.projects.keys()) w.push_back(k);
  for (const auto& k : d.unlocks.keys()) w.push_back(k);
  for (const auto& k : d.areas.keys()) w.push_back(k);
  for (const auto& k : d.seasons.keys()) w.push_back(k);
  for (const auto& k : d.weather.keys()) w.push_back(k);
  for (const auto& c : d.chapters) w.push_back(c.id());
  // Words that actions compare against but that need not be a key of any data table, such as
  // kinds, features and debug operations.
  for (const char* k : {"daily", "weekly", "long", "couple", "kiss", "hug", "hold_hands", "nap", "sleep", "cuddle",
                        "stove", "oven", "greenhouse", "barn", "coop", "fence", "second_floor", "well", "town",
                        "market", "storm", "sunny", "reset_world", "add_coins", "add_xp", "give_item",
                        "advance_time", "set_weather", "spawn_crop", "spawn_animal", "grant_testing_kit",
                        "complete_all_quests", "unlock_now", "fill_water", "add_feature", "add_stars"})
    w.push_back(k);
  return w;
}

// Every string under an "id" key in the world: crops, animals, objects, spots, jobs, obstacles.
void collect_ids(const Json& v, std::vector<std::string>& out, int depth = 0) {
  // Both limits are tested on entry only, so the list can end slightly above 400. The depth limit
  // bounds the recursion whatever shape the world has.
  if (depth > 6 || out.size() > 400) return;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      // A string id is taken as it is. An "id" holding anything else falls through to the second
      // branch and is searched like any other value.
      if (it.key() == "id" && it.value().is_string()) out.push_back(it.value().get<std::string>());
      else if (it.key() != "events" && it.key() != "audit") collect_ids(it.value(), out, depth + 1);
    }
  } else if (v.is_array()) {
    for (const Json& e : v) collect_ids(e, out, depth + 1);
  }
}

// Everything one input needs, built afresh so that no input sees another's state. The order of the
// members matters: the server is constructed from data, db and callbacks that read now and gen,
// and the mirrors use clock, so each is declared after what it depends on. The callbacks capture
// this, so a Run must not be copied or moved.
struct Run {
  FuzzedDataProvider& in;
  const GameData& data = packaged_data();
  double now = 1.9e9;
  // A fixed seed, so the same input always draws the same numbers and a failure can be replayed.
  std::mt19937_64 gen{7};
  Json db = Json::object();
  LocalServer server;
  std::vector<std::string> words = words_of(data);
  Clock clock{data, [this] { return now; }};
  std::map<std::string, std::unique_ptr<World>> mirrors;
  // The number of the newest request id. After three fresh ids it is 3, and a repeat is drawn from
  // r1 to r3. The count is shared by all users, so one user may send an id that another used
  // first.
  int request = 0;

  explicit Run(FuzzedDataProvider& p) : in(p), server(data, db, options()) {}

  // The callbacks read now and gen at the moment the server asks, so the time one_call adds is
  // visible to the very next call.
  ServerOptions options() {
    ServerOptions o;
    o.clock = [this] { return now; };
    o.random = [this] { return gen(); };
    o.dev_build = true;
    return o;
  }

  // Text as a client sends it: any characters, always valid UTF-8 (the service's JSON reader
  // refuses anything else).
  std::string text(size_t max_len) {
    // Dumping with the replace handler turns broken bytes into U+FFFD, and parsing gives the
    // string back. The result can be longer than max_len: a lone 0xFF byte comes back as three
    // bytes.
    Json back;
    parse_json(Json(in.ConsumeRandomLengthString(max_len)).dump(-1, ' ', false, Json::error_handler_t::replace), back);
    return back.is_string() ? back.get<std::string>() : std::string();
  }

  std::string pick(const std::vector<std::string>& from) {
    // Without this an empty list would make size() - 1 wrap round to the largest size_t and the
    // index would run outside the list.
    if (from.empty()) return "";
    return from[in.ConsumeIntegralInRange<size_t>(0, from.size() - 1)];
  }

  // Five draws in eight give 0 to 40, so most numbers are plausible. The others give any 64-bit
  // integer, any double, or 0 down to -5. Once the input is used up a draw returns its lowest
  // value, which here means case 0 and the smallest int64_t.
  Json number() {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: return in.ConsumeIntegral<int64_t>();
      case 1: return in.ConsumeFloatingPoint<double>();
      case 2: return -in.ConsumeIntegralInRange<int64_t>(0, 5);
      default: return in.ConsumeIntegralInRange<int64_t>(0, 40);
    }
  }

  // Chooses a value by key, after three draws in sixteen have ignored the key and given a number,
  // a text or null. For "animal" with how = 7 the result is an id found in the world; with how =
  // 4, or in a world without ids, it is a word from the pool.
  Json value_for(const std::string& key, const Json& world) {
    const int how = in.ConsumeIntegralInRange<int>(0, 15);
    if (how == 0) return number();
    if (how == 1) return text(40);
    if (how == 2) return Json();
    // Only "plot" treats how = 3 specially and then gets 10000 to 10099; the other numeric keys go
    // to number().
    if (key == "x" || key == "y" || key == "rot" || key == "qty" || key == "days" || key == "amount" ||
        key == "value" || key == "seconds" || key == "plot")
      return key == "plot" && how == 3 ? Json(10000 + in.ConsumeIntegralInRange<int>(0, 99)) : number();
    if (key == "open") return in.ConsumeBool();
    if (key == "text" || key == "title" || key == "description" || key == "name")
      return text(90);
    // The ids are collected from the whole world without regard to kind, so a "job" may be given
    // the id of a crop.
    if (key == "object" || key == "animal" || key == "job" || key == "spot" || key == "obstacle") {
      std::vector<std::string> ids;
      collect_ids(world, ids);
      if (!ids.empty() && how > 4) return pick(ids);
    }
    return pick(words);
  }

  // Leaves out each key one time in ten to test missing fields. "op" is always kept, although its
  // draw is still made and uses up input.
  Json template_payload(const Template& t, const Json& world) {
    Json p = Json::object();
    for (const char* key : t.keys)
      if (in.ConsumeIntegralInRange<int>(0, 9) > 0 || std::string(key) == "op") p[key] = value_for(key, world);
    return p;
  }

  // Functions not named here get an empty object.
  Json function_args(const std::string& fn) {
    Json a = Json::object();
    if (fn == "save_character") {
      a["p_name"] = in.ConsumeBool() ? Json("Ann") : Json(text(24));
      a["p_appearance"] = Json::object();
    } else if (fn == "create_world") {
      if (in.ConsumeBool()) a["p_name"] = text(40);
      a["p_tz_offset_minutes"] = number();
    } else if (fn == "join_world") {
      std::string code;
      // Ends with the last code in the table. db is not const, so operator[] adds a null "invites"
      // when there is none; one_call copies the database after this, so check() does not see that
      // as a change made by the server.
      for (auto it = db["invites"].begin(); it != db["invites"].end(); ++it) code = it.key();
      a["p_code"] = in.ConsumeBool() ? code : text(10);
    } else if (fn == "close_world") {
      a["p_confirm"] = in.ConsumeBool() ? "CLOSE" : "no";
    } else if (fn == "session_ping") {
      a["p_room"] = pick(words);
    } else if (fn == "save_profile_details") {
      a["p_gender"] = in.ConsumeBool() ? "female" : "male";
      a["p_birth_date"] = in.ConsumeBool() ? std::string("1990-04-05") : text(12);
    }
    return a;
  }

  // Makes a user's mirror on first use. A new one holds no world until it is given a full state.
  // The reference stays good while other mirrors are added, because the map holds pointers.
  World& mirror(const std::string& user) {
    auto& m = mirrors[user];
    if (!m) {
      m = std::make_unique<World>(data, clock);
      m->set_my_user_id(user);
    }
    return *m;
  }

  void check(const std::string& user, const std::string& fn, const Json& args, const Json& before,
             const Json& answer);
  void one_call();
};

// Takes the database as const, so looking for a table can't add it the way db[name] would.
const Json& table_of(const Json& db, const std::string& name) { return jobj(db, name); }

// Coins and stars may equal their cap, and a missing value counts as 0. A bag entry may be 0 but
// must be stored as an integer: 3.0 fails as surely as -1.
void check_bounds(const Json& world) {
  const int64_t coins = jint(world, "coins", 0), stars = jint(world, "cozy_stars", 0);
  if (coins < 0 || coins > LocalServer::kCoinCap) broken("coins out of bounds: " + std::to_string(coins));
  if (stars < 0 || stars > LocalServer::kStarCap) broken("stars out of bounds: " + std::to_string(stars));
  for (const char* bag : {"inventory", "storage"}) {
    for (auto it = jobj(world, bag).begin(); it != jobj(world, bag).end(); ++it)
      if (!it.value().is_number_integer() || it.value().get<int64_t>() < 0)
        broken(std::string(bag) + " quantity out of bounds: " + it.key() + "=" + it.value().dump());
  }
}

// dump() throws on a string that is not valid UTF-8, for instance one cut in the middle of a
// character. A NaN does not throw but is written as null, and the comparison after parsing catches
// it.
void check_round_trip(const Json& world) {
  std::string text;
  try {
    text = world.dump();
  } catch (const std::exception& e) {
    broken(std::string("a world no longer serialises: ") + e.what());
  }
  Json back;
  if (!parse_stored_json(text, back) || back != world) broken("a world does not parse back as it was");
}

// Judges one call by comparing the copy taken before it with db as the server left it. The change
// report is proved first, because the bounds check below uses it to choose its worlds; the version
// and mirror rules come last and concern successful game actions only.
void Run::check(const std::string& user, const std::string& fn, const Json& args, const Json& before,
                const Json& answer) {
  // The tests run in this order because operator[] on a const object must not be given a key that
  // is missing.
  if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean())
    broken("an answer without a boolean ok: " + answer.dump().substr(0, 200));
  const bool ok = answer["ok"].get<bool>();

  // What the server reports as changed covers every change.
  const LocalServer::Changes& ch = server.changes();
  // A report has three grains: everything, whole tables, or single keys of a table. If keys lists
  // only w1 under "worlds", w1 may differ but a change in w2 is a failure, and a table named in
  // neither set must be equal throughout.
  if (!ch.everything) {
    for (auto it = db.begin(); it != db.end(); ++it) {
      const std::string name = it.key();
      if (ch.tables.count(name)) continue;
      const Json& was = table_of(before, name);
      const Json& is = it.value();
      auto keyed = ch.keys.find(name);
      if (keyed == ch.keys.end()) {
        if (was != is) broken("table changed unreported: " + name + " in " + fn);
        continue;
      }
      // This pass finds entries that are new or altered; the next one finds entries that are gone,
      // which a walk over the new table can't show.
      for (auto w = is.begin(); w != is.end(); ++w)
        if (!keyed->second.count(w.key()) && (!was.contains(w.key()) || was[w.key()] != w.value()))
          broken("entry changed unreported: " + name + "/" + w.key() + " in " + fn);
      for (auto w = was.begin(); w != was.end(); ++w)
        if (!keyed->second.count(w.key()) && !is.contains(w.key()))
          broken("entry removed unreported: " + name + "/" + w.key() + " in " + fn);
    }
  }

  if (!ok) {
    // A refusal changes no world, user, membership or invite (the log and failed joins may grow).
    for (const char* t : {"worlds", "users", "memberships", "invites"})
      if (table_of(before, t) != table_of(db, t)) broken(std::string("a failed ") + fn + " changed " + t);
  }
  // The worlds this call changed stay within bounds and serialise.
  const bool all = ch.everything || ch.tables.count("worlds");
  // Worlds the report does not name are skipped, which is sound only because the comparison above
  // has already shown them unchanged.
  const auto keyed = ch.keys.find("worlds");
  for (auto it = table_of(db, "worlds").begin(); it != table_of(db, "worlds").end(); ++it) {
    if (!it.value().is_object()) continue;
    if (!all && (keyed == ch.keys.end() || !keyed->second.count(it.key()))) continue;
    check_bounds(it.value());
    check_round_trip(it.value());
  }

  // Other functions, refusals and replayed answers are exempt from the rule that the version rises
  // by one. If such an answer is ok and carries a full state, the mirror takes it and is level
  // again.
  if (fn != "game_action" || !ok || jbool(answer, "replayed")) {
    if (ok && jget(answer, "state").is_object()) mirror(user).apply_full(answer["state"]);
    return;
  }
  const std::string wid = to_str(jget(table_of(db, "memberships"), user));
  const Json& world = jget(table_of(db, "worlds"), wid);
  const Json& old_world = jget(table_of(before, "worlds"), wid);
  // From version 7 the world must be at 8 and the answer must say 8. The defaults differ so that
  // missing fields don't pass: with all three absent -1 does equal -2 + 1, but the answer's -3
  // still fails.
  const int64_t version = jint(world, "state_version", -1);
  if (version != jint(old_world, "state_version", -2) + 1 || jint(answer, "version", -3) != version)
    broken("a successful action did not raise the version by one");

  // The actor's mirror, fed the patch, agrees with a fresh full state on what it shows.
  World& m = mirror(user);
  // A user whose mirror never received a full state has nothing to patch.
  if (!m.has_world()) return;
  // Only the actor's mirror is patched, so it falls behind when the partner acts: at 5, the
  // partner raises the world to 6, and the next own action makes 7. A patch that is turned down is
  // therefore no failure, and the full state brings the mirror level for later calls.
  if (!m.apply_patch(jget(answer, "patch"), version)) {
    m.apply_full(server.world_state(world));
    return;
  }
  World fresh(data, clock);
  fresh.set_my_user_id(user);
  fresh.apply_full(server.world_state(world));
  // The inventories are compared as nlohmann::json, which sorts object keys, so the order in which
  // items were added can't count as a difference.
  if (m.version() != fresh.version() || m.coins() != fresh.coins() || m.stars() != fresh.stars() ||
      nlohmann::json(m.inventory()) != nlohmann::json(fresh.inventory()))
    broken("the mirror disagrees after " + to_str(jget(args, "p_action")) + ": " +
           std::to_string(m.coins()) + "/" + std::to_string(fresh.coins()) + " inv " + m.inventory().dump() +
           " vs " + fresh.inventory().dump());
  (void)args;
}

// Draws a user, a step in time and a call, then runs it and has it checked. Of twelve kinds, 0
// sends raw arguments, 1 and 2 send built arguments to a backend function, and the other nine are
// game actions.
void Run::one_call() {
  static const std::string users[] = {"u1", "u2", "u3"};
  const std::string user = users[in.ConsumeIntegralInRange<int>(0, 2)];
  // Half the steps are short and half can be long. Both ranges begin at 0, so time may stand still
  // but never runs backwards.
  now += in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 30) : in.ConsumeIntegralInRange<int>(0, 200000);
  std::string fn;
  Json args = Json::object();
  const int kind = in.ConsumeIntegralInRange<int>(0, 11);
  // Read only while the arguments are built, before handle() can change the world.
  const Json& world = server.world_of(user);
  if (kind == 0) {
    fn = kFunctions[in.ConsumeIntegralInRange<size_t>(0, std::size(kFunctions) - 1)];
    Json raw;
    // Text that does not parse leaves args an empty object. Text that does may make args something
    // other than an object.
    if (parse_json(in.ConsumeRandomLengthString(300), raw)) args = raw;
  } else if (kind <= 2) {
    fn = kFunctions[in.ConsumeIntegralInRange<size_t>(0, std::size(kFunctions) - 1)];
    args = function_args(fn);
  } else {
    fn = "game_action";
    const Template& t = templates()[in.ConsumeIntegralInRange<size_t>(0, templates().size() - 1)];
    args["p_action"] = t.action;
    Json payload = template_payload(t, world);
    // One payload in sixteen is replaced by raw JSON of any type, under a real action name.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
      Json raw;
      if (parse_json(in.ConsumeRandomLengthString(200), raw)) payload = raw;
    }
    args["p_payload"] = payload;
    // Now and then a request id used before, to meet the replay path.
    args["p_request_id"] = in.ConsumeIntegralInRange<int>(0, 7) == 0 && request > 0
                               ? "r" + std::to_string(in.ConsumeIntegralInRange<int>(1, request))
                               : "r" + std::to_string(++request);
  }
  // A full copy, since the server changes db in place. It has to be taken after the arguments are
  // built and directly before the call, so that every difference is the server's doing.
  const Json before = db;
  const Json answer = server.handle(user, fn, args);
  check(user, fn, args, before, answer);
}

}  // namespace
}  // namespace tw::fuzz

// The opening calls use no input bytes, so every input starts from the same linked couple and
// spends all its bytes on the calls that follow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  FuzzedDataProvider in(bytes, size);
  fuzz::Run run(in);
  // The couple and a third user with a character but no world.
  Json look = {{"p_name", "Ann"}, {"p_appearance", Json::object()}};
  for (const char* u : {"u1", "u2", "u3"}) run.server.handle(u, "save_character", look);
  // The order matters: the characters are saved first, and the join needs the invite code from the
  // answer to create_world.
  Json created = run.server.handle("u1", "create_world", Json::object());
  run.server.handle("u2", "join_world", {{"p_code", jget(jobj(created, "invite"), "code")}});
  // Gives both mirrors a full state to start from; without one, check() would stop before
  // comparing any patch.
  for (const char* u : {"u1", "u2"}) {
    Json s = run.server.handle(u, "session_start", Json::object());
    if (jget(s, "state").is_object()) run.mirror(u).apply_full(s["state"]);
  }
  // The limit of 32 bounds the time one input can take. A call may start with a single byte left,
  // and its remaining draws then take their lowest values.
  for (int calls = 0; calls < 32 && in.remaining_bytes() > 0; ++calls) run.one_call();
  return 0;
}
