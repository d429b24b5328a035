// Two game instances of one couple on one sandbox file with the real relay, each drawing the
// bedroom in its own scene: a piece one places appears in the other's room from the patch,
// and both asleep in one bed lie on the same sides on both screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "characters/player_character.hpp"
#include "characters/layered_character.hpp"
#include "characters/remote_player.hpp"
#include "core/log.hpp"
#include "engine/harness.hpp"
#include "house/furniture_node.hpp"
#include "house/room_objects.hpp"
#include "support/relay_ports.hpp"
#include "support/couple_sandbox.hpp"
#include "support/temp_dir.hpp"
#include "support/world_fixture.hpp"
#include "world/input_setup.hpp"
#include "world/tile_factory.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

using test::Player;

// One player's screen: a headless scene with the world root over that player's mirror.
struct Screen {
  // Declared first and so destroyed last: the harness must outlive the tiles, the interface and
  // the services that its nodes were built from.
  Harness h;
  std::unique_ptr<TileFactory> tiles;
  test::StandInUi ui;
  GameServices services;
  WorldRoot* root = nullptr;

  // The services only borrow: the clock, world, net, realtime and partner belong to the Player, so
  // the Player must outlive its Screen. They are all filled in before the world root is made from
  // them, and one step then lets the scene set itself up.
  Screen(Player& p, const GameData& data, Scheduler& sched) {
    tiles = std::make_unique<TileFactory>(test::basic_manifest(), gfx::Texture{});
    InputSetup::ensure(h.engine().input().map());
    services.engine = &h.engine();
    services.scheduler = &sched;
    services.data = &data;
    services.clock = &p.clock;
    services.world = &p.world;
    services.net = p.net.get();
    services.realtime = p.rt.get();
    services.partner = p.partner.get();
    services.tiles = tiles.get();
    services.ui_link = &ui;
    root = h.root()->make_child<WorldRoot>(services);
    h.step();
  }
  // Empties the scene by hand while everything the services point to still exists. Left to the
  // members' own destruction, h would go last and take the world root down after tiles and ui.
  ~Screen() {
    Node* r = h.root();
    while (!r->children().empty()) r->remove_child(r->children().back().get());
  }
  AreaView* area() const { return root->area(); }
  // Returns the first live node of that type, or null. A ref in the table can be empty, hence the
  // check of n before its type is read.
  FurnitureNode* first_of(const std::string& type) const {
    for (const auto& [id, ref] : area()->room_objects->nodes)
      if (FurnitureNode* n = ref.get(); n && n->type() == type) return n;
    return nullptr;
  }
};

// Two players share one scheduler, one run clock, one folder and one relay base, which is what
// makes them a couple. The screens are opened later, by couple_up.
class HouseCouple : public ::testing::Test {
 protected:
  HouseCouple() {
    // The silent sink goes in before any document is loaded, and the one it replaces is kept for
    // the destructor.
    quiet = log::set_sink([](log::Level, const std::string&) {});
    std::map<std::string, Json> docs = test::sandbox_docs();
    std::string text;
    Json art;
    // The real picture table replaces the sandbox's entry only if it can be read and parsed;
    // otherwise the sandbox documents are used as they are.
    if (read_text_file(std::string(TANSY_SOURCE_DIR) + "/assets/furniture/furniture.json", text) && parse_json(text, art))
      docs["assets/furniture/furniture.json"] = art;
    data.load_documents(docs);
    ConfigInput in;
    // Every lookup comes back empty, so the environment of the machine running the test cannot
    // change the config.
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    server.dev_build = true;
    const int base = testing::free_relay_base();
    a = std::make_unique<Player>(data, *config, sched, run, dir.path, "A", "Ann", base, server);
    b = std::make_unique<Player>(data, *config, sched, run, dir.path, "B", "Bo", base, server);
  }
  // The screens go first because they point into both players, and while the log is still silent.
  // The players themselves are destroyed after this body, as ordinary members.
  ~HouseCouple() override {
    sa.reset();
    sb.reset();
    log::set_sink(quiet);
  }

