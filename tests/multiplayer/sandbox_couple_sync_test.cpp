// Two sandbox instances of one couple, each with its own sandbox host, gateway, world mirror,
// relay and partner sync, play a few hundred random game actions in turns over one sandbox
// file. After every action each mirror -- fed only by its own answers, the relay's patches
// and the full states it asks for -- must equal the world the server holds. The server clock
// is frozen (the developer tool's time skips move the world instead), so every evaluation in
// a patch is made at the same time as the truth it is compared with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/scheduler.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "networking/relay_socket.hpp"
#include "networking/sandbox_fixture.hpp"
#include "support/couple_sandbox.hpp"
#include "support/relay_ports.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

constexpr double kServerTime = 1767261600.0;  // frozen: 2026-01-01 10:00 UTC
constexpr int kActions = 300;

using test::finish;
using test::sandbox_docs;
using test::Player;

class SandboxCoupleSync : public ::testing::Test {
 protected:
  SandboxCoupleSync() {
    quiet = log::set_sink([](log::Level, const std::string&) {});
    data.load_documents(sandbox_docs());
    log::set_sink([](log::Level level, const std::string& msg) {
      if (level != log::Level::Info) std::cout << "[log] " << msg << "\n";
    });
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    server.clock = [] { return kServerTime; };
    server.random = [this] { return server_rng(); };
    server.dev_build = build_is_dev();
    const int base = testing::free_relay_base();
    a = std::make_unique<Player>(data, *config, sched, run, dir.path, "A", "Ann", base, server);
    b = std::make_unique<Player>(data, *config, sched, run, dir.path, "B", "Bo", base, server);
  }
  ~SandboxCoupleSync() override { log::set_sink(quiet); }

