#pragma once
// The authoritative game server for offline play: a database of users, worlds, invites and
// the action log; every backend function answered by name; every game action validated,
// run on a copy of the world and committed only on success, answered with a patch.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/rules/rules_context.hpp"
#include "server/action_table.hpp"
#include "server/random.hpp"

namespace tw {

class GameData;

struct ServerOptions {
  std::function<double()> clock;  // Unix seconds; the system clock when empty
  Rng::Source random;             // general draws; an entropy-seeded generator when empty
  bool dev_build = false;         // the developer tool action is answered only then
};

class LocalServer {
 public:
  static constexpr int64_t kCoinCap = 999999999;
  static constexpr int64_t kStarCap = 999999;

  // Uses `db` in place (no copy). An empty or non-object database becomes the six empty
  // tables; a missing table is added empty.
  LocalServer(const GameData& data, Json& db, ServerOptions opts = {});
  // Over a database of its own, empty at first.
  explicit LocalServer(const GameData& data, ServerOptions opts = {});
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Arguments nested deeper than this are refused as a bad payload before anything is stored.
  static constexpr int kMaxArgumentDepth = 16;
  static constexpr size_t kMaxRequestIdChars = 64;

  // ---- entry points ----
  // One backend call: `args` holds the "p_" arguments. Never throws; a call that throws
  // leaves the database exactly as it was and answers "server_error".
  Json handle(const std::string& user, const std::string& function, const Json& args);
  // Runs `body` as one call of its own (a fresh request, all or nothing as handle is), for
  // host operations outside the backend functions. `name` appears in the error log.
  Json run_call(const std::string& name, const std::function<Json()>& body);
  Json game_action(const std::string& user, const std::string& action, const Json& payload,
                   const Json& request_id);
  // The user's world record, or an empty object.
  const Json& world_of(const std::string& user) const;
  // The stored world for in-place changes (backend functions outside the pipeline, recorded
  // as world_for_change is); nullptr without one.
  Json* stored_world_of(const std::string& user);

  Json dispatch(Json& world, const std::string& user, const std::string& action, const Json& payload);
  Json dispatch_inner(Json& world, const std::string& user, const std::string& action,
                      const Json& payload);

  // ---- tables ----
  // Writable access is recorded: inside a call, as what the call changed (see changes())
  // and with what undoes it should the call throw. A whole table is copied for that on
  // its first writable use in a call; worlds are recorded one by one.
  Json& db();
  Json& users() { return table_for_change("users"); }
  Json& worlds() { return table_for_change("worlds"); }
  Json& invites() { return table_for_change("invites"); }
  Json& action_log() { return table_for_change("action_log"); }
  Json& attempts() { return table_for_change("attempts"); }
  Json& memberships() { return table_for_change("memberships"); }
  const Json& table(const char* name) const { return jobj(*_db, name); }
  // One stored world to change in place (null when absent, which the first write makes an
  // object); a world added, replaced or removed.
  Json& world_for_change(const std::string& id);
  Json& put_world(const std::string& id, Json world);
  void erase_world(const std::string& id);

  // What the last call changed: tables as a whole, and single keys of a table (a key that
  // is gone now was removed). `everything` when that is not known.
  struct Changes {
    bool everything = false;
    std::set<std::string> tables;
    std::map<std::string, std::set<std::string>> keys;
    bool any() const { return everything || !tables.empty() || !keys.empty(); }
    bool touches(const std::string& table) const {
      return everything || tables.count(table) || keys.count(table);
    }
  };
  const Changes& changes() const { return _changes; }

  ActionTable& actions() { return _table; }
  const GameData& data() const { return _data; }
  Rng& rng() { return _rng; }
  bool dev_build() const { return _dev_build; }
  // The host may grant the developer tools per request (the hosted service does so for
  // tester accounts); the sandbox keeps the build's setting.
  void set_dev_build(bool on) { _dev_build = on; }

  // ---- per-request conventions ----
  // The request time: fixed when handle (or begin_request) is entered.
  double now() const { return _now; }
  // A fresh request: reads the clock once and clears the failure, dirty keys, item delta and
  // new events. handle calls it; tests calling lower-level operations may too.
  void begin_request();
  double clock_now() const;

