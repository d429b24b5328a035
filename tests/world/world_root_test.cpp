/*
 * These tests run the world root, which loads areas, places the player and handles travel, inside
 * a headless scene with a small made-up house and its surroundings. The Scene helper first
 * prepares the saved world and only adds the root in open(), so a test can change settings or
 * services in between. From there tests call the root directly or simulate taps and keys, step the
 * engine, and read back the current area, the player, the camera and what the fake UI recorded.
 * The last test needs no world and checks the default key bindings.
 */
#include "world/world_root.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_device.hpp"
#include "world/area_scene.hpp"
#include "world/camera_rig.hpp"
#include "world/input_setup.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

using test::area_doc;
using test::WorldFixture;

// Walls of '#' around a floor of '.'. Width and height must be at least 2: a width of 1 would turn
// w - 2 into a huge size_t, and a height of 1 would still yield two rows.
std::vector<std::string> room(int w, int h) {
  std::vector<std::string> rows;
  rows.push_back(std::string(size_t(w), '#'));
  for (int y = 1; y < h - 1; ++y) rows.push_back("#" + std::string(size_t(w - 2), '.') + "#");
  rows.push_back(std::string(size_t(w), '#'));
  return rows;
}

// Open outdoor ground with no wall rows, so only the area's size limits it.
std::vector<std::string> ground(int w, int h) { return std::vector<std::string>(size_t(h), std::string(size_t(w), 'g')); }

// Each area carries the one trait some test needs: the forest is not available, the attic has no
// spawns of its own, the kitchen has a second spawn for arrivals from the bedroom, and the farm
// has two structures. Spawns and structures are in cells, not pixels.
std::map<std::string, Json> house() {
  Json farm_extra = {{"spawns", {{"default", {4, 4}}}},
                     {"feature_structures",
                      Json::array({{{"feature", "barn"}, {"sprite", "barn"}, {"x", 10}, {"y", 3}, {"w", 3}, {"h", 2}},
                                   {{"feature", "coop"}, {"sprite", "coop"}, {"x", 20}, {"y", 3}, {"w", 2}, {"h", 2}}})}};
  Json town_extra = {{"music", "town"}, {"spawns", {{"default", {3, 3}}}}};
  Json forest_extra = {{"available", false}, {"name", "Forest"}};
  return {{"bedroom", area_doc("bedroom", room(12, 10), {{"name", "Bedroom"}, {"spawns", {{"default", {4, 6}}}}})},
          {"kitchen", area_doc("kitchen", room(14, 10), {{"spawns", {{"default", {3, 3}}, {"from_bedroom", {6, 8}}}}})},
          {"attic", area_doc("attic", room(12, 8))},
          {"farm", area_doc("farm", ground(36, 22), farm_extra, "outdoor")},
          {"town", area_doc("town", ground(40, 24), town_extra, "outdoor")},
          {"forest", area_doc("forest", ground(30, 20), forest_extra, "outdoor")}};
}

// Holds the fixture and the saved state for one run. Constructing it loads the world but creates
// no root, so anything the root reads on entry has to be set before open().
struct Scene {
  WorldFixture f{house()};
  WorldRoot* root = nullptr;
  explicit Scene(Json last_room = Json(), Json world = Json::object()) {
    // Only these three have room records. Town, farm and forest have none, so no lock applies to
    // them; the forest is held back by its area data instead.
    Json rooms = {{"bedroom", {{"unlocked", true}}}, {"kitchen", {{"unlocked", true}}}, {"attic", {{"unlocked", false}}}};
    Json me = Json::object();
    me["last_room"] = last_room;
    f.load_world(world, rooms, me);
  }
  WorldRoot& open() {
    root = f.h.root()->make_child<WorldRoot>(f.services);
    // One frame, so work that waits for the first step is done before a test looks at the result.
    f.h.step();
    return *root;
  }
};

// Where the player stands after arriving at a cell: 6 px further down than the position the area
// gives for that cell.
Vec2 arrival(Cell c) { return AreaView::tile_to_world(c) + Vec2(0, 6); }