  // A few frames of both main loops: relays read, resyncs answered as Router would.
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) test::both_frame(*a, *b, sched, run);
    for (int round = 0; round < 3; ++round)
      for (Player* p : {a.get(), b.get()})
        if (p->wants_full_state) resync(*p);
  }

  // A full fetch runs the world's pending time-driven changes and stores them without a new
  // version or a notice, so the other mirror may lag in what it changed until that section
  // next reaches it (in a patch, or its own full fetch).
  void resync(Player& p) {
    const Json before = truth();
    p.answer_resync();
    p.lagging.clear();
    const Json after = truth();
    Player& other = &p == a.get() ? *b : *a;
    for (const auto& [key, value] : after.items())
      if (key != "server_time" && !Json::diff(jget(before, key), value).empty()) {
        other.lagging.insert(key);
        std::cout << "[" << p.profile << "] full fetch stored a change to '" << key << "' without a version; ["
                  << other.profile << "] hears of it later\n";
      }
  }

  // The world as the server holds it, built as a full state without running anything.
  Json truth() {
    LocalBackend& host = *a->backend;
    host.load_db();
    host.server().begin_request();
    Json* stored = host.server().stored_world_of(a->user);
    if (!stored) return Json();
    Json state;
    if (!parse_json(host.server().world_state(*stored).dump(), state)) return Json();
    LocalBackend::fix_ints(state);
    return state;
  }

  // The world section as a client reads it. Its "stats" are the server's own counters and day
  // markers, sent whole only when an action marks the world section, so the mirror's copy may
  // be older; the client reads only the overrides from them (the fox report and the daily
  // bonus come in sections of their own).
  static Json client_view(const Json& world) {
    Json w = world;
    if (w.is_object() && w.contains("stats")) {
      Json kept = Json::object();
      for (const char* key : {"season_override", "weather_override"})
        if (jhas(w["stats"], key)) kept[key] = w["stats"][key];
      w["stats"] = std::move(kept);
    }
    return w;
  }

  // Sections where the mirror differs from a fresh full state.
  // A full state applied to a mirror of its own, so both sides are read the same way.
  std::unique_ptr<World> as_mirror(const Json& state) {
    auto w = std::make_unique<World>(data, truth_clock);
    w->apply_full(state);
    return w;
  }

  std::vector<std::string> differences(Player& p, const World& fresh, std::string* detail) {
    const World& m = p.world;
    std::vector<std::string> out;
    auto check = [&](const char* name, const Json& want, const Json& got) {
      Json d = Json::diff(want, got);
      if (d.empty()) {
        p.lagging.erase(name);
        return;
      }
      if (p.lagging.count(name)) {
        ++excused;
        return;
      }
      out.push_back(name);
      if (detail->size() < 3000) *detail += std::string(name) + ": " + d.dump().substr(0, 1500) + "\n";
    };
    check("world", client_view(fresh.world()), client_view(m.world()));
    check("members", fresh.members(), m.members());
    check("rooms", fresh.rooms(), m.rooms());
    check("inventory", fresh.inventory(), m.inventory());
    check("farm", fresh.farm(), m.farm());
    check("animals", fresh.animals(), m.animals());
    check("fox_recent", fresh.fox_recent(), m.fox_recent());
    check("fox_last", fresh.fox_last(), m.fox_last());
    check("cooking_jobs", fresh.cooking_jobs(), m.cooking_jobs());
    check("quests", fresh.quests(), m.quests());
    check("daily_bonus_claimed", fresh.daily_bonus_claimed(), m.daily_bonus_claimed());
    check("life_book", fresh.life_book(), m.life_book());
    check("projects", fresh.projects(), m.projects());
    check("memories", fresh.memories(), m.memories());
    check("invite", fresh.invite(), m.invite());
    check("upkeep", fresh.upkeep(), m.upkeep());
    check("storage", fresh.storage(), m.storage());
    check("damage", fresh.damage(), m.damage());
    check("version", fresh.version(), m.version());
    // A full state carries the latest events only; the mirror keeps up to 60.
    const Json& want = fresh.feed();
    const Json& got = m.feed();
    Json tail = Json::array();
    if (got.size() >= want.size())
      for (size_t i = got.size() - want.size(); i < got.size(); ++i) tail.push_back(got[i]);
    check("feed", want, tail);
    return out;
  }

  // ---- the random player ----

  std::vector<std::string> held(const Player& p) const {
    std::vector<std::string> out;
    for (const auto& [id, q] : p.world.inventory().items())
      if (to_int(q) > 0) out.push_back(id);
    return out;
  }
  template <class T>
  const T& one_of(const std::vector<T>& v) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
  }
  int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // An action a player might try, aimed at what that player's mirror shows.
  std::pair<std::string, Json> choose(Player& p) {
    static const std::vector<std::pair<const char*, int>> weights = {
        {"note", 6},      {"till", 10},           {"plant", 10},        {"water", 8},          {"fetch_water", 3},
        {"harvest", 6},   {"buy", 8},             {"sell", 5},          {"store", 3},          {"retrieve", 3},
        {"couple_request", 4}, {"couple_action", 5}, {"contribute", 4}, {"claim_daily_bonus", 1},
        {"feed_animal", 3}, {"pet_animal", 3},    {"collect_product", 2}, {"clean", 3},        {"place", 3},
        {"debug", 8},     {"bogus", 1}};
    int total = 0;
    for (const auto& w : weights) total += w.second;
    int roll = num(0, total - 1);
    std::string action;
    for (const auto& w : weights) {
      if (roll < w.second) {
        action = w.first;
        break;
      }
      roll -= w.second;
    }
    if (!asked_by.empty() && asked_by != p.user && num(0, 2) > 0) {
      action = "couple_action";
      asked_by.clear();
      return {action, Json{{"kind", asked_kind}}};
    }
    const Json& farm = p.world.farm();
    std::vector<int64_t> crop_plots, free_tilled;
    for (const Json& c : jarr(farm, "crops")) crop_plots.push_back(jint(c, "plot"));
    for (const Json& t : jarr(farm, "tilled"))
      if (std::find(crop_plots.begin(), crop_plots.end(), to_int(t)) == crop_plots.end()) free_tilled.push_back(to_int(t));
    std::vector<std::string> animals;
    for (const Json& an : p.world.animals()) animals.push_back(jstr(an, "id"));
    const std::vector<std::string> items = held(p);

    Json pl = Json::object();
    if (action == "note") {
      pl["text"] = num(0, 9) == 0 ? std::string("   ") : p.name + " says hello #" + std::to_string(num(1, 999));
    } else if (action == "till") {
      pl["x"] = num(4, 18);
      pl["y"] = num(11, 19);
    } else if (action == "plant") {
      std::vector<std::string> crops;
      for (const auto& [id, def] : data.crops)
        if (p.world.qty(def.seed_item) > 0) crops.push_back(id);
      pl["plot"] = free_tilled.empty() || num(0, 9) == 0 ? int64_t{1305} : one_of(free_tilled);
      pl["crop"] = crops.empty() ? std::string("turnip") : one_of(crops);
    } else if (action == "water" || action == "harvest") {
      // Mostly the crops that want it, as a player would pick them.
      std::vector<int64_t> wanted;
      for (const Json& c : jarr(farm, "crops"))
        if (jstr(c, "status") == (action == "water" ? "thirsty" : "ready")) wanted.push_back(jint(c, "plot"));
      if (!wanted.empty() && num(0, 3) > 0)
        pl["plot"] = one_of(wanted);
      else
        pl["plot"] = crop_plots.empty() ? int64_t{1010} : one_of(crop_plots);
    } else if (action == "buy") {
      static const std::vector<std::string> offers = {"ss_turnip", "ss_radish", "ss_wheat",   "gs_wood",
                                                      "gs_stone",  "gs_chicken_feed", "fs_wooden_chair",
                                                      "gs_chicken", "no_such_offer"};
      pl["offer"] = one_of(offers);
      if (num(0, 3) == 0) pl["qty"] = num(1, 3);
    } else if (action == "sell" || action == "store" || action == "retrieve") {
      std::vector<std::string> pool = items;
      if (action == "retrieve") {
        pool.clear();
        for (const auto& [id, q] : p.world.storage().items())
          if (to_int(q) > 0) pool.push_back(id);
      }
      pl["item"] = pool.empty() ? std::string("turnip") : one_of(pool);
      pl["qty"] = num(1, 2);
    } else if (action == "couple_request" || action == "couple_action") {
      static const std::vector<std::string> kinds = {"kiss", "hold_hands", "nap", "eat_together"};
      pl["kind"] = action == "couple_request" ? one_of(std::vector<std::string>{"kiss", "hold_hands"}) : one_of(kinds);
    } else if (action == "contribute") {
      pl["project"] = one_of(std::vector<std::string>{"fence", "workshop", "pond"});
      pl["resource"] = one_of(std::vector<std::string>{"coins", "wood", "stone"});
      pl["qty"] = num(1, 30);
    } else if (action == "feed_animal" || action == "pet_animal" || action == "collect_product") {
      pl["animal"] = animals.empty() ? std::string("nobody") : one_of(animals);
    } else if (action == "clean") {
      std::vector<std::pair<std::string, std::string>> spots;
      for (const auto& [room, r] : p.world.rooms().items())
        for (const Json& s : jarr(r, "spots")) spots.emplace_back(room, jstr(s, "id"));
      if (spots.empty()) spots.emplace_back("bedroom", "sp_none");
      const auto& pick = one_of(spots);
      pl["room"] = pick.first;
      pl["spot"] = pick.second;
    } else if (action == "place") {
      pl["room"] = "bedroom";
      pl["item"] = "wooden_chair";
      pl["x"] = num(1, 12);
      pl["y"] = num(1, 10);
    } else if (action == "debug") {
      switch (num(0, 7)) {
        case 0: pl = {{"op", "advance_time"}, {"seconds", num(300, 7200)}}; break;
        case 1: pl = {{"op", "add_coins"}, {"amount", num(50, 500)}}; break;
        case 2: pl = {{"op", "spawn_crop"}, {"x", num(4, 18)}, {"y", num(11, 19)}, {"crop", "radish"}}; break;
        case 3: pl = {{"op", "spawn_animal"}, {"species", "chicken"}}; break;
        case 4: pl = {{"op", "give_item"}, {"item", one_of(std::vector<std::string>{"wood", "stone", "seed_radish"})},
                      {"qty", num(1, 10)}};
          break;
        case 5: pl = {{"op", "spawn_spots"}}; break;
        case 6: pl = {{"op", "add_feature"}, {"feature", "second_floor"}}; break;
        default: pl = {{"op", "fill_water"}}; break;
      }
    }
    return {action, pl};
  }

  log::Sink quiet;
  GameData data;
  testing::TempDir dir;
  std::unique_ptr<Config> config;
  Scheduler sched;
  double run = 1.0;
  std::mt19937_64 server_rng{7};
  std::mt19937 rng{20260101};
  ServerOptions server;
  std::unique_ptr<Player> a, b;
  Clock truth_clock{data};
  // A couple moment one player asked for, which the other may answer.
  std::string asked_by, asked_kind;
  int excused = 0;  // comparisons of a section still lagging behind a silent change
};

