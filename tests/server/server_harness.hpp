/*
 * Loads game data, builds a LocalServer over it and a Json database, and lets tests steer that
 * server from outside. Both constructors load `data` first and then call rebuild(), since the
 * server is built from it. Tests write state straight into `db` through add_user, add_world and
 * world, move time by changing `now`, and send requests with act or call, which both end in
 * LocalServer::handle. The clock and random callbacks point back into the harness, so `now` and
 * `_gen` carry over from one server to the next.
 */
#pragma once
// A LocalServer over an in-memory database with a fixed clock and a fixed random sequence,
// plus helpers that create users and worlds directly in the database and send actions.
// Free of GoogleTest so benchmarks can use it too.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "server/local_server.hpp"

namespace tw::testing {

// Small game data for server tests, keyed by packaged path. Tests may edit a copy before
// building a harness from it.
inline std::map<std::string, Json> server_test_docs() {
  std::map<std::string, Json> d;
  d["data/balance.json"] = Json::parse(R"({
    "_comment": "server test balance",
    "phases": [{"id": "morning", "start_hour": 6}, {"id": "night", "start_hour": 21},
               {"id": "deep_night", "start_hour": 0}],
    "inventory": {"bag_exempt_categories": ["material"]},
    "synergy": {"gains": {"coop": 5, "kiss": 10}, "daily_caps": {"coop": 2, "kiss": 1}},
    "upkeep": {"fees": {"greenhouse": 5, "second_floor": 3, "fence": 2}}
  })");
  // The item ids are used by the crop, animal, recipe and shop documents below, so renaming one
  // here means changing it there too.
  d["data/items/items.json"] = Json::parse(R"({"items": {
    "carrot_seed": {"name": "Carrot Seeds", "category": "seed"},
    "carrot": {"name": "Carrot", "category": "crop", "sell_price": 6},
    "tomato": {"name": "Tomato", "category": "crop"},
    "egg": {"name": "Egg", "category": "product"},
    "milk": {"name": "Milk", "category": "product"},
    "hoe": {"name": "Hoe", "category": "supply", "stack_max": 1},
    "wood": {"name": "Wood", "category": "material"},
    "stone": {"name": "Stone", "category": "material", "stack_max": 50}
  }})");
  d["data/crops/crops.json"] = Json::parse(R"({"crops": {
    "carrot": {"seed_item": "carrot_seed", "seed_cost": 2, "growth_seconds": 900,
               "water_required": 3, "harvest_item": "carrot", "harvest_quantity": 2, "sell_price": 6}
  }})");
  // The cow's need for a barn sits on the species, not on its shop offer below, so buying one has
  // to look here as well.
  d["data/animals/animals.json"] = Json::parse(R"({"animals": {
    "chicken": {"cost": 40, "product_item": "egg", "feed_items": ["carrot"]},
    "cow": {"cost": 120, "product_item": "milk", "requires_feature": "barn"},
    "dog": {"kind": "pet", "guard": true}
  }})");
  d["data/recipes/recipes.json"] = Json::parse(R"({"recipes": {
    "soup": {"output_item": "carrot", "station": "stove"},
    "bread": {"output_item": "carrot", "station": "oven"}
  }})");
  d["data/shops/shops.json"] = Json::parse(R"({"shops": {
    "general": {"offers": [
      {"id": "seed_carrot", "item": "carrot_seed", "price": 2},
      {"id": "cow", "animal": "cow", "price": 120},
      {"id": "glass", "item": "stone", "price": 3, "requires_feature": "greenhouse"}
    ]}
  }})");
  d["data/quests/quests.json"] = Json::parse(R"({"quests": [
    {"id": "d_harvest", "kind": "daily", "event": "harvest", "count": 5},
    {"id": "d_plant", "kind": "daily", "event": "plant", "target": "carrot", "count": 2},
    {"id": "d_sell", "kind": "daily", "event": "sell", "target": "crop", "count": 3},
    {"id": "d_clean", "kind": "daily", "event": "clean", "room": "kitchen", "count": 1},
    {"id": "w_harvest", "kind": "weekly", "event": "harvest", "count": 20},
    {"id": "w_coop", "kind": "weekly", "event": "coop", "count": 3},
    {"id": "w_place", "kind": "weekly", "event": "place", "target": "furniture", "count": 2},
    {"id": "l_harvest", "kind": "long", "event": "harvest", "count": 4},
    {"id": "l_types", "kind": "long", "stat": "distinct_harvest_types", "count": 2},
    {"id": "c_animals", "kind": "couple", "stat": "animals_owned", "count": 2}
  ]})");
  d["data/quests/life_book.json"] = Json::parse(R"({"chapters": [
    {"id": "ch1", "number": 1, "title": "Moving in", "goals": [
      {"id": "g_plant", "text": "Plant something", "event": "plant", "count": 1},
      {"id": "g_chair", "text": "Place a chair", "event": "place", "target": "chair", "count": 1}
    ]},
    {"id": "ch2", "number": 2, "title": "Settling", "goals": [
      {"id": "g_kiss", "text": "Share a kiss", "event": "couple_kiss", "count": 1}
    ]},
    {"id": "ch3", "number": 3, "title": "Empty chapter", "goals": []}
  ]})");
  d["data/projects/projects.json"] = Json::parse(R"({"projects": {
    "greenhouse": {"requirements": {"coins": 100}, "reward": {"feature": "greenhouse"}},
    "hidden": {"available": false}
  }})");
  d["data/areas/farm.json"] = Json::parse(R"({"id": "farm", "kind": "outdoor",
    "width": 30, "height": 20, "garden": true, "pen_rect": [20, 2, 5, 4]})");
  return d;
}