TEST(WorldRoot, StartsInTheLastRoomWhenItCanBeEnteredElseInTheBedroom) {
  struct Case {
    Json last_room;
    const char* want;
    Cell spawn;
  };
  const Case cases[] = {
      {"kitchen", "kitchen", {3, 3}},
      {"attic", "bedroom", {4, 6}},    // a locked room
      {"forest", "bedroom", {4, 6}},   // an area that is not open yet
      {"nowhere", "bedroom", {4, 6}},  // no such area
      {Json(), "bedroom", {4, 6}},
      {"", "bedroom", {4, 6}},
      {"town", "town", {3, 3}},        // no room record: nothing more to hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_room.dump());
    // A fresh scene for each case, because the last room is read from the saved state when the
    // root is opened.
    Scene s(c.last_room);
    WorldRoot& r = s.open();
    ASSERT_NE(r.area(), nullptr);
    EXPECT_EQ(r.area()->key, c.want);
    EXPECT_EQ(r.area()->index(), 0) << "drawn beneath the root's other children";
    ASSERT_NE(r.player(), nullptr);
    EXPECT_EQ(r.player()->name(), "Player");
    EXPECT_EQ(r.player()->parent(), r.area()->entities);
    EXPECT_EQ(r.player()->position(), arrival(c.spawn));
    EXPECT_EQ(s.f.ui.area_changes, 1);
    EXPECT_EQ(s.f.ui.tutorial_areas, std::vector<std::string>{c.want});
    EXPECT_TRUE(s.f.h.engine().object_picking()) << "until the HUD does it";
  }
}

TEST(WorldRoot, LoadingAnAreaTheDataDoesNotDefineLoadsTheBedroomWithAWarning) {
  // Starts outside the bedroom, so ending up there proves that the fallback loaded it.
  Scene s("kitchen");
  WorldRoot& r = s.open();
  std::vector<std::string> warnings;
  auto old = log::set_sink([&](log::Level l, const std::string& m) {
    if (l == log::Level::Warning) warnings.push_back(m);
  });
  // The bedroom has no from_kitchen spawn either, so this one call also exercises the fallback to
  // the default spawn.
  r.load_area("cellar", "from_kitchen");
  // Put back at once: the sink writes to the local vector and must not outlive it.
  log::set_sink(old);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("cellar"), std::string::npos);
  EXPECT_EQ(r.area()->key, "bedroom");
  EXPECT_EQ(r.player()->position(), arrival({4, 6})) << "at the default spawn";
}

TEST(WorldRoot, TheOldAreaLeavesAtOnceAndIsFreedAtTheEndOfTheFrame) {
  Scene s;
  WorldRoot& r = s.open();
  // This reference turns false when the area is freed, which a raw pointer could not show. It does
  // not keep the area alive, as the check after the step proves.
  Ref<AreaView> old(r.area());
  r.load_area("kitchen", "from_bedroom");
  ASSERT_TRUE(old) << "not freed yet";
  EXPECT_FALSE(old->is_inside_tree()) << "but out of the world";
  EXPECT_EQ(r.area()->key, "kitchen");
  EXPECT_EQ(r.player()->position(), arrival({6, 8}));
  EXPECT_EQ(r.player()->area(), r.area());
  s.f.h.step();
  EXPECT_FALSE(old);
  EXPECT_EQ(s.f.h.root()->find_child("Area_bedroom"), nullptr);
}