TEST_F(SandboxCoupleSync, RandomPlayKeepsBothMirrorsEqualToTheServer) {
  std::cout << "[setup] Ann plays profile A, Bo profile B; one sandbox file, relay on loopback\n";
  Player& ann = *a;
  Player& bo = *b;
  ASSERT_TRUE(jbool(ann.await(ann.net->save_character("Ann", Json::object())), "ok"));
  ASSERT_TRUE(jbool(bo.await(bo.net->save_character("Bo", Json::object())), "ok"));
  Json created = ann.await(ann.net->create_world("Our Place"));
  ASSERT_TRUE(jbool(created, "ok")) << created.dump().substr(0, 500);
  ann.world.apply_full(jget(created, "state"));
  const std::string world_id = jstr(ann.world.world(), "id");
  ann.rt->connect_world(world_id);
  ann.partner->set_my_room("farm");
  std::cout << "[A] created world " << world_id << ", waiting for a partner\n";

  Json joined = bo.await(bo.net->join_world(jstr(jobj(created, "invite"), "code")));
  ASSERT_TRUE(jbool(joined, "ok")) << joined.dump().substr(0, 500);
  bo.world.apply_full(jget(joined, "state"));
  bo.rt->connect_world(world_id);
  bo.partner->set_my_room("farm");
  std::cout << "[B] joined with the invite code and connected to the relay\n";

  // Presence travels both ways; A learns of its new member by asking for a full state.
  for (int i = 0; i < 30 && !(ann.partner->online && bo.partner->online && ann.world.members().size() == 2); ++i)
    frames();
  ASSERT_TRUE(ann.partner->online);
  ASSERT_TRUE(bo.partner->online);
  EXPECT_EQ(ann.world.members().size(), 2u);
  EXPECT_TRUE(ann.partner->partner_here());
  EXPECT_TRUE(bo.partner->partner_here());
  // A's mirror did not know Bo yet when the presence came.
  EXPECT_EQ(ann.toasts.front(), "Your partner is online");
  EXPECT_EQ(bo.toasts.front(), "Ann is online");
  std::cout << "[A] sees Bo online in room '" << ann.partner->room << "' after " << ann.full_states
            << " full state(s)\n[B] sees Ann online in room '" << bo.partner->room << "'\n";

  // Live position: Ann walks a few steps; Bo's avatar buffer fills and renders in the past.
  for (int i = 0; i < 30; ++i) {
    run += 1.0 / 60;
    ann.partner->report_position({100.0 + i * 2.0, 80.0}, "right", "walk");
    a->rt->update(1.0 / 60);
    b->rt->update(1.0 / 60);
  }
  ASSERT_FALSE(bo.partner->buffer.snapshots().empty());
  auto seen = bo.partner->buffer.sample();
  ASSERT_TRUE(seen.has_value());
  std::cout << "[B] Ann's avatar: " << bo.partner->buffer.snapshots().size() << " snapshot(s), drawn at x="
            << seen->pos.x << " (" << seen->anim << ")\n";
  EXPECT_EQ(seen->anim, "walk");
  // Moments that never touch the world state travel the relay too.
  std::vector<std::string> heard;
  bo.partner->said.connect([&](const std::string& t, bool) { heard.push_back("say:" + t); });
  bo.partner->emote_received.connect([&](const std::string& e) { heard.push_back("emote:" + e); });
  bo.partner->coop_ping.connect([&](const std::string& k, const Json&) { heard.push_back("coop:" + k); });
  bo.partner->carry_received.connect([&](const std::string& i) { heard.push_back("carry:" + i); });
  ann.partner->send_say("see you at the farm\n", true);
  ann.partner->send_emote("wave");
  ann.partner->send_coop("water", Json{{"plot", 1010}});
  ann.rt->send("carry", Json{{"i", "wood"}});
  ann.rt->send("rest", Json{{"k", "sit"}, {"o", "o_bench"}});
  frames();
  EXPECT_EQ(heard, (std::vector<std::string>{"say:see you at the farm", "emote:wave", "coop:water", "carry:wood"}));
  EXPECT_EQ(bo.partner->rest_kind, "sit");
  for (const std::string& h : heard) std::cout << "[B] heard from Ann: " << h << "\n";

  // The two start level: the first full states are the truth.
  frames();
  std::string detail;
  ASSERT_TRUE(differences(ann, *as_mirror(truth()), &detail).empty()) << detail;
  ASSERT_TRUE(differences(bo, *as_mirror(truth()), &detail).empty()) << detail;

  std::map<std::string, std::pair<int, int>> tally;  // action -> (accepted, refused)
  int desyncs = 0, shown = 0;
  size_t largest_patch = 0;
  for (int n = 1; n <= kActions; ++n) {
    Player& actor = num(0, 3) == 0 ? (n % 2 ? bo : ann) : (n % 2 ? ann : bo);
    Player& other = &actor == &ann ? bo : ann;
    if (n % 75 == 0) {
      // A new look is no game action: the host sends "resync" and the partner fetches; the
      // editor itself fetches the full state afterwards, as the character screen does.
      const int fetched = other.full_states;
      const std::string renamed = actor.name + std::to_string(n);
      ASSERT_TRUE(jbool(actor.await(actor.net->save_character(renamed, Json::object())), "ok"));
      frames();
      resync(actor);
      EXPECT_EQ(other.full_states, fetched + 1);
      EXPECT_EQ(other.world.partner_name(), renamed);
      std::cout << "[" << actor.profile << "] renamed to " << renamed << "; [" << other.profile
                << "] got the resync notice and fetched a full state\n";
    }
    auto [action, payload] = choose(actor);
    const int heard_before = other.patches_heard;
    Json answer = actor.act(action, payload);
    const bool ok = jbool(answer, "ok");
    (ok ? tally[action].first : tally[action].second)++;
    if (ok) largest_patch = std::max(largest_patch, jget(answer, "patch").dump().size());
    frames();
    if (ok) {
      EXPECT_EQ(other.patches_heard, heard_before + 1) << "the partner did not hear " << action;
    }
    if (ok && action == "couple_request") {
      asked_by = actor.user;
      asked_kind = jstr(payload, "kind");
    }
    if ((ok && ++shown <= 6) || n % 50 == 0) {
      std::string sections;
      for (const auto& [key, v] : jobj(answer, "patch").items()) {
        (void)v;
        if (key != "server_time") sections += (sections.empty() ? "" : ", ") + key;
      }
      std::cout << "[" << actor.profile << "] #" << n << " " << action << " " << payload.dump() << " -> "
                << (ok ? "ok, version " + std::to_string(jint(answer, "version")) + ", patch of " + sections
                       : jstr(answer, "error"))
                << "; [" << other.profile << "] mirror now at version " << other.world.version() << "\n";
    }

    const std::unique_ptr<World> server_world = as_mirror(truth());
    for (Player* p : {&ann, &bo}) {
      std::string why;
      const std::vector<std::string> off = differences(*p, *server_world, &why);
      if (off.empty()) continue;
      ++desyncs;
      ADD_FAILURE() << "after #" << n << " " << action << " by " << actor.profile << " " << payload.dump()
                    << ", mirror " << p->profile << " differs in:\n"
                    << why;
      // Put it right, so one fault is reported once.
      resync(*p);
    }
    if (desyncs > 5) break;
  }

  std::ostringstream summary;
  int accepted = 0, refused = 0;
  for (const auto& [name, counts] : tally) {
    summary << " " << name << " " << counts.first << "/" << counts.first + counts.second;
    accepted += counts.first;
    refused += counts.second;
  }
  std::cout << "[summary] accepted/tried:" << summary.str() << "\n[summary] " << accepted << " accepted, "
            << refused << " refused; A heard " << ann.patches_heard << " patches and took " << ann.full_states
            << " full states, B heard " << bo.patches_heard << " and took " << bo.full_states
            << "; largest patch " << largest_patch << " bytes; lagging comparisons " << excused
            << "; desyncs " << desyncs << "\n";
  for (Player* p : {&ann, &bo})
    for (const std::string& key : p->lagging)
      std::cout << "[" << p->profile << "] still waiting for a patch carrying '" << key << "'\n";
  EXPECT_EQ(desyncs, 0);
  EXPECT_GT(accepted, kActions / 5);
  EXPECT_GT(refused, 10);
}