// Owns the data, the database and the server. `server` is declared after `data` and `db`, so it is
// destroyed before them. The callbacks given to the server hold `this`, so a harness has to stay
// at one address while its server lives.
class ServerHarness {
 public:
  // A Tuesday, 2023-11-14 22:13:20 UTC.
  static constexpr double kStart = 1700000000.0;

  explicit ServerHarness(const std::map<std::string, Json>& docs = server_test_docs(),
                         bool dev_build = false)
      : _dev(dev_build) {
    // The test data leaves most files out on purpose; their warnings are noise here.
    auto old = log::set_sink([](log::Level, const std::string&) {});
    data.load_documents(docs);
    // set_sink hands back the earlier sink; putting it back before rebuild() means warnings logged
    // while the server is built and run still get through.
    log::set_sink(old);
    rebuild();
  }

  // Over a data folder on disk (the packaged data/ under `root`).
  struct FromFolder {};
  // The empty tag picks the disk constructor, so a path can't be mistaken for documents.
  ServerHarness(FromFolder, const std::string& root, bool dev_build = false) : _dev(dev_build) {
    auto old = log::set_sink([](log::Level, const std::string&) {});
    data.load_all(root);
    log::set_sink(old);
    rebuild();
  }

  // A fresh server over the same database (as the host does after reloading the file).
  void rebuild() {
    ServerOptions o;
    // Reads `now` at each call, so a test that adds seconds to it moves the server's time without
    // a rebuild.
    o.clock = [this] { return now; };
    // The generator belongs to the harness, so a rebuilt server goes on with the sequence instead
    // of starting it again and drawing the same values.
    o.random = [this] { return _gen(); };
    o.dev_build = _dev;
    server = std::make_unique<LocalServer>(data, db, std::move(o));
  }

  // The reference lasts until the next rebuild(), which replaces the server object.
  LocalServer& s() { return *server; }

  // Without a name this only makes sure the record exists and leaves a present character alone.
  // With a name it replaces the whole character, appearance included.
  void add_user(const std::string& uid, const std::string& name = "") {
    Json& u = db["users"][uid];
    if (!u.is_object()) u = Json::object();
    if (!name.empty()) {
      u["character"] = Json::object();
      u["character"]["name"] = name;
      u["character"]["appearance"] = Json::object();
    }
  }