TEST(WorldRoot, ExitsTravelBehindAFadeAndASecondExitDuringItDoesNothing) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    Scene s;
    s.f.use_settings().set_value("reduced_motion", reduced);
    WorldRoot& r = s.open();
    r.on_exit({{"to", "kitchen"}, {"spawn", "from_bedroom"}});
    EXPECT_TRUE(r.travelling());
    // Both ways of starting a move are tried during the fade, an exit and a direct travel call;
    // neither may replace the kitchen as the destination.
    r.on_exit({{"to", "town"}});
    r.travel("farm");
    ASSERT_NE(r.find_child("TravelFade"), nullptr);
    // The loop below steps until the area changes but gives up after one second, so a move that
    // never happens fails the test and does not hang it.
    const double start = s.f.h.engine().run_time();
    while (r.area()->key == "bedroom" && s.f.h.engine().run_time() - start < 1.0) s.f.h.step();
    const double faded = s.f.h.engine().run_time() - start;
    EXPECT_EQ(r.area()->key, "kitchen") << "only the first move counts";
    // Measures only the fade out: 0.17 to 0.23 seconds with full motion, at most 0.06 with reduced
    // motion.
    EXPECT_NEAR(faded, reduced ? 0.03 : 0.2, 0.03);
    EXPECT_TRUE(r.travelling()) << "until the second fade ends";
    s.f.h.advance(reduced ? 0.05 : 0.25);
    EXPECT_FALSE(r.travelling());
    // The fade node is still removed a frame later, so one more step is needed before it can be
    // looked for.
    s.f.h.step();
    EXPECT_EQ(r.find_child("TravelFade"), nullptr);
    EXPECT_EQ(r.player()->position(), arrival({6, 8}));
  }
}

