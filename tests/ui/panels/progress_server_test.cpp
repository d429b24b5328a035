// The projects and unlocks panels against the real game server, with two members.
#include <gtest/gtest.h>

#include "server/couple_helper.hpp"
#include "ui/panels/progress_fixture.hpp"
#include "ui/panels/projects_panel.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

// Client and server are both built from these documents, so a price means the same on either side.
// The costs of 60 coins and 1 star are low enough for the new world to pay from what it starts
// with.
std::map<std::string, Json> couple_docs() {
  auto d = testing::world_test_docs();
  d["data/projects/projects.json"] = {{"projects",
                                       {{"fence",
                                         {{"name", "Pen Fence"},
                                          {"order", 1},
                                          {"description", "A fence."},
                                          {"requirements", {{"coins", 60}}},
                                          {"reward", {{"feature", "fence"}}}}}}}};
  d["data/world/unlocks.json"] = {
      {"unlocks",
       {{"living_room",
         {{"name", "Living Room"}, {"kind", "room"}, {"target", "living_room"}, {"cozy_stars", 1}}}}}};
  return d;
}

// Every call of the first member goes to the server as they send it.
class ServerBackend : public BackendImpl {
 public:
  // Holds a reference, so the harness has to be alive whenever a call arrives. The user is fixed
  // for each backend, which makes this client the first member's device.
  ServerBackend(testing::ServerHarness& h, std::string user) : _h(h), _user(std::move(user)) {}
  Task<Json> call_fn(std::string fn, Json args) override { co_return _h.call(_user, fn, args); }

 private:
  testing::ServerHarness& _h;
  std::string _user;
};

class CoupleServerTest : public ProgressTest {
 protected:
  // The base has already built a Net with scripted answers, and this one takes its place. The
  // assignment destroys the old Net, so the pointer in services must be set again and the world
  // and clock attached to the new one.
  CoupleServerTest() : ProgressTest(couple_docs()), server(couple_docs()) {
    world_id = testing::make_couple(server, "ua", "ub");
    net = std::make_unique<Net>(f.sched, *config, std::make_unique<ServerBackend>(server, "ua"), &f.data);
    net->attach(&f.world, &f.clock);
    f.services.net = net.get();
  }
  // The first member's HUD over the world as the server has it now.
  void fetch() {
    // What the partner does through server.act() goes straight to the server, so the client's
    // world learns of it only by fetching.
    Json state = server.call("ua", "get_world_state");
    f.world.apply_full(state["state"]);
    f.h.step(2);
  }

  testing::ServerHarness server;
  std::string world_id;
};

TEST_F(CoupleServerTest, BothContributeUntilTheFenceIsBuiltAndAStarUnlockOpensTheRoom) {
  ASSERT_FALSE(world_id.empty());
  f.world.set_my_user_id("ua");
  open_hud("bedroom");
  fetch();
  EXPECT_EQ(f.world.coins(), 75);

  // The partner chips in first, from the other device.
  Json give = {{"project", "fence"}, {"resource", "coins"}, {"qty", 20}};
  // The coins are shared: 75 less these 20 leaves 55, and the fence still lacks 60 - 20 = 40, so
  // the button offers 40. Pressing it leaves 55 - 40 = 15.
  ASSERT_TRUE(jbool(server.act("ub", "contribute", give), "ok"));
  fetch();
  open("projects");
  EXPECT_TRUE(shows("Coins  20 / 60"));
  EXPECT_TRUE(shows("Chipped in: Bo 20"));
  ui::Button* add = button("Add 40");
  ASSERT_NE(add, nullptr);
  add->press();
  // Spans the building time and the pause after the answer, with 0.3 seconds to spare.
  f.h.advance(ProjectsPanel::BUILD_SECONDS + ProjectsPanel::AFTER_ANSWER_SECONDS + 0.3);
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_TRUE(f.world.has_feature("fence"));
  EXPECT_EQ(f.world.coins(), 15);
  ASSERT_FALSE(link.successes.empty());
  EXPECT_EQ(link.successes.back().text, "You built the Pen Fence together!");
  const Json& row = f.world.project_row("fence");
  EXPECT_EQ(jint(jobj(row, "contributors"), "ua"), 40);
  EXPECT_EQ(jint(jobj(row, "contributors"), "ub"), 20);

  // The star the new world starts with opens the living room behind its door.
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->enterable("living_room"));
  open("unlocks");
  ui::Button* buy = dynamic_cast<ui::Button*>(named("Unlock_living_room")->find_child("Buy"));
  ASSERT_NE(buy, nullptr);
  ASSERT_FALSE(buy->disabled());
  // The Ref turns false once its node is gone, so the check after the purchase shows that the old
  // area view did not survive the unlock.
  Ref<AreaView> before(hud->area());
  buy->press();
  settle();
  EXPECT_TRUE(f.world.is_room_unlocked("living_room"));
  EXPECT_TRUE(root->enterable("living_room"));
  EXPECT_FALSE(before);
  EXPECT_TRUE(shows("Unlocked"));
}

}  // namespace
}  // namespace tw
