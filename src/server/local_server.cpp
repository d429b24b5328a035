/*
 * Answers backend calls on an in-memory JSON database. Each call enters through handle and
 * run_call, which resets the per-request state, runs the function and puts the recorded tables
 * back if an exception escapes. Player actions go through game_action: it checks the request,
 * works on a copy of the user's world, lets dispatch apply the building and shop gates before the
 * registered handler, and replaces the stored world only on success. Handlers report refusals
 * through fail, and code that writes a table has to announce the change first, because the undo
 * images are taken from the live data.
 */
#include "server/local_server.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/rules/game_rules.hpp"
#include "core/utf8.hpp"
#include "server/action_groups.hpp"
#include "server/records.hpp"
#include "server/text.hpp"

namespace tw {

namespace {

// init_tables makes sure that each of these exists as an object, so the code below can search and
// index them without testing their type again.
const char* const kTables[] = {"users", "worlds", "invites", "action_log", "attempts", "memberships"};

// The backend functions answered by other handler groups; until one registers, the name
// answers not_implemented instead of unknown_function.
const char* const kKnownFunctions[] = {
    "session_start", "get_world_state", "save_character", "create_world",
    "create_invite", "join_world",      "leave_world",    "unlink_partner",
    "close_world",   "session_ping",    "save_profile_details"};

// Compared with the length of the payload dumped back to text, so the limit covers the whole
// nested value and not just its top-level keys.
constexpr size_t kMaxPayloadChars = 4096;
constexpr size_t kLogLimit = 400;
constexpr size_t kLogTrim = 100;
// Seconds. An entry of recent_actions that has reached this age is dropped at the next successful
// action in that world, not by a timer.
constexpr double kRecentWindow = 600.0;
constexpr size_t kAuditKeep = 300;
constexpr size_t kEventsKept = 200;

// Seconds since the epoch with a fraction. It follows the system clock, so two readings can go
// backwards when that clock is set.
double wall_clock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A payload or argument value "as text"; null reads as empty.
std::string arg_text(const Json& v) { return v.is_null() ? std::string() : text::as_text(v); }

// Accepts lower-case ASCII letters, digits and underscores, not starting with a digit: "water_2"
// passes, while "2x", "Water" and "" do not.
bool valid_action_name(const std::string& s) {
  if (s.empty()) return false;
  if (s[0] >= '0' && s[0] <= '9') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

// The database is borrowed: the caller keeps ownership and must keep it alive as long as the
// server. init_tables may already change it here, before the first request.
LocalServer::LocalServer(const GameData& data, Json& db, ServerOptions opts)
    : _data(data),
      _db(&db),
      _clock(std::move(opts.clock)),
      _rng(opts.random ? Rng(opts.random) : Rng()),
      _dev_build(opts.dev_build) {
  init_tables();
  register_all_actions(_table);
  _now = clock_now();
}

// Without a caller's database, _db points at the member _own_db, so the data lives and ends with
// this server.
LocalServer::LocalServer(const GameData& data, ServerOptions opts)
    : _data(data),
      _own_db(Json::object()),
      _db(&_own_db),
      _clock(std::move(opts.clock)),
      _rng(opts.random ? Rng(opts.random) : Rng()),
      _dev_build(opts.dev_build) {
  init_tables();
  register_all_actions(_table);
  _now = clock_now();
}

void LocalServer::init_tables() {
  Json& db = *_db;
  if (!db.is_object()) {
    if (!db.is_null()) log::error("Sandbox database is not a dictionary; starting a fresh one");
    db = Json::object();
  }
  // Missing tables are added empty, and tables that are already objects are left untouched, so
  // running this over a good database changes nothing.
  for (const char* t : kTables) {
    auto it = db.find(t);
    if (it == db.end()) {
      db[t] = Json::object();
    } else if (!it->is_object()) {
      // Kept aside rather than dropped, since the host writes the database back.
      std::string aside = std::string("corrupt_") + t;
      log::error(std::string("Sandbox table is not a dictionary, set aside as ") + aside);
      // The old value is moved out and the slot reset before db[aside] is touched, because adding
      // a key can reallocate the entries and leave the iterator dangling.
      Json old = std::move(*it);
      *it = Json::object();
      db[aside] = std::move(old);
    }
  }
}

double LocalServer::clock_now() const { return _clock ? _clock() : wall_clock(); }

void LocalServer::begin_request() {
  // Read once here, so that every time comparison and stamp made from _now during one request
  // agrees. err_now reads the clock afresh instead.
  _now = clock_now();
  _fail_code.clear();
  _fail_detail.clear();
  _dirty.clear();
  _item_delta = Json::object();
  _new_events = Json::array();
  _pending_events = Json::array();
  _pending_memories = Json::array();
  _copied_world.clear();
  _bag_bypass = false;
  _ignore_upkeep = false;
  _changes = Changes{};
  _undo = Undo{};
}

// ---------------------------------------------------------------- conventions

void LocalServer::fail(const std::string& code, const std::string& detail) {
  // The first failure wins: a validator or handler that carries on after a failure cannot replace
  // the code the player will see. An empty code is stored as "failed", because an empty _fail_code
  // means that nothing has failed.
  if (!_fail_code.empty()) return;
  _fail_code = code.empty() ? "failed" : code;
  _fail_detail = detail;
}

// Lets a handler record a failure and leave in one statement. The null it returns is not the
// signal by itself; game_action looks at the recorded failure first.
Json LocalServer::refuse(const std::string& code, const std::string& detail) {
  fail(code, detail);
  return Json();
}

Json LocalServer::err(const std::string& code, const std::string& detail) {
  // Uses the real clock, as no server instance is involved. With an injected clock, err_now is the
  // one that gives matching times.
  return err(code, detail, wall_clock());
}

Json LocalServer::err(const std::string& code, const std::string& detail, double server_time) {
  Json r = Json::object();
  r["ok"] = false;
  r["error"] = code;
  r["detail"] = detail.empty() ? Json() : Json(detail);
  r["server_time"] = server_time;
  return r;
}

Json LocalServer::err_now(const std::string& code, const std::string& detail) const {
  return err(code, detail, clock_now());
}

// Keeps the keys unique and in the order they were first marked. The list is short-lived: it is
// emptied for each request and handed to world_state for the patch.
void LocalServer::dirty(const std::string& key) {
  if (!is_dirty(key)) _dirty.push_back(key);
}

bool LocalServer::is_dirty(const std::string& key) const {
  return std::find(_dirty.begin(), _dirty.end(), key) != _dirty.end();
}

std::string LocalServer::rid(const std::string& prefix) { return random_id(prefix); }
std::string LocalServer::uuid() { return random_uuid(); }

const Json& LocalServer::cfg(const std::vector<std::string>& path) const {
  return _data.cfg(CfgPath(path));
}

double LocalServer::cfg_num(const std::string& dotted, double def) const {
  return _data.cfg(CfgPath(dotted), def);
}

int64_t LocalServer::cfg_int(const std::string& dotted, int64_t def) const {
  return _data.cfg_int(CfgPath(dotted), def);
}

double LocalServer::cfg_positive(const std::string& dotted, double def) const {
  double v = cfg_num(dotted, def);
  // Zero, negative, infinite and NaN settings all fall back to def, so a caller may divide by the
  // result as long as its own def is positive.
  return (std::isfinite(v) && v > 0.0) ? v : def;
}

// ---------------------------------------------------------------- validators

int64_t LocalServer::p_int(const Json& payload, const std::string& key, int64_t low, int64_t high,
                           bool required, int64_t def) {
  // A missing key and an explicit null are treated alike. When the key is optional, def is
  // returned without a range check, so it may lie outside low to high on purpose, for instance as
  // a "not given" mark.
  const Json& v = jget(payload, key);
  if (v.is_null()) {
    if (required) fail("bad_payload", key + " is required");
    return def;
  }
  if (!v.is_number()) {
    fail("bad_payload", key + " must be a number");
    return def;
  }
  int64_t out = 0;
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Whole floats count as integers: 3.0 gives 3, while 2.5 is refused. The range is tested on
    // the double because converting a value such as 1e300 to int64_t would be undefined.
    if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(low) ||
        d > static_cast<double>(high)) {
      fail("bad_payload", key + " is out of range");
      return def;
    }
    out = static_cast<int64_t>(d);
  } else if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    // An unsigned value above INT64_MAX would wrap to a negative number when read as int64_t, and
    // could then land inside a range that allows negatives.
    fail("bad_payload", key + " is out of range");
    return def;
  } else {
    out = v.get<int64_t>();
  }
  if (out < low || out > high) {
    fail("bad_payload", key + " is out of range");
    return def;
  }
  return out;
}