TEST(WorldRoot, AnExitThatCannotBeUsedOnlyTellsThePlayerOrNothing) {
  struct Case {
    const char* name;
    Json exit;
    std::string toast;
  };
  // Closed areas and unknown ones give a toast, with the area's name in front if there is an area
  // to name. An unmet requirement stays silent, shown by the empty string.
  const Case cases[] = {
      {"an area not open yet", {{"to", "forest"}}, "Forest: coming soon!"},
      {"a locked room", {{"to", "attic"}}, "attic: coming soon!"},
      {"no such area", {{"to", "moon"}}, "Coming soon!"},
      {"an unlock the world lacks", {{"to", "kitchen"}, {"requires_unlock", "pantry"}}, ""},
      {"a feature the world lacks", {{"to", "kitchen"}, {"requires_feature", "second_floor"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    WorldRoot& r = s.open();
    r.on_exit(c.exit);
    EXPECT_FALSE(r.travelling());
    if (c.toast.empty()) {
      EXPECT_TRUE(s.f.ui.toasts.empty());
    } else {
      ASSERT_EQ(s.f.ui.toasts.size(), 1u);
      EXPECT_EQ(s.f.ui.toasts[0].text, c.toast);
      EXPECT_EQ(s.f.ui.toasts[0].icon, "leaf");
    }
    // Longer than the 0.2 second fade, so a move that had started anyway would have changed the
    // area by now.
    s.f.h.advance(0.5);
    EXPECT_EQ(r.area()->key, "bedroom");
  }
}

TEST(WorldRoot, ABuildingSpawnPutsThePlayerBelowTheBuildingWhereverItWasMoved) {
  struct Case {
    const char* name;
    Json building_pos;
    std::string spawn;
    Cell want;
  };
  // The player lands in the middle column, rounded down, of the row just below the building. The
  // barn is 3 by 2 cells at (10, 3): 10 + 3 / 2 = 11 and 3 + 2 = 5. Moved to (2, 10) it gives (3,
  // 12). Without a structure the farm's default spawn is used.
  const Case cases[] = {
      {"where the data puts it", Json::object(), "building:barn", {11, 5}},
      {"moved in decorating", {{"barn", {2, 10}}}, "building:barn", {3, 12}},
      {"a feature without a structure", Json::object(), "building:pond", {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(Json(), {{"building_pos", c.building_pos}});
    WorldRoot& r = s.open();
    r.load_area("farm", c.spawn);
    EXPECT_EQ(r.player()->position(), arrival(c.want));
  }
}

TEST(WorldRoot, TheCameraFitsARoomCentredAndKeepsInsideALargeArea) {
  Scene s;
  WorldRoot& r = s.open();
  CameraRig* cam = r.cam();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->current());
  // Bedroom 192 x 160 in a 640 x 360 view: min(640 / 224, 360 / 176) = 2.045.
  EXPECT_NEAR(cam->zoom().x, 360.0f / 176.0f, 1e-4);
  EXPECT_EQ(cam->screen_center(), Vec2(96, 80)) << "smaller than the view on both axes: centred";
  EXPECT_TRUE(cam->smoothing());
  EXPECT_FLOAT_EQ(cam->smoothing_speed(), 6.0f);

  r.load_area("farm", "default");
  EXPECT_NEAR(cam->zoom().x, 1.8f, 1e-5) << "about 200 px of height outdoors";
  // Half the view in world pixels, about 177.8 by 100. That is the nearest the centre can come to
  // the top left corner without showing anything outside the area.
  const Vec2 half = Vec2(640, 360) / 1.8f / 2.0f;
  EXPECT_EQ(cam->screen_center(), half) << "jumped into the corner without a glide";
  // Far enough from every edge that no limit applies: the farm is 576 by 352 px, so the centre may
  // move between about 178 and 398 across and 100 and 252 down.
  r.player()->set_position({300, 200});
  // The camera is smoothed, so it needs many frames to settle before its centre can be compared.
  s.f.h.step(240);
  EXPECT_NEAR(cam->screen_center().x, 300, 0.5f);
  EXPECT_NEAR(cam->screen_center().y, 192, 0.5f) << "following 8 px above the feet";
  // Following freely would centre on (570, 342); the limits stop it at about (398, 252).
  r.player()->set_position({570, 350});
  s.f.h.step(240);
  EXPECT_NEAR(cam->screen_center().x, 576 - half.x, 0.5f) << "the right edge holds";
  EXPECT_NEAR(cam->screen_center().y, 352 - half.y, 0.5f) << "the bottom edge holds";
}

TEST(WorldRoot, TheCameraDoesNotGlideWithReducedMotion) {
  Scene s;
  // Set before open(), since the camera's smoothing is checked as it stands right after entry.
  s.f.use_settings().set_value("reduced_motion", true);
  WorldRoot& r = s.open();
  EXPECT_FALSE(r.cam()->smoothing());
}

TEST(WorldRoot, TheAwaySummaryIsAskedForAndShownOnceAtEntry) {
  Scene s;
  // Filled before the root exists, because the root asks for the summary on entry.
  s.f.ui.away = Json::array({{{"kind", "crop_ready"}, {"count", 2}}});
  WorldRoot& r = s.open();
  ASSERT_EQ(s.f.ui.opened, std::vector<std::string>{"away"});
  EXPECT_EQ(s.f.ui.opened_args[0]["items"].size(), 1u);
  EXPECT_TRUE(s.f.ui.away.empty()) << "emptied once shown";
  r.load_area("kitchen");
  s.f.h.step();
  EXPECT_EQ(s.f.ui.opened.size(), 1u) << "not again after an area change";
  EXPECT_EQ(s.f.ui.away_asks, 1);

  Scene nothing;
  nothing.open();
  EXPECT_TRUE(nothing.f.ui.opened.empty());
}

TEST(WorldRoot, WorldTapsWalkThePlayerUnlessAPanelIsOpen) {
  Scene s;
  WorldRoot& r = s.open();
  const Vec2 target{120, 100};
  // Taps are given in screen pixels, so the world target has to go through the current camera's
  // zoom and offset first.
  const Vec2 screen = s.f.h.engine().world_to_screen(target);
  s.f.ui.modal = true;
  s.f.h.tap(screen);
  s.f.h.step();
  EXPECT_TRUE(r.player()->path().empty()) << "a touch while a panel is open does not move the player";
  s.f.ui.modal = false;
  s.f.h.click(screen);  // a mouse click is a touch too
  s.f.h.step();
  ASSERT_FALSE(r.player()->path().empty());
  EXPECT_NEAR(r.player()->path().back().x, target.x, 0.01f);
  EXPECT_NEAR(r.player()->path().back().y, target.y, 0.01f);
  s.f.h.advance(2.0);
  EXPECT_LE(r.player()->position().distance_to(target), 3.0f);
}

TEST(WorldRoot, TheInteractKeyUsesTheFocusedObjectAndTheDebugKeyOpensTheToolsInDevelopmentBuilds) {
  for (bool dev : {false, true}) {
    Scene s;
    ConfigInput in;
    in.dev_build = dev;
    Config config(in);
    // The services keep only a pointer, so this local must live as long as the root uses it.
    s.f.services.config = &config;
    WorldRoot& r = s.open();
    // 10 px from the player, well within the default reach of 26.
    test::TestObject* obj = s.f.object_in(r.area(), r.player()->position() + Vec2(0, 10));
    // Focus is found while frames run, not at the moment the object is added.
    s.f.h.step(8);
    ASSERT_EQ(r.player()->focused.get(), obj);
    s.f.h.press_key(Key::E);
    s.f.h.press_key(Key::Space);
    // One use for each key: E and Space are both bound to interact.
    EXPECT_EQ(obj->uses, 2);
    s.f.h.press_key(Key::F3);
    EXPECT_EQ(s.f.ui.opened, dev ? std::vector<std::string>{"debug"} : std::vector<std::string>{});
    // The config is declared after the scene and so is destroyed first; taking the root out of the
    // tree here keeps it from running on with a dead config.
    s.f.h.root()->remove_child(&r);
  }
}

TEST(WorldRoot, TheMusicFollowsTheArea) {
  Scene s("town");
  audio::SilentAudioDevice device;
  Audio audio(device);
  audio.start();
  // Set before open(), so the first area's music already goes to this player.
  s.f.services.audio = &audio;
  WorldRoot& r = s.open();
  EXPECT_EQ(audio.current_music(), "theme_town");
  // The farm's data names no music, unlike the town's, so the day theme plays.
  r.load_area("farm");
  EXPECT_EQ(audio.current_music(), "theme_day");
}

TEST(WorldRoot, AnAreaNamingASceneMadeInCodeUsesItAndAnUnknownSceneFallsBackToTheData) {
  // Registered by name before the area is loaded; the factory runs when an area whose data carries
  // this scene name is opened.
  AreaScene::register_scene("kitchen_scene", [](GameServices& svc) {
    auto scene = std::make_unique<AreaScene>(svc);
    scene->make_child<Node2D>("Authored");
    return scene;
  });
  auto areas = house();
  areas["kitchen"]["scene"] = "kitchen_scene";
  areas["town"]["scene"] = "no_such_scene";
  // The scene names are edited in before this, as the fixture is built from the finished map.
  WorldFixture f(areas);
  f.load_world({}, {{"bedroom", {{"unlocked", true}}}, {"kitchen", {{"unlocked", true}}}});
  auto* r = f.h.root()->make_child<WorldRoot>(f.services);
  r->load_area("kitchen");
  auto* scene = dynamic_cast<AreaScene*>(r->area());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->key, "kitchen") << "built from its area data";
  EXPECT_EQ(scene->children().back()->name(), "Authored") << "its own content above the generated layers";
  EXPECT_NE(scene->entities, nullptr);
  EXPECT_EQ(r->player()->parent(), scene->entities);

  r->load_area("town");
  // A failed cast means a plain area view was built, not a registered scene.
  EXPECT_EQ(dynamic_cast<AreaScene*>(r->area()), nullptr);
  EXPECT_EQ(r->area()->key, "town");
}

TEST(InputSetup, DefinesMissingActionsAndKeepsTheKeysOfDefinedOnes) {
  InputMap map;
  map.add_action("interact");
  map.add_key("interact", Key::F);
  InputSetup::ensure(map);
  // Neither E nor Space is added to an action that already exists, so a player's own binding
  // survives.
  EXPECT_EQ(map.keys("interact"), std::vector<Key>{Key::F});
  EXPECT_EQ(map.keys("move_left"), (std::vector<Key>{Key::A, Key::Left}));
  EXPECT_EQ(map.keys("debug_menu"), std::vector<Key>{Key::F3});
  EXPECT_EQ(map.keys("inventory"), (std::vector<Key>{Key::I, Key::Tab}));
  // Counts the interact action defined beforehand, so it also shows that no duplicate was made.
  EXPECT_EQ(map.actions().size(), 12u);
}

}  // namespace
}  // namespace tw