  // A complete world record stored under `id`, with the users as members in order.
  Json& add_world(const std::string& id, const std::vector<std::string>& members) {
    Json w = Json::object();
    w["id"] = id;
    w["name"] = "Test World";
    w["status"] = members.size() > 1 ? "active" : "waiting";
    w["seed"] = 12345;
    w["created_at"] = now;
    w["clock_epoch"] = now;
    w["tz_offset_minutes"] = 0;
    w["coins"] = 50;
    w["cozy_stars"] = 0;
    w["cozy_xp"] = 0;
    w["level"] = 1;
    w["features"] = Json::object();
    w["building_pos"] = Json::object();
    w["unlocks"] = Json::array();
    w["stats"] = Json::object();
    w["state_version"] = 0;
    Json ms = Json::array();
    for (size_t i = 0; i < members.size(); ++i) {
      Json m = Json::object();
      m["user_id"] = members[i];
      m["role"] = i == 0 ? "founder" : "partner";
      m["joined_at"] = now;
      m["last_seen_at"] = now;
      m["last_room"] = nullptr;
      ms.push_back(m);
      // No name is passed, so a character set by an earlier add_user call survives.
      add_user(members[i]);
      db["memberships"][members[i]] = id;
    }
    w["members"] = ms;
    w["synergy"] = 60;
    w["synergy_at"] = now;
    w["rooms"] = Json::object();
    for (const char* r : {"bedroom", "kitchen", "living_room", "attic", "farm"}) {
      Json room = Json::object();
      // Locks living_room and attic and opens the other three. `r` is a char pointer, so it is
      // wrapped in std::string to compare the text and not the address.
      room["unlocked"] = std::string(r) != "living_room" && std::string(r) != "attic";
      room["floor"] = "floor_wood";
      room["wall"] = "wall_cream";
      room["objects"] = Json::array();
      room["spots"] = Json::array();
      room["spots_updated_at"] = now;
      room["version"] = 0;
      w["rooms"][r] = room;
    }
    w["inventory"] = Json::object();
    w["farm"] = Json::parse(R"({"plot_count": 6, "tilled": [], "obstacles": []})");
    w["farm"]["obstacles_at"] = now;
    for (const char* k : {"crops", "animals", "jobs", "memories", "events", "audit", "recent_actions"})
      w[k] = Json::array();
    for (const char* k : {"quests", "life_book", "projects"}) w[k] = Json::object();
    w["next_event_id"] = 1;
    db["worlds"][id] = std::move(w);
    // Returns the stored record, not the local one just moved from, so edits through the reference
    // reach the server's database.
    return db["worlds"][id];
  }

  // An unknown id does not fail here: operator[] adds a null entry under it.
  Json& world(const std::string& id = "w1") { return db["worlds"][id]; }

  // Sends one game action through handle; a fresh request id unless one is given.
  Json act(const std::string& user, const std::string& action, const Json& payload = Json::object(),
           const std::string& request_id = "") {
    Json args = Json::object();
    args["p_action"] = action;
    args["p_payload"] = payload;
    // Ids made here run req-1, req-2 and so on. The counter moves only when no id is given, and a
    // test can send a repeat by passing one id twice.
    args["p_request_id"] = request_id.empty() ? "req-" + std::to_string(++_req) : request_id;
    return server->handle(user, "game_action", args);
  }

  Json call(const std::string& user, const std::string& fn, const Json& args = Json::object()) {
    return server->handle(user, fn, args);
  }

  GameData data;
  Json db = Json::object();
  double now = kStart;
  std::unique_ptr<LocalServer> server;

 private:
  bool _dev;
  int _req = 0;
  // The fixed seed gives each new harness the same sequence.
  std::mt19937_64 _gen{42};
};

}  // namespace tw::testing