  // Ann makes the world, Bo joins it, both come online, and each opens the game on its screen.
  void couple_up() {
    // The order is fixed: Bo can only join with the invite code from Ann's answer, and each
    // applies the full state first, because the world id given to the realtime connection is read
    // from that state.
    Player& ann = *a;
    Player& bo = *b;
    ASSERT_TRUE(jbool(ann.await(ann.net->save_character("Ann", Json::object())), "ok"));
    ASSERT_TRUE(jbool(bo.await(bo.net->save_character("Bo", Json::object())), "ok"));
    Json created = ann.await(ann.net->create_world("Our Place"));
    ASSERT_TRUE(jbool(created, "ok"));
    ann.world.apply_full(jget(created, "state"));
    ann.rt->connect_world(jstr(ann.world.world(), "id"));
    Json joined = bo.await(bo.net->join_world(jstr(jobj(created, "invite"), "code")));
    ASSERT_TRUE(jbool(joined, "ok"));
    bo.world.apply_full(jget(joined, "state"));
    bo.rt->connect_world(jstr(bo.world.world(), "id"));
    // At most 30 rounds of two frames, so 60 in all. The loop ends early once each sees the other
    // online and Ann's mirror lists both members.
    for (int i = 0; i < 30 && !(ann.partner->online && bo.partner->online && ann.world.members().size() == 2); ++i)
      frames();
    ASSERT_TRUE(ann.partner->online && bo.partner->online);
    // Opened only now, so both scenes start with a partner who is already online. Until here
    // frames() skipped the screens, as they were null.
    sa = std::make_unique<Screen>(ann, data, sched);
    sb = std::make_unique<Screen>(bo, data, sched);
    frames(5);
    ASSERT_EQ(sa->area()->key, "bedroom");
    ASSERT_EQ(sb->area()->key, "bedroom");
  }

  // Frames of both programs: relays, answers, resyncs as the router makes them, and scenes.
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) {
      test::both_frame(*a, *b, sched, run);
      // Resyncs are answered after the relay traffic and before the scenes step, so a screen draws
      // what its player took in during the same frame.
      for (Player* p : {a.get(), b.get()})
        if (p->wants_full_state) p->answer_resync();
      if (sa) sa->h.step();
      if (sb) sb->h.step();
    }
  }

  // Holds the sink that was there before, not the silent one.
  log::Sink quiet;
  GameData data;
  testing::TempDir dir;
  std::unique_ptr<Config> config;
  Scheduler sched;
  double run = 1.0;
  ServerOptions server;
  // Declared after the data, config, scheduler and options they are built with, and before the
  // screens that borrow from them, so destruction runs screens, players, then the rest.
  std::unique_ptr<Player> a, b;
  std::unique_ptr<Screen> sa, sb;
};

TEST_F(HouseCouple, ATablePlacedByOneShowsInThePartnersRoomFromThePatch) {
  couple_up();
  // No table at the start, so one found later must have come from Ann's action.
  ASSERT_EQ(sb->first_of("dining_table"), nullptr);
  ASSERT_TRUE(jbool(a->act("debug", {{"op", "give_item"}, {"item", "dining_table"}, {"qty", 1}}), "ok"));
  const Json placed = a->act("place", {{"room", "bedroom"}, {"item", "dining_table"}, {"x", 7}, {"y", 5}, {"rot", 0}});
  ASSERT_TRUE(jbool(placed, "ok")) << placed.dump();
  // Read after the action and before the frames, so the rise checked below happens while the
  // frames run.
  const int heard = b->patches_heard;
  frames(10);
  EXPECT_GT(b->patches_heard, heard) << "Bo learnt of it from the relay's patch";
  FurnitureNode* mine = sa->first_of("dining_table");
  FurnitureNode* theirs = sb->first_of("dining_table");
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(theirs->id(), mine->id());
  EXPECT_EQ(theirs->position(), mine->position());
  EXPECT_EQ(theirs->parent(), sb->area()->entities);
  // The table's own cell 7,5 and the one diagonally below it, 8,6, both block, so the whole
  // footprint counts and not just the corner it was placed at.
  for (Cell c : {Cell{7, 5}, Cell{8, 6}}) EXPECT_TRUE(sb->area()->room_objects->blocks(c)) << c.x << "," << c.y;
  EXPECT_FALSE(sb->area()->reachable().contains({7, 5}));
}