  // Keeps only the first failure of a request.
  void fail(const std::string& code, const std::string& detail = "");
  // fail, answering the empty Json a refused handler returns.
  Json refuse(const std::string& code, const std::string& detail = "");
  bool failed() const { return !_fail_code.empty(); }
  const std::string& fail_code() const { return _fail_code; }
  const std::string& fail_detail() const { return _fail_detail; }
  // A failure CallResult: "ok" false, "error", "detail" (null when empty), "server_time".
  static Json err(const std::string& code, const std::string& detail = "");
  static Json err(const std::string& code, const std::string& detail, double server_time);
  // err with the server's own clock read again.
  Json err_now(const std::string& code, const std::string& detail = "") const;

  void dirty(const std::string& key);
  bool is_dirty(const std::string& key) const;
  const std::vector<std::string>& dirty_keys() const { return _dirty; }
  const Json& item_delta() const { return _item_delta; }
  const Json& new_events() const { return _new_events; }
  bool bag_bypass() const { return _bag_bypass; }
  bool ignore_upkeep() const { return _ignore_upkeep; }
  void set_bag_bypass(bool on) { _bag_bypass = on; }
  void set_ignore_upkeep(bool on) { _ignore_upkeep = on; }

  static std::string rid(const std::string& prefix);
  static std::string uuid();

  // Balance values by key path ("coop.window_seconds" or {"synergy", "gains", kind}).
  const Json& cfg(const std::vector<std::string>& path) const;
  double cfg_num(const std::string& dotted, double def) const;
  int64_t cfg_int(const std::string& dotted, int64_t def) const;
  // A positive divisor from the balance data: `def` when the stored value is 0, negative or
  // not a number, so intervals and slot lengths never divide by zero.
  double cfg_positive(const std::string& dotted, double def) const;

  // ---- payload validators (record bad_payload / bad_name through fail) ----
  int64_t p_int(const Json& payload, const std::string& key, int64_t low, int64_t high,
                bool required = true, int64_t def = 0);
  // "" when missing or invalid.
  std::string p_key(const Json& payload, const std::string& key, bool required = true);
  std::string p_str(const Json& payload, const std::string& key, size_t max_len,
                    bool required = true);
  std::string p_name(const Json& payload, const std::string& key, size_t max_len = 16);
  int64_t p_cell(const Json& payload);

  // ---- world record, snapshot and patch ----
  // Full snapshot with `dirty` null; a patch of the sections those keys select otherwise.
  Json world_state(const Json& world, const std::vector<std::string>* dirty = nullptr);
  Json animal_eval(const Json& animal, bool scared) const;

  // ---- wallet, experience, levels, synergy ----
  bool spend(Json& world, const std::string& currency, int64_t amount);
  bool earn(Json& world, const std::string& currency, int64_t amount);
  int64_t earn_task(Json& world, int64_t amount);
  void add_xp(Json& world, const std::string& user, int64_t amount);
  int64_t synergy_now(const Json& world) const;
  double reward_mult(const Json& world) const;
  int64_t add_synergy(Json& world, const std::string& kind);

  // ---- world operations ----
  const Json& member(const Json& world, const std::string& user) const;
  Json* member_ptr(Json& world, const std::string& user);
  bool building_built(const Json& world, const std::string& building) const;
  bool upkeep_paid(const Json& world, const std::string& building) const;
  bool building_damaged(const Json& world, const std::string& building) const;
  bool has_feature(const Json& world, const std::string& feature) const;
  RulesContext ctx(const Json& world) const;
  std::string day_key(const Json& world) const;
  std::string week_key(const Json& world) const;
  static std::string day_key_at(double t, int64_t tz_offset_minutes);
  static std::string week_key_at(double t, int64_t tz_offset_minutes);

  // ---- bag and attic ----
  int64_t inv_qty(const Json& world, const std::string& item) const;
  bool bag_counts(const std::string& item) const;
  int64_t bag_room(const Json& world, const std::string& item) const;
  int64_t bag_fit(const Json& world, const std::string& item, int64_t qty) const;
  bool attic_works(const Json& world) const { return has_feature(world, "second_floor"); }
  bool inv_add(Json& world, const std::string& item, int64_t qty);
  bool inv_take(Json& world, const std::string& item, int64_t qty);
  bool require_tool(const Json& world, const std::string& tool);