// Patches missed while away from the channel are found by the next one's version gap.
TEST_F(SandboxCoupleSync, PatchesMissedDuringADropAreRecoveredByTheNextOne) {
  Player& ann = *a;
  Player& bo = *b;
  ASSERT_TRUE(jbool(ann.await(ann.net->save_character("Ann", Json::object())), "ok"));
  ASSERT_TRUE(jbool(bo.await(bo.net->save_character("Bo", Json::object())), "ok"));
  Json created = ann.await(ann.net->create_world("Our Place"));
  ann.world.apply_full(jget(created, "state"));
  ann.rt->connect_world(jstr(ann.world.world(), "id"));
  Json joined = bo.await(bo.net->join_world(jstr(jobj(created, "invite"), "code")));
  bo.world.apply_full(jget(joined, "state"));
  bo.rt->connect_world(jstr(bo.world.world(), "id"));
  for (int i = 0; i < 30 && !(ann.partner->online && bo.partner->online); ++i) frames();
  ASSERT_TRUE(ann.partner->online && bo.partner->online);
  // Level ground for the comparison below.
  resync(bo);

  bo.rt->simulate_drop(0.5);
  frames();
  EXPECT_FALSE(ann.partner->online);
  std::cout << "[B] dropped off the channel for 0.5 s; [A] toast: " << ann.toasts.back() << "\n";
  for (const char* text : {"one", "two"}) ASSERT_TRUE(jbool(ann.act("note", Json{{"text", text}}), "ok"));
  frames(40);
  EXPECT_EQ(bo.rt->status(), "joined");
  EXPECT_TRUE(ann.partner->online);
  EXPECT_EQ(bo.world.version() + 2, ann.world.version());
  std::cout << "[B] back on the channel at version " << bo.world.version() << ", two behind [A]\n";

  const int fetched = bo.full_states;
  ASSERT_TRUE(jbool(ann.act("note", Json{{"text", "three"}}), "ok"));
  frames();
  EXPECT_EQ(bo.full_states, fetched + 1);
  EXPECT_EQ(bo.world.version(), ann.world.version());
  std::string why;
  EXPECT_TRUE(differences(bo, *as_mirror(truth()), &why).empty()) << why;
  int notes = 0;
  for (const Json& e : bo.world.feed()) notes += jstr(e, "kind") == "note";
  EXPECT_EQ(notes, 3);
  std::cout << "[B] the next patch showed the gap; one full state later B is at version " << bo.world.version()
            << " with all three notes\n";
}

}  // namespace
}  // namespace tw