std::string LocalServer::p_key(const Json& payload, const std::string& key, bool required) {
  const Json& v = jget(payload, key);
  if (v.is_null()) {
    if (required) fail("bad_payload", key + " is required");
    return "";
  }
  bool ok = v.is_string();
  if (ok) {
    const std::string& s = v.get_ref<const std::string&>();
    // An empty string is refused even when the key is optional; only a missing or null value
    // counts as not given. The 48 is in bytes, which equals characters here because only ASCII
    // passes. Unlike an action name, an id may start with a digit.
    ok = !s.empty() && s.size() <= 48;
    for (size_t i = 0; ok && i < s.size(); ++i) {
      char c = s[i];
      ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
  }
  if (!ok) {
    fail("bad_payload", key + " is not a valid id");
    return "";
  }
  return v.get<std::string>();
}

std::string LocalServer::p_str(const Json& payload, const std::string& key, size_t max_len,
                               bool required) {
  const Json& v = jget(payload, key);
  if (v.is_null()) {
    if (required) fail("bad_payload", key + " is required");
    return "";
  }
  // The length comes from text::length, not from the byte size, so max_len is not a bound on the
  // storage used.
  if (!v.is_string() || text::length(v.get_ref<const std::string&>()) > max_len) {
    fail("bad_payload", key);
    return "";
  }
  return v.get<std::string>();
}

namespace {

// Takes a decoded code point, not a byte, so p_name has to decode the UTF-8 before asking.
bool name_refused(uint32_t c) {
  if (c <= 0x1F) return true;
  switch (c) {
    case '<': case '>': case '{': case '}': case '[': case ']': case '\\': case '`':
      return true;
    default:
      break;
  }
  // Invisible and direction-control characters.
  return c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string LocalServer::p_name(const Json& payload, const std::string& key, size_t max_len) {
  const Json& v = jget(payload, key);
  // failed() also reports failures from earlier fields, so the state is noted first to tell
  // whether p_str added a new one. If something had failed before, the is_string test below
  // catches a wrong type instead.
  bool had_failure = failed();
  // The raw text may be four times as long as the name, which leaves room for spaces that are
  // trimmed below. With max_len 12, up to 48 characters are read, but the trimmed name must still
  // have 1 to 12 code points.
  std::string raw = p_str(payload, key, max_len * 4, true);
  if (!had_failure && failed()) return "";
  if (!v.is_string()) return "";
  auto cps = utf8_decode(raw);
  size_t b = 0, e = cps.size();
  while (b < e && text::is_space(cps[b])) ++b;
  while (e > b && text::is_space(cps[e - 1])) --e;
  std::string trimmed = utf8_encode(cps, b, e);
  size_t len = e - b;
  bool bad = len < 1 || len > max_len;
  for (size_t i = b; !bad && i < e; ++i) bad = name_refused(cps[i]);
  // The trimmed text is returned even when it is refused, so the caller has to test failed()
  // before storing it.
  if (bad) fail("bad_name");
  return trimmed;
}

// A cell comes either as x and y or as one plot number; if either coordinate is present, plot is
// ignored.
int64_t LocalServer::p_cell(const Json& payload) {
  bool had_failure = failed();
  if (payload.is_object() && (payload.contains("x") || payload.contains("y"))) {
    // y is read before x, and the first failure is kept, so when both are bad the answer names y.
    int64_t y = p_int(payload, "y", 0, 99);
    int64_t x = p_int(payload, "x", 0, 99);
    if (!had_failure && failed()) return 0;
    return GameRules::cell_id(x, y);
  }
  return p_int(payload, "plot", 0, 10099);
}

// ---------------------------------------------------------------- entry points

const Json& LocalServer::world_of(const std::string& user) const {
  // Follows user to membership to world. A missing membership, or one that names a world that is
  // not an object, gives the shared empty object, so callers can read from the result without a
  // null test.
  const Json& m = jget(table("memberships"), user);
  if (m.is_null()) return json_empty_object();
  const Json& w = jget(table("worlds"), arg_text(m));
  return w.is_object() ? w : json_empty_object();
}

std::string LocalServer::world_key_of(const std::string& user) const {
  const Json& m = jget(table("memberships"), user);
  if (m.is_null()) return "";
  std::string key = arg_text(m);
  return jget(table("worlds"), key).is_object() ? key : "";
}

Json* LocalServer::stored_world_of(const std::string& user) {
  std::string key = world_key_of(user);
  if (key.empty()) return nullptr;
  // Going through world_for_change records the undo image before the caller can write. The pointer
  // refers into the worlds table, so it must not be kept across the adding or erasing of a world.
  return &world_for_change(key);
}

Json LocalServer::handle(const std::string& user, const std::string& function, const Json& args) {
  const Json& given = args.is_object() ? args : json_empty_object();
  return run_call(function, [&] {
    // Nesting is bounded before any function sees the arguments, so the handlers behind
    // call_function need no depth check of their own for them.
    for (const auto& arg : given)
      if (json_deeper_than(arg, kMaxArgumentDepth)) return err_now("bad_payload");
    return call_function(user, function, given);
  });
}

Json LocalServer::run_call(const std::string& name, const std::function<Json()>& body) {
  begin_request();
  _in_call = true;
  try {
    Json answer = body();
    // Switched off before the undo records are dropped. _changes stays as it is after a good call,
    // so it can still be read until the next begin_request clears it.
    _in_call = false;
    _undo = Undo{};
    return answer;
  } catch (const std::exception& e) {
    log::error("Server error in " + name + ": " + e.what());
  } catch (...) {
    log::error("Server error in " + name);
  }
  _in_call = false;
  // Reached only after an exception. The two flags below are cleared as well, since the handler's
  // caller had no chance to reset them while the exception passed through.
  undo_call();
  _bag_bypass = false;
  _ignore_upkeep = false;
  return err_now("server_error");
}

// ---------------------------------------------------------------- change records

Json& LocalServer::db() {
  // The caller gets the whole database and may write anywhere in it, so no table or key can be
  // named and everything is marked as changed.
  if (_in_call) _changes.everything = true;
  return *_db;
}

Json& LocalServer::table_for_change(const char* name) {
  Json& t = raw_table(name);
  if (!_in_call) return t;
  _changes.tables.insert(name);
  // The whole table is copied at most once per call, at the first request for it, so later writes
  // cannot spoil the image.
  if (!_undo.tables.count(name)) {
    Json before = t;
    auto keyed = _undo.keyed.find(name);
    if (keyed != _undo.keyed.end()) {
      // Changed key by key earlier in this call: the copy is put back to how it stood.
      put_back(before, keyed->second);
      // From here the table image covers these keys as well. Dropping the keyed record keeps each
      // table in just one of the two undo forms, so undo_call never restores the same table twice.
      _undo.keyed.erase(keyed);
    }
    _undo.tables.emplace(name, std::move(before));
  }
  return t;
}

void LocalServer::put_back(Json& table, KeyedUndo& u) {
  if (!table.is_object()) table = Json::object();
  // Without a saved order no key was removed, so the old values go back into their places and keys
  // added by the call, which have no image, are erased.
  if (!u.order) {
    for (auto& [key, image] : u.before) {
      if (image) table[key] = std::move(*image);
      else table.erase(key);
    }
    return;
  }
  Json::object_t rebuilt;
  rebuilt.reserve(u.order->size());
  // Rebuilds the table in its old order, since putting a removed key back by assignment would
  // place it last. With order a, b, c, a table now holding a, c, d and an image for b, the result
  // is a, b, c; d is left out because it is not in the order.
  for (const std::string& key : *u.order) {
    auto b = u.before.find(key);
    if (b != u.before.end()) {
      if (b->second) rebuilt.emplace_back(key, std::move(*b->second));
      continue;
    }
    auto it = table.find(key);
    if (it != table.end()) rebuilt.emplace_back(key, std::move(*it));
  }
  table.get_ref<Json::object_t&>().swap(rebuilt);
}

// Must be called before the write, as the image is copied from the live table. With keep_before
// false the key is only reported as changed and no image is kept, which suits a write after which
// nothing else can fail.
void LocalServer::key_changed(const char* table, const std::string& key, bool keep_before) {
  if (!_in_call) return;
  _changes.keys[table].insert(key);
  if (!keep_before || _undo.tables.count(table)) return;
  KeyedUndo& u = _undo.keyed[table];
  // Only the first image counts. If a key goes from 1 to 2 to 3 in one call, the undo has to give
  // 1.
  if (u.before.count(key)) return;
  const Json& t = raw_table(table);
  auto it = t.find(key);
  // An empty image means that the key did not exist, so undoing erases it instead of leaving a
  // null behind.
  if (it == t.end()) u.before.emplace(key, std::nullopt);
  else u.before.emplace(key, *it);
}

// Must run before the erase, because both the value and its position are read from the table as it
// still stands.
void LocalServer::key_removed(const char* table, const std::string& key) {
  if (!_in_call) return;
  key_changed(table, key, true);
  if (_undo.tables.count(table)) return;
  KeyedUndo& u = _undo.keyed[table];
  // The order is taken at the first removal only. A later one would find a list that already lacks
  // keys.
  if (u.order) return;
  std::vector<std::string> order;
  const Json& t = raw_table(table);
  order.reserve(t.size());
  for (auto it = t.begin(); it != t.end(); ++it) order.push_back(it.key());
  // Keys this call added are not part of the order as it stood.
  std::vector<std::string> kept;
  kept.reserve(order.size());
  for (auto& k : order) {
    auto b = u.before.find(k);
    if (b == u.before.end() || b->second) kept.push_back(std::move(k));
  }
  u.order = std::move(kept);
}

// A table is recorded either whole or by key, so the order of these two loops does not matter. The
// change record is dropped too, since the recorded writes are taken back.
void LocalServer::undo_call() {
  for (auto& [name, t] : _undo.tables) raw_table(name.c_str()) = std::move(t);
  for (auto& [name, u] : _undo.keyed) put_back(raw_table(name.c_str()), u);
  _undo = Undo{};
  _changes = Changes{};
}

Json& LocalServer::world_for_change(const std::string& id) {
  key_changed("worlds", id, true);
  // An unknown id is created here as null. key_changed has by then noted that it was absent, so an
  // undo removes it again.
  return raw_table("worlds")[id];
}

Json& LocalServer::put_world(const std::string& id, Json world) {
  Json& slot = world_for_change(id);
  slot = std::move(world);
  return slot;
}

void LocalServer::erase_world(const std::string& id) {
  key_removed("worlds", id);
  raw_table("worlds").erase(id);
}

Json LocalServer::call_function(const std::string& user, const std::string& function,
                                const Json& args) {
  // The two built-in names are tested first, so a registered function with the same name would
  // never be reached.
  if (function == "game_action") {
    const Json& payload = jget(args, "p_payload");
    return game_action(user, arg_text(jget(args, "p_action")),
                       payload.is_null() ? json_empty_object() : payload, jget(args, "p_request_id"));
  }
  if (function == "server_time") {
    Json r = Json::object();
    r["ok"] = true;
    r["server_time"] = _now;
    return r;
  }
  // A registered handler wins over kKnownFunctions, so a name may stay in that list after its
  // group has been added.
  if (const FunctionHandler* fn = _table.function(function)) return (*fn)(*this, user, args);
  for (const char* known : kKnownFunctions)
    if (function == known) return err_now("not_implemented");
  return err_now("unknown_function");
}

Json LocalServer::game_action(const std::string& user, const std::string& action,
                              const Json& payload, const Json& request_id) {
  // 1-3: refused before anything is looked up, and never logged. Ids and payloads are
  // bounded because both are stored: an id with every answer, a payload in the recent
  // actions, where too deep a nesting would make the saved world unreadable.
  if (json_deeper_than(request_id, kMaxArgumentDepth)) return err_now("bad_request_id");
  std::string req = arg_text(request_id);
  if (req.empty()) return err_now("missing_request_id");
  if (text::length(req) > kMaxRequestIdChars) return err_now("bad_request_id");
  if (!valid_action_name(action)) return err_now("unknown_action");
  if (!payload.is_object() || json_deeper_than(payload, kMaxArgumentDepth) ||
      text::length(text::dump(payload)) > kMaxPayloadChars)
    return err_now("bad_payload");

  // 4: replay.
  const Json& log_table = table("action_log");
  auto found = log_table.find(req);
  if (found != log_table.end()) {
    const Json& entry = *found;
    // An id only replays for the same user and action. Otherwise one user's stored answer could be
    // handed to another, so a mismatch is refused as a bad id.
    if (!entry.is_object() || rec::entry::user(entry) != user ||
        rec::entry::action(entry) != action || !jget(entry, "response").is_object())
      return err_now("bad_request_id");
    const Json& stored_answer = jget(entry, "response");
    Json answer = rec::object_with_room(stored_answer.size() + 1);
    for (auto it = stored_answer.begin(); it != stored_answer.end(); ++it) answer[it.key()] = it.value();
    // Set on a fresh copy, so the stored answer stays as it was first given. A replay returns here
    // and therefore neither changes the world nor counts towards the rate limit.
    answer["replayed"] = true;
    return answer;
  }

  // 5: rate limit over this user's logged requests of the last 10 seconds.
  int64_t limit = cfg_int("rate_limit.actions_per_10s", 40);
  int64_t recent = 0;
  for (const auto& e : log_table) {
    const Json& u = jget(e, "user");  // compared in place: user ids are too long to copy cheaply
    if (u.is_string() && u.get_ref<const std::string&>() == user && _now - rec::entry::t(e) < 10.0)
      ++recent;
  }
  // Refusals are logged too and so count as requests: with the limit at 40, the 41st within ten
  // seconds gets slow_down, and going on at that pace keeps the window full. Sending the same id
  // again returns this refusal, so a later try needs a new id.
  if (recent >= limit) {
    Json answer = err_now("slow_down");
    log_response(req, user, action, answer);
    return answer;
  }

  // 6: the user's world.
  std::string key = world_key_of(user);
  if (key.empty()) {
    Json answer = err_now("no_world");
    log_response(req, user, action, answer);
    return answer;
  }

  // 7: the copy that is committed only on success. The long lists that only grow stay out
  // of the copy (a marker stands in); they are moved over at the commit.
  _copied_world = key;
  Json copy = copy_detached(raw_table("worlds")[key]);
  _fail_code.clear();
  _fail_detail.clear();
  _dirty.clear();
  _item_delta = Json::object();
  _new_events = Json::array();
  // Taken before the time pass, so the audit entry covers what process_world and ensure_quests
  // changed as well as the action itself.
  int64_t coins0 = rec::world::coins(copy);
  int64_t stars0 = rec::world::cozy_stars(copy);
  int64_t xp0 = rec::world::cozy_xp(copy);

  // 8-10.
  process_world(copy);
  ensure_quests(copy);
  Json result = dispatch(copy, user, action, payload);
  _bag_bypass = false;
  _ignore_upkeep = false;
  // Null without a failure means that no handler is registered for the action, or that the handler
  // gave no result. A handler that succeeds must therefore return something other than null.
  if (!failed() && result.is_null()) fail("unknown_action");

  Json answer = rec::object_with_room(8);
  if (failed()) {
    // 11: the copy is dropped with everything the time pass changed.
    answer["ok"] = false;
    answer["action"] = action;
    answer["error"] = _fail_code;
    answer["detail"] = _fail_detail.empty() ? Json() : Json(_fail_detail);
    answer["server_time"] = _now;
    // Failures are logged as well, so a repeat of the request gets the same refusal even if the
    // world has changed meanwhile.
    log_response(req, user, action, answer);
    return answer;
  }

  // 12: success.
  refresh_goals(copy);
  int64_t version = rec::world::state_version(copy) + 1;
  copy["state_version"] = version;
  // Marked before world_state gets the list, so the wallet key is in it for every successful
  // action, whatever the handler marked.
  dirty("wallet");
  Json patch = world_state(copy, &_dirty);

  Json& recent_list = rec::arr(copy, "recent_actions");
  Json kept = Json::array();
  for (auto& e : recent_list)
    if (e.is_object() && _now - rec::entry::t(e) < kRecentWindow) kept.push_back(std::move(e));
  Json ra = Json::object();
  ra["user"] = user;
  ra["action"] = action;
  ra["payload"] = payload;
  ra["t"] = _now;
  kept.push_back(std::move(ra));
  recent_list = std::move(kept);

  Json& stored = raw_table("worlds")[key];  // looked up again: a handler may have grown the database
  attach_detached(copy, stored);
  int64_t coins1 = rec::world::coins(copy), stars1 = rec::world::cozy_stars(copy);
  // A change in xp alone writes no audit entry; xp is only noted alongside a change in coins,
  // stars or items.
  if (coins1 != coins0 || stars1 != stars0 || !_item_delta.empty()) {
    Json& audit = rec::arr(copy, "audit");
    Json delta = Json::object();
    delta["coins"] = coins1 - coins0;
    delta["cozy_stars"] = stars1 - stars0;
    delta["xp"] = rec::world::cozy_xp(copy) - xp0;
    delta["items"] = _item_delta;
    Json a = Json::object();
    a["user"] = user;
    a["action"] = action;
    a["delta"] = std::move(delta);
    a["t"] = _now;
    audit.push_back(std::move(a));
    // The newest entries are at the end, so the surplus is cut from the front: 301 entries lose
    // the oldest one.
    if (audit.size() > kAuditKeep) audit.erase(audit.begin(), audit.end() - kAuditKeep);
  }

  answer["ok"] = true;
  answer["action"] = action;
  answer["result"] = std::move(result);
  answer["patch"] = std::move(patch);
  answer["version"] = version;
  answer["server_time"] = _now;
  // 13 first, so that nothing after the commit can fail half-way.
  log_response(req, user, action, answer);
  key_changed("worlds", key, false);  // nothing to undo: the copy replaces it as the last step
  stored = std::move(copy);
  return answer;
}

const Json& LocalServer::detached_marker() {
  static const Json marker = "\x1f(kept out of the request copy)";
  return marker;
}

bool LocalServer::is_detached(const Json& v) { return v == detached_marker(); }

// Swaps the three lists out of the stored world, copies the small remainder and swaps them back.
// The cost of a request then does not grow with the length of the history. A list that is missing
// or not an array is left alone and copied like any other value.
Json LocalServer::copy_detached(Json& stored) {
  _pending_events = Json::array();
  _pending_memories = Json::array();
  if (!stored.is_object()) return stored;
  constexpr int kLists = 3;
  Json saved[kLists];
  const char* keys[kLists] = {"audit", "events", "memories"};
  bool moved[kLists] = {false, false, false};
  for (int i = 0; i < kLists; ++i) {
    auto it = stored.find(keys[i]);
    if (it == stored.end() || !it->is_array()) continue;
    saved[i].swap(*it);
    *it = detached_marker();
    moved[i] = true;
  }
  Json copy;
  try {
    copy = stored;
    rec::make_room(copy, 8);  // keys added when first used then cost no copy of the world
  } catch (...) {
    // Copying can throw, for example when memory runs out. The lists are put back first, or the
    // stored world would keep the markers in place of its history.
    for (int i = 0; i < kLists; ++i)
      if (moved[i]) stored[keys[i]].swap(saved[i]);
    throw;
  }
  for (int i = 0; i < kLists; ++i)
    if (moved[i]) stored[keys[i]].swap(saved[i]);
  return copy;
}

// Only lists that still hold the marker are taken over; one that a handler replaced in the copy is
// kept as the handler left it. The lists are moved out of stored, so this belongs directly before
// the commit.
void LocalServer::attach_detached(Json& copy, Json& stored) {
  auto audit = copy.find("audit");
  if (audit != copy.end() && is_detached(*audit)) *audit = std::move(stored["audit"]);
  auto events = copy.find("events");
  if (events != copy.end() && is_detached(*events)) {
    Json list = std::move(stored["events"]);
    if (!list.is_array()) list = Json::array();
    for (auto& e : _pending_events) list.push_back(std::move(e));
    // New events go to the end and the oldest leave at the front: 198 stored and 5 pending make
    // 203, so the first 3 are dropped.
    if (list.size() > kEventsKept) list.erase(list.begin(), list.end() - kEventsKept);
    *events = std::move(list);
  }
  auto memories = copy.find("memories");
  if (memories != copy.end() && is_detached(*memories)) {
    Json list = std::move(stored["memories"]);
    if (!list.is_array()) list = Json::array();
    if (!_pending_memories.empty()) {
      Json::array_t& book = list.get_ref<Json::array_t&>();
      Json::array_t& fresh = _pending_memories.get_ref<Json::array_t&>();
      // Memories are kept newest first, so the pending ones go in front in their own order, and
      // unlike events they are not capped. Inserting them in one go shifts the existing entries
      // only once.
      book.insert(book.begin(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    }
    *memories = std::move(list);
  }
  _pending_events = Json::array();
  _pending_memories = Json::array();
}

// During an action the copy holds just a marker for its memories, so they are read from the stored
// world. Memories added by the current action are still pending and not included, and
// attach_detached moves the list away.
const Json& LocalServer::stored_memories() const {
  if (_copied_world.empty()) return json_empty_array();
  return jarr(jget(table("worlds"), _copied_world), "memories");
}

void LocalServer::log_response(const std::string& request_id, const std::string& user,
                               const std::string& action, const Json& response) {
  Json entry = rec::object_with_room(4);
  entry["user"] = user;
  entry["action"] = action;
  entry["response"] = response;
  entry["t"] = _now;
  key_changed("action_log", request_id, true);
  Json& log_table = raw_table("action_log");
  rec::make_room(log_table, 1);  // growth would otherwise copy every stored answer
  log_table[request_id] = std::move(entry);
  // Trimming starts at 401 entries and removes 100, leaving 301, so the sorting below is needed
  // only about once in a hundred new requests.
  if (log_table.size() <= kLogLimit) return;
  // Drop the 100 oldest; equal times go in stored order.
  std::vector<std::pair<double, size_t>> order;
  order.reserve(log_table.size());
  size_t i = 0;
  for (const auto& e : log_table) order.emplace_back(rec::entry::t(e), i++);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<bool> drop(log_table.size(), false);
  for (size_t k = 0; k < kLogTrim && k < order.size(); ++k) drop[order[k].second] = true;
  // Keys are already unique: append to the underlying list instead of searching per key.
  Json::object_t& entries = log_table.get_ref<Json::object_t&>();
  i = 0;
  // A separate pass before the values are moved, because key_removed copies each dropped answer
  // and the key order from the table while it is still whole.
  for (auto& e : entries)
    if (drop[i++]) key_removed("action_log", e.first);
  Json::object_t kept;
  kept.reserve(kLogLimit + 1);
  i = 0;
  for (auto& e : entries) {
    if (!drop[i++]) kept.emplace_back(e.first, std::move(e.second));
  }
  entries.swap(kept);
}

// ---------------------------------------------------------------- dispatch

Json LocalServer::run_handler(const std::string& action, Json& world, const std::string& user,
                              const Json& payload) {
  const ActionHandler* h = _table.action(action);
  // The null is turned into unknown_action by game_action, so an unregistered name needs no
  // failure of its own here.
  if (!h) return Json();
  return (*h)(*this, world, user, payload);
}

std::string LocalServer::station_for(const Json& payload) const {
  const RecipeDefinition* r = _data.recipes.find(arg_text(jget(payload, "recipe")));
  // An unknown recipe is checked against the stove, so the gates still have a station to test and
  // the handler decides about the recipe itself.
  return r ? r->station : std::string("stove");
}

// The offer's own requirement comes before that of the animal it sells. An empty result means that
// no building is involved, which the gates take as nothing to check.
std::string LocalServer::building_for_offer(const Json& payload) const {
  const ShopItemDefinition* offer = _data.offers.find(arg_text(jget(payload, "offer")));
  if (!offer) return "";
  if (!offer->requires_feature.empty()) return offer->requires_feature;
  if (!offer->animal.empty())
    if (const AnimalDefinition* a = _data.animals.find(offer->animal)) return a->requires_feature;
  return "";
}

// Refuses actions that depend on a damaged building before dispatch_inner looks at opening hours
// and upkeep. A purchase that is blocked for several reasons therefore reports needs_repair first.
Json LocalServer::dispatch(Json& world, const std::string& user, const std::string& action,
                           const Json& payload) {
  if (action == "debug") {
    _bag_bypass = true;
    Json r = dispatch_inner(world, user, action, payload);
    _bag_bypass = false;
    if (!failed() && !r.is_null() && jstr(payload, "op") == "set_weather" &&
        jstr(payload, "weather") == "storm") {
      double slot = static_cast<double>(GameRules::slot_seconds(_data));
      if (!(slot > 0)) slot = 3600.0;
      // Stores the slot before the current one. With slots of 3600 seconds and _now at 7300, the
      // current slot is 2 and 1 is stored.
      world["storm_slot"] = static_cast<int64_t>(std::floor(_now / slot)) - 1;
    }
    return r;
  }
  if (action == "repair") return run_handler(action, world, user, payload);
  if (action == "cook_start") {
    std::string station = station_for(payload);
    if (building_damaged(world, station)) return refuse("needs_repair", station);
  }
  if (action == "buy") {
    std::string b = building_for_offer(payload);
    // An offer whose building is not built yet is not refused here, because there is nothing to
    // repair; the later steps deal with it.
    if (!b.empty() && building_built(world, b) && building_damaged(world, b)) {
      return refuse("needs_repair", b);
    }
  }
  if (action == "plant") {
    const Json& plot = jget(payload, "plot");
    // Plot numbers from 10000 up depend on the greenhouse. The value is read without p_int, so a
    // malformed plot records no failure here and is left to the handler.
    if (plot.is_number() && to_num(plot, 0.0) >= 10000.0 && building_built(world, "greenhouse") &&
        building_damaged(world, "greenhouse")) {
      return refuse("needs_repair", "greenhouse");
    }
  }
  return dispatch_inner(world, user, action, payload);
}

Json LocalServer::dispatch_inner(Json& world, const std::string& user, const std::string& action,
                                 const Json& payload) {
  if ((action == "buy" || action == "sell") &&
      !GameRules::shops_open(_data, rec::world::clock_epoch(world), _now)) {
    return refuse("shops_closed");
  }
  if (action == "energy" || action == "eat" || action == "rest") {
    Json r = run_handler(action, world, user, payload);
    // Health is updated only after the handler has succeeded, so it sees the world with the new
    // energy or meal already applied.
    if (!failed() && !r.is_null() && _table.hooks.update_health)
      _table.hooks.update_health(*this, world, user);
    return r;
  }
  const Json& fees_cfg = cfg({"upkeep", "fees"});
  const Json& fees = fees_cfg.is_object() ? fees_cfg : json_empty_object();
  auto needs_upkeep = [&](const std::string& b) {
    // Upkeep is owed only when the building has an entry in the fees, is built and is unpaid. A
    // building without a fee never blocks an action.
    return !b.empty() && fees.contains(b) && building_built(world, b) && !upkeep_paid(world, b);
  };
  if (action == "cook_start") {
    std::string station = station_for(payload);
    if (needs_upkeep(station)) return refuse("needs_upkeep", station);
  }
  if (action == "buy") {
    std::string b = building_for_offer(payload);
    if (needs_upkeep(b)) return refuse("needs_upkeep", b);
  }
  if (action == "move_building") {
    // The flag is raised just for the length of this handler, so that later checks in the same
    // request see upkeep as usual.
    _ignore_upkeep = true;
    Json r = run_handler(action, world, user, payload);
    _ignore_upkeep = false;
    return r;
  }
  if (action == "place_animal") {
    Json r = run_handler(action, world, user, payload);
    if (failed() || r.is_null()) return r;
    std::string id = arg_text(jget(payload, "animal"));
    const AreaDefinition* farm = _data.area("farm");
    for (auto& a : rec::arr(world, "animals")) {
      if (!a.is_object() || rec::animal::id(a) != id) continue;
      auto hx = rec::animal::home_x(a), hy = rec::animal::home_y(a);
      // Runs after the handler, so the home tested is the new one. An animal placed inside the pen
      // is no longer escaped and counts as fed now; one placed elsewhere, or without both
      // coordinates, keeps its state.
      if (farm && hx && hy && GameRules::in_pen(farm->raw, Cell{*hx, *hy})) {
        a["escaped_at"] = nullptr;
        a["ate_at"] = _now;
      }
      break;
    }
    return r;
  }
  return run_handler(action, world, user, payload);
}

// ---------------------------------------------------------------- time-driven hooks

void LocalServer::process_world(Json& world) {
  // Hooks are optional: until a group sets this one, time passes without any effect on the world.
  if (_table.hooks.process_world) _table.hooks.process_world(*this, world);
}

void LocalServer::refresh_spots(Json& world) {
  if (_table.hooks.refresh_spots) _table.hooks.refresh_spots(*this, world);
}

}  // namespace tw