TEST_F(HouseCouple, BothAsleepInOneBedLieOnTheSameSidesOnBothScreens) {
  couple_up();
  // The bed turned a quarter first, so the sleepers turn with it.
  FurnitureNode* old_bed = sa->first_of("bed_double");
  ASSERT_NE(old_bed, nullptr);
  const Json moved = a->act("move", {{"room", "bedroom"}, {"object", old_bed->id()}, {"x", 7}, {"y", 5}, {"rot", 1}});
  ASSERT_TRUE(jbool(moved, "ok")) << moved.dump();
  frames(10);
  // Looked up again on both screens, since the move can replace the node; old_bed is not used
  // after the frames.
  FurnitureNode* bed_a = sa->first_of("bed_double");
  FurnitureNode* bed_b = sb->first_of("bed_double");
  ASSERT_TRUE(bed_a && bed_b);
  ASSERT_EQ(bed_a->id(), bed_b->id());
  ASSERT_EQ(bed_b->rot(), 1) << "Bo's room rebuilt the bed from the patch";
  // Each screen gets its own bed node; the two nodes share only the id, and that id is what
  // crosses the relay.
  sa->root->player()->rest("sleep", bed_a);
  sb->root->player()->rest("sleep", bed_b);
  frames(60);
  ASSERT_EQ(a->partner->rest_object, bed_a->id());
  ASSERT_EQ(b->partner->rest_object, bed_b->id());

  // The argument true asks for this screen's own player and false for the partner. The sides are
  // -1 and 1, with 0 for nobody, so a smaller id for Ann gives her -1 on both screens and Bo 1.
  const int ann_side = bed_a->sleeper_side(true);
  ASSERT_NE(ann_side, 0);
  EXPECT_EQ(ann_side, a->user < b->user ? -1 : 1) << "the smaller user id lies on the left";
  EXPECT_EQ(bed_a->sleeper_side(false), -ann_side);
  EXPECT_EQ(bed_b->sleeper_side(true), -ann_side) << "Bo's screen agrees";
  EXPECT_EQ(bed_b->sleeper_side(false), ann_side);

  // Ann where Ann's screen puts her and where Bo's screen draws her, and the same for Bo.
  const Vec2 ann_here = sa->root->player()->position();
  // An avatar is the other player as this screen draws them, so Ann's counterpart is found on Bo's
  // screen. The positions must match exactly, with no tolerance.
  const Vec2 ann_there = sb->root->avatar()->position();
  const Vec2 bo_here = sb->root->player()->position();
  const Vec2 bo_there = sa->root->avatar()->position();
  EXPECT_EQ(ann_here, bed_a->sleep_pose(ann_side).pos);
  EXPECT_EQ(ann_there, ann_here);
  EXPECT_EQ(bo_here, bed_b->sleep_pose(-ann_side).pos);
  EXPECT_EQ(bo_there, bo_here);
  // With the bed turned, the two sides differ along y: for Ann on side -1 her y is 10 less than
  // Bo's.
  EXPECT_FLOAT_EQ(ann_here.y - bo_here.y, 10.0f * float(ann_side));
  // Each screen turns both sleepers a quarter counter-clockwise, the partner's avatar too.
  EXPECT_FLOAT_EQ(sa->root->player()->character->rotation(), bed_a->sleep_pose(0).rot);
  EXPECT_FLOAT_EQ(sb->root->avatar()->character()->rotation(), bed_b->sleep_pose(0).rot);
  EXPECT_FLOAT_EQ(sa->root->avatar()->character()->rotation(), bed_a->sleep_pose(0).rot);
  // Guards the comparisons above, which would also hold if nothing had been turned and every
  // rotation were zero.
  EXPECT_LT(bed_a->sleep_pose(0).rot, 0.0f);
  EXPECT_TRUE(sa->root->avatar()->visible());
  EXPECT_NE(bed_a->quilt(), nullptr);
  EXPECT_NE(bed_b->quilt(), nullptr);
}

}  // namespace
}  // namespace tw
