/*
 * Drives a player character through work, rest, emotes and carrying in small test areas, checking
 * both what shows at once and what waits for the server. Actions go from the player through Net to
 * a scripted backend that records them, and its answers come back while the harness steps, so
 * tests step a few frames before reading the results. Requests to the interface are collected in a
 * recording object. The fixture wires these into the shared services before the world is loaded,
 * and in_area must run before a test uses the area or player pointers.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "characters/emote_bubble.hpp"
#include "characters/layered_character.hpp"
#include "characters/player_character.hpp"
#include "characters/rest_piece.hpp"
#include "core/config.hpp"
#include "engine/scene/sprite.hpp"
#include "multiplayer/partner.hpp"
#include "networking/backend_impl.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

using test::area_doc;

// Answers every game action from a script (else ok) and records it.
struct ActionBackend : BackendImpl {
  // Holds just the action name and payload from the call's arguments. The function name is
  // dropped, so tests compare game actions only.
  struct Call {
    std::string action;
    Json payload;
  };
  std::vector<Call> calls;
  std::deque<Json> answers;
  Task<Json> call_fn(std::string, Json args) override {
    calls.push_back({jstr(args, "p_action"), jget(args, "p_payload")});
    // Scripted answers are used up front to back, one per call. Once the queue is empty each call
    // succeeds, so a test needs to script only refusals and answers with a result.
    Json a = answers.empty() ? Json{{"ok", true}} : answers.front();
    if (!answers.empty()) answers.pop_front();
    co_return a;
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.action);
    return out;
  }
};

// What the actions ask of the interface besides the world fixture's records.
struct ActionsUi : test::StandInUi {
  std::vector<std::string> hints, rest_contexts, moments;
  bool hint(const std::string& key, const std::string&, const std::string&, double, bool) override {
    hints.push_back(key);
    return true;
  }
  void set_rest_context(const std::string& kind) override { rest_contexts.push_back(kind); }
  void couple_moment(const std::string& kind, int64_t gain) override {
    // Kind and gain are joined into one text, so a nap worth 4 is recorded as "nap:4".
    moments.push_back(kind + ":" + std::to_string(gain));
  }
};

// A bed or seat: a footprint at an origin cell; its position is the footprint's bottom centre.
struct TestPiece : Node2D, RestPiece {
  Json record;
  Vec2i footprint{1, 1};
  TestPiece(const std::string& id, Cell origin, Vec2i fp) : Node2D("Bed"), footprint(fp) {
    record = {{"id", id}, {"item", "bed"}, {"x", origin.x}, {"y", origin.y}, {"rot", 0}};
    // With 16-pixel cells, a 2 x 1 piece at (5, 7) gets x = 80 + 16 = 96 and y = 8 * 16 = 128.
    set_position({float(origin.x * 16) + fp.x * 8.0f, float((origin.y + fp.y) * 16)});
  }
  Node2D* rest_node() override { return this; }
  const Json& rest_record() const override { return record; }
  Vec2i rest_footprint() const override { return footprint; }
  // The two sleepers lie 6 pixels to either side of the piece's position, with the local player at
  // side -1, turned by a quarter of a circle.
  Pose sleep_pose(int side) const override { return {position() + Vec2{float(side) * 6.0f, -10.0f}, 1.5708f}; }
  int sleeper_side(bool local) const override { return local ? -1 : 1; }
};

std::vector<std::string> bedroom_rows() {
  // The hedges close a ring around the two cells (5, 3) and (6, 3), exactly the room a 2 x 1 bed
  // takes. The rest of the floor is open.
  return {"############", "#..........#", "#...hhhh...#", "#...h..h...#", "#...hhhh...#",
          "#..........#", "#..........#", "#..........#", "#..........#", "############"};
}

class PlayerActionsTest : public ::testing::Test {
 protected:
  PlayerActionsTest()
      : f({{"bedroom", area_doc("bedroom", bedroom_rows(), {{"spawns", {{"default", {2, 6}}}}})},
           {"farm", area_doc("farm", std::vector<std::string>(12, std::string(16, 'g')),
                             {{"pen", {{"x", 2}, {"y", 2}, {"w", 4}, {"h", 4}}}}, "outdoor")}}) {
    f.services.ui_link = &ui;
    // An energy of 25 gives the tiredness factor 0.8 that the work timings are computed from.
    ui.energy_now = 25.0;
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    auto b = std::make_unique<ActionBackend>();
    // The plain pointer is taken before ownership moves into Net, and stays usable as long as net
    // lives.
    backend = b.get();
    net = std::make_unique<Net>(f.sched, *config, std::move(b), &f.data);
    rt = std::make_unique<Realtime>("A", true, RealtimeHooks{}, nullptr, nullptr);
    partner = std::make_unique<Partner>(f.data, f.world, f.clock, *rt, PartnerHooks{});
    f.services.net = net.get();
    f.services.realtime = rt.get();
    f.services.partner = partner.get();
    f.load_world({}, {}, {});
    // The records hold one member and one animal, "a1", so any other animal id is unknown to the
    // world.
    f.world.apply_full({{"world", {{"id", "w1"}, {"features", Json::object()}}},
                        {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}}})},
                        {"animals", Json::array({{{"id", "a1"}, {"name", "Clover"}, {"species", "chicken"}}})}});
  }
  // The members declared after f, such as net, partner and ui, are destroyed before it. Nodes in
  // f's tree were given services that point to them, so the tree is emptied here while they still
  // exist.
  ~PlayerActionsTest() override {
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }
  // Sets the pointers that the helpers and tests rely on, then steps once so that the new player
  // has been through a frame before anything is measured.
  PlayerCharacter* in_area(const std::string& id, Cell at) {
    a = f.area(id);
    p = f.player_in(a, AreaView::tile_to_world(at));
    f.h.step();
    return p;
  }
  double now() { return f.h.tree().run_time(); }

  // Fx sprites that showed a new first frame in this step (each effect tick starts one).
  int new_effects() {
    // Counts changes, not states: a sprite counts when it is visible on frame 0 now and was not at
    // the previous call. It therefore has to be called after each step, or a sprite staying on
    // frame 0 would hide a restart.
    int n = 0;
    for (const auto& c : a->entities->children()) {
      auto* s = dynamic_cast<Sprite*>(c.get());
      if (!s || s->name().rfind("Fx", 0) != 0) continue;
      const bool starting = s->visible() && s->frame() == 0;
      // A sprite seen for the first time has no entry yet, and the map's lookup then creates one
      // as false, so its first appearance counts.
      if (starting && !was_starting[s]) ++n;
      was_starting[s] = starting;
    }
    return n;
  }

  test::WorldFixture f;
  ActionsUi ui;
  std::unique_ptr<Config> config;
  ActionBackend* backend = nullptr;
  std::unique_ptr<Net> net;
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  AreaView* a = nullptr;
  PlayerCharacter* p = nullptr;
  std::map<Sprite*, bool> was_starting;
};

TEST_F(PlayerActionsTest, ATiredPlayerWorksLongerWithTicksFromATenthOfASecond) {
  in_area("bedroom", {2, 6});
  EXPECT_DOUBLE_EQ(p->tiredness(), 0.8);

  struct Case {
    double seconds;
    std::vector<double> ticks;  // after the call
    double lock;
  };
  // Durations are divided by the factor: 1.0 / 0.8 = 1.25 and 0.3 / 0.8 = 0.375. Ticks start at
  // 0.1 s and come 0.45 s apart, and neither time is stretched.
  const Case cases[] = {
      {1.0, {0.1, 0.55}, 1.25},
      {0.3, {0.1}, 0.375},  // shorter than a tick interval: still one
  };
  for (const Case& c : cases) {
    const double start = now();
    p->work(c.seconds, "water");
    EXPECT_NEAR(p->lock_until() - start, c.lock, 1e-9);
    std::vector<double> seen;
    // One second is watched in steps of 1/240 s. A tick is noticed at the end of its step, hence
    // the tolerance of one step below.
    for (int i = 0; i < 240; ++i) {
      f.h.step(1, 1.0 / 240.0);
      for (int n = new_effects(); n > 0; --n) seen.push_back(now() - start);
    }
    ASSERT_EQ(seen.size(), c.ticks.size()) << c.seconds;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.ticks[i], 1.0 / 240.0 + 1e-9) << c.seconds;
  }

  const double start = now();
  p->play_tool("hoe");
  // The factor applies to tools as well: 0.45 / 0.8 = 0.5625.
  EXPECT_NEAR(p->lock_until() - start, 0.5625, 1e-9);
  EXPECT_EQ(p->animation(), "tool");
}

TEST_F(PlayerActionsTest, GettingUpStandsOnTheNearestFreeCellAndElseAtTheRescuePoint) {
  in_area("bedroom", {2, 6});
  // In the open: the 2 x 1 bed at (5, 7).
  auto* open_bed = a->entities->add(std::make_unique<TestPiece>("bed1", Cell{5, 7}, Vec2i{2, 1}));
  ASSERT_EQ(open_bed->position(), Vec2(96, 128));
  // Standing spots in (5, 8) and (6, 8) are both 8 pixels across and 12 down from the bed's
  // position, so the choice between them must be settled by a steady rule.
  EXPECT_EQ(p->free_spot_near(open_bed), Vec2(88, 140));  // (5, 8) wins the tie with (6, 8)

  // Inside the hedge ring every candidate is solid.
  auto* boxed = a->entities->add(std::make_unique<TestPiece>("bed2", Cell{5, 3}, Vec2i{2, 1}));
  EXPECT_EQ(boxed->position(), Vec2(96, 64));
  // The bed fills the ring's inside and hedges surround it, so the search finds no cell and falls
  // back to the area's rescue point for the bed's position.
  EXPECT_EQ(p->free_spot_near(boxed), a->rescue_point(boxed->position()));

  // Gone: a step down from where the player is.
  const Vec2 here = p->position();
  // A piece can disappear while someone rests on it, so a null piece must still give a place to
  // stand.
  EXPECT_EQ(p->free_spot_near(nullptr), here + Vec2(0, 14));
}

TEST_F(PlayerActionsTest, RestingPlacesThePlayerAndTheServersYesOffersTheRestButton) {
  in_area("bedroom", {2, 6});
  auto* bed = a->entities->add(std::make_unique<TestPiece>("bed1", Cell{5, 7}, Vec2i{2, 1}));
  p->rest("sit", bed);
  // These checks come before any step: the pose is taken at once, without waiting for the server.
  // The rest button depends on the answer, so it is checked after stepping.
  EXPECT_EQ(p->is_resting(), "sit");
  EXPECT_EQ(p->position(), bed->position() + Vec2(0, -4));
  EXPECT_EQ(p->z_index(), 2);
  f.h.step(3);
  EXPECT_EQ(backend->actions(), std::vector<std::string>({"rest"}));
  EXPECT_EQ(backend->calls[0].payload, Json({{"kind", "sit"}}));
  EXPECT_EQ(ui.rest_contexts, std::vector<std::string>({"sit"}));

  // Interact while seated opens the eat panel; movement gets up next to the piece.
  p->interact_nearest();
  EXPECT_EQ(ui.opened, std::vector<std::string>({"eat"}));
  // The joystick value stays in force until it is changed, so a single assignment covers both
  // steps.
  p->joystick_vector = {1, 0};
  f.h.step(2);
  EXPECT_EQ(p->is_resting(), "");
  EXPECT_EQ(p->z_index(), 0);
  EXPECT_EQ(ui.rest_contexts.back(), "");
  // Left pushed, the stick would get the player up again as soon as the next rest is stepped.
  p->joystick_vector = {};

  // A refused rest leaves the button as it was.
  backend->answers.push_back({{"ok", false}, {"error", "busy"}});
  p->rest("sleep", bed);
  f.h.step(3);
  EXPECT_EQ(p->is_resting(), "sleep");
  // The last entry is still the one from getting up, so the refused rest added no "sleep" context,
  // although the player does lie down.
  EXPECT_EQ(ui.rest_contexts.back(), "");
  // The angle comes from the piece's sleep_pose and has to reach both the reported rotation and
  // the drawn character.
  EXPECT_FLOAT_EQ(p->look_rotation(), 1.5708f);
  EXPECT_FLOAT_EQ(p->character->rotation(), 1.5708f);
  EXPECT_EQ(p->bubble->emote(), "sleepy");  // whatever the answer
  p->interact_nearest();  // wakes up
  EXPECT_EQ(p->is_resting(), "");
  EXPECT_FLOAT_EQ(p->look_rotation(), 0.0f);
  EXPECT_FLOAT_EQ(p->character->rotation(), 0.0f);
}

TEST_F(PlayerActionsTest, AnEmoteShowsInTheOwnBubbleAndAWaveHoldsThePlayerForASecond) {
  in_area("bedroom", {2, 6});
  // "happy" comes first because it must leave the player idle, whereas "wave" changes the
  // animation and locks it.
  for (const char* name : {"happy", "wave"}) {
    const double start = now();
    p->emote(name);
    EXPECT_EQ(p->bubble->emote(), name);
    EXPECT_EQ(p->bubble->position(), Vec2(0, -34));
    const bool wave = std::string(name) == "wave";
    EXPECT_EQ(p->animation(), wave ? "wave" : "idle") << name;
    if (wave) EXPECT_NEAR(p->lock_until() - start, 1.0, 1e-9);
  }
  int bubbles = 0;
  // Each child that is a bubble adds one. Two emotes must leave a single bubble, so the second
  // reuses the first one's node.
  for (const auto& c : p->children()) bubbles += dynamic_cast<EmoteBubble*>(c.get()) != nullptr;
  EXPECT_EQ(bubbles, 1);
}

TEST_F(PlayerActionsTest, OnlyTheSecondSleeperInTheSameBedAsksForTheNap) {
  in_area("bedroom", {2, 6});
  auto* bed = a->entities->add(std::make_unique<TestPiece>("bed1", Cell{5, 7}, Vec2i{2, 1}));
  // The partner's fields are set directly, so the cases do not depend on any realtime message
  // arriving.
  partner->online = true;
  struct Case {
    const char* partner_rest;
    const char* partner_object;
    bool nap;
  };
  const Case cases[] = {
      {"", "", false},             // the first to lie down
      {"sleep", "bed2", false},    // the partner sleeps elsewhere
      {"sit", "bed1", false},
      {"sleep", "bed1", true},     // the second one
  };
  for (const Case& c : cases) {
    backend->calls.clear();
    ui.moments.clear();
    partner->rest_kind = c.partner_rest;
    partner->rest_object = c.partner_object;
    // Assigning replaces the whole queue, so the second answer, unused in rows without a nap,
    // cannot be taken by the next row's rest call.
    backend->answers = {Json{{"ok", true}}, Json{{"ok", true}, {"result", {{"synergy", 4}}}}};
    p->rest("sleep", bed);
    // Enough frames for the rest answer to arrive and for the nap request that follows it to be
    // answered too.
    f.h.step(4);
    std::vector<std::string> want = {"rest"};
    if (c.nap) want.push_back("couple_action");
    EXPECT_EQ(backend->actions(), want) << c.partner_rest << " " << c.partner_object;
    if (c.nap) {
      EXPECT_EQ(backend->calls[1].payload, Json({{"kind", "nap"}}));
      // The gain shown to the couple is the "synergy" value from the server's result.
      EXPECT_EQ(ui.moments, std::vector<std::string>({"nap:4"}));
    }
    // Gets the player up, so that each row begins standing and lies down anew.
    p->interact_nearest();
  }
}

TEST_F(PlayerActionsTest, APutDownGoesToTheFacedCellAndARefusalKeepsTheAnimalInTheArms) {
  in_area("farm", {9, 6});
  p->carry_animal("a1");
  EXPECT_EQ(p->carrying_animal, "a1");
  ASSERT_NE(p->held_icon(), nullptr);
  EXPECT_TRUE(p->held_icon()->visible());
  EXPECT_EQ(ui.hints, std::vector<std::string>({"carrying"}));
  p->carry_animal("nobody");
  // An id that the world does not know leaves the animal already carried in place.
  EXPECT_EQ(p->carrying_animal, "a1");

  struct Case {
    const char* facing;
    Cell cell;
  };
  // From (9, 6) each facing moves the target by one cell, with y growing downwards, so "up" is (9,
  // 5).
  const Case cases[] = {{"left", {8, 6}}, {"up", {9, 5}}, {"right", {10, 6}}, {"down", {9, 7}}};
  for (const Case& c : cases) {
    backend->calls.clear();
    // Every put-down here is refused, so the animal is still in the arms for the next facing.
    backend->answers.push_back({{"ok", false}, {"error", "blocked"}});
    p->facing = c.facing;
    p->interact_nearest();
    f.h.step(3);
    ASSERT_EQ(backend->calls.size(), 1u) << c.facing;
    EXPECT_EQ(backend->calls[0].action, "place_animal");
    EXPECT_EQ(backend->calls[0].payload, Json({{"animal", "a1"}, {"x", c.cell.x}, {"y", c.cell.y}})) << c.facing;
    EXPECT_EQ(p->carrying_animal, "a1");
  }

  p->facing = "left";
  // The scripted refusals are used up by now, so the backend gives its plain ok, and only then are
  // the arms emptied and the hint shown.
  p->interact_nearest();
  f.h.step(3);
  EXPECT_EQ(p->carrying_animal, "");
  EXPECT_FALSE(p->held_icon()->visible());
  EXPECT_EQ(ui.hints.back(), "put_down");
}

}  // namespace
}  // namespace tw