  // ---- feed, memories, stats, co-op ----
  // Inside game_action the world copy holds a marker in place of "events", "audit" and
  // "memories" (see copy_detached): write events through feed() and memories through memory();
  // replacing any of these lists outright still works.
  void feed(Json& world, const Json& actor, const std::string& kind,
            const Json& payload = Json::object());
  void memory(Json& world, const Json& user, const std::string& event_type, const std::string& title,
              const std::string& description, const Json& metadata = Json::object());
  bool memory_once(Json& world, const Json& user, const std::string& event_type,
                   const std::string& title, const std::string& description,
                   const Json& metadata = Json::object());
  void stat_inc(Json& world, const std::string& key, int64_t amount = 1);
  // window < 0: balance coop.window_seconds (120).
  bool partner_recent(const Json& world, const std::string& user,
                      const std::vector<std::string>& actions,
                      const Json& match = Json::object(), double window = -1.0) const;
  Json coop_bonus(Json& world, const std::string& user, const std::string& kind);

  // ---- quests, goals, Life Book ----
  void ensure_quests(Json& world);
  void ensure_progress_rows(Json& world);
  // Empty target, room or category: the event names none.
  void quest_event(Json& world, const std::string& event, int64_t amount = 1,
                   const std::string& target = "", const std::string& room = "",
                   const std::string& category = "");
  void refresh_goals(Json& world);
  bool quest_row_current(const Json& world, const Json& row) const;

  // ---- hooks of the time-driven passes ----
  void process_world(Json& world);
  void refresh_spots(Json& world);

 private:
  // Before-images of one call: whole tables, and single keys of keyed tables (nullopt: the
  // key was absent). `order` holds a table's keys as they stood before its first removal,
  // so that undoing a removal puts the entry back where it was.
  struct KeyedUndo {
    std::map<std::string, std::optional<Json>> before;
    std::optional<std::vector<std::string>> order;
  };
  struct Undo {
    std::map<std::string, Json> tables;
    std::map<std::string, KeyedUndo> keyed;
  };
  Json& raw_table(const char* name) { return (*_db)[name]; }
  Json& table_for_change(const char* name);
  // Records table[key] as changed, with its before-image when `keep_before`.
  void key_changed(const char* table, const std::string& key, bool keep_before);
  void key_removed(const char* table, const std::string& key);
  // Puts a keyed table back as `u` recorded it (consumes the images).
  static void put_back(Json& table, KeyedUndo& u);
  void undo_call();
  void init_tables();
  Json call_function(const std::string& user, const std::string& function, const Json& args);
  void log_response(const std::string& request_id, const std::string& user,
                    const std::string& action, const Json& response);
  Json run_handler(const std::string& action, Json& world, const std::string& user,
                   const Json& payload);
  std::string world_key_of(const std::string& user) const;
  // The request copy leaves "audit", "events" and "memories" behind (a marker stands in): they
  // only grow, and they are most of a world's size. feed() and memory() collect new entries
  // while the marker is in place (memory_once and the patch read the stored book beside them);
  // attach_detached moves the stored lists over at the commit, unless the action replaced them.
  static const Json& detached_marker();
  static bool is_detached(const Json& v);
  Json copy_detached(Json& stored);
  void attach_detached(Json& copy, Json& stored);
  // The stored memory book of the world the request copied (empty outside game_action).
  const Json& stored_memories() const;
  std::string station_for(const Json& payload) const;
  std::string building_for_offer(const Json& payload) const;

  const GameData& _data;
  Json _own_db;
  Json* _db;
  std::function<double()> _clock;
  Rng _rng;
  bool _dev_build;
  ActionTable _table;

  double _now = 0.0;
  std::string _fail_code, _fail_detail;
  std::vector<std::string> _dirty;
  Json _item_delta = Json::object();
  Json _new_events = Json::array();
  Json _pending_events = Json::array();
  Json _pending_memories = Json::array();  // newest first, as the book is kept
  std::string _copied_world;                // the key of the world game_action copied
  bool _bag_bypass = false;
  bool _ignore_upkeep = false;
  bool _in_call = false;
  Changes _changes;
  Undo _undo;
};

}  // namespace tw
