/*
 * Drives a whole farm in simulated frames to check where the pen puts its animals and when its fox
 * scenes start and end. The fox tests use NightFarm, which loads the farm, adds the player and
 * steps two frames; the fence and pond tests set up AnimalFixture themselves. After loading, new
 * animal data reaches the pen through push_animals() and a new time through hour(). Sixty frames
 * make one second, so the frame counts stand for the timings under test. Chance is pinned by
 * giving the pen a random source whose seed meets a condition on the draw.
 */
#include "animals/animal_pen.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/animal_fixture.hpp"

namespace tw {
namespace {

using test::AnimalFixture;
using test::seed_where;

constexpr double T0 = AnimalFixture::T0;

Json hen(const std::string& id, Json extra = Json::object()) { return AnimalFixture::animal(id, "chicken", extra); }
// With no feeding on record and a birth 200000 before T0, this dog must count as unfit to chase.
// It is named Rex because NightFarm::dog() looks that name up.
Json sick_dog() {
  return AnimalFixture::animal("Rex", "dog", {{"born_at", T0 - 200000}, {"fed_at", nullptr}});
}

// A night on the farm with the player, hens and whatever else the test adds.
struct NightFarm {
  AnimalFixture x;
  AreaView* farm = nullptr;
  // The hour, animals and fox report are set before load() so the farm starts from them. The two
  // frames run here precede anything a test measures, so timings must leave room for them.
  explicit NightFarm(Json animals, double hour = 22, bool fox_recent = false, Json fox_last = Json::object()) {
    x.d.set_hour(hour);
    x.animals = std::move(animals);
    x.fox_recent = fox_recent;
    x.fox_last = std::move(fox_last);
    x.load();
    farm = x.farm();
    x.f.player_in(farm, {100, 250});
    x.frames(2);
  }
  AnimalPen* pen() const { return farm->pen; }
  // The dog is kept by the farm's dressing, not among the pen's nodes. Null when no pet is named
  // Rex.
  AnimalNode* dog() const {
    auto it = farm->dressing->pets().find("Rex");
    return it == farm->dressing->pets().end() ? nullptr : it->second.get();
  }
};

TEST(AnimalPen, AfterARaidTheFoxPacesBesideThePenThroughTheNightAndIsGoneByDay) {
  NightFarm n(Json::array({hen("Henny")}), 22, true, {{"outcome", "raid"}, {"day", 5}});
  FoxVisitor* fox = n.pen()->fox.get();
  ASSERT_TRUE(fox);
  // The pen is cells 24..29 by 3..6.
  EXPECT_EQ(fox->path_from, Vec2(384 + 96 + 24, 48 + 32));
  // The pen spans x 384..480 and y 48..112, so both ends lie outside its right side: (504, 80) and
  // (486, 67.2).
  EXPECT_EQ(fox->path_to, Vec2(384 + 96 + 6, 48 + 64 * 0.3f));
  n.x.frames(600);
  const double t = fox->phase();
  // 600 frames are 10 s at 0.15 a second, giving 1.5. The two setup frames could add 0.005, which
  // the tolerance takes in.
  EXPECT_NEAR(t, 0.15 * 10.0, 0.01);
  // The cosine turns the steady phase into a smooth swing: 0 gives 0, pi gives 1, and 2 pi brings
  // the fox back. At 1.5 k is about 0.465, which puts the fox near (495.6, 74.1).
  const float k = float(0.5 - 0.5 * std::cos(t));
  const Vec2 expect = fox->path_from + (fox->path_to - fox->path_from) * k;
  EXPECT_NEAR(fox->position().x, expect.x, 1e-3);
  EXPECT_NEAR(fox->position().y, expect.y, 1e-3);
  EXPECT_EQ(fox->sprite()->animation(), "walk");

  n.x.hour(1);
  ASSERT_EQ(n.x.f.clock.current_phase(), "deep_night");
  EXPECT_EQ(n.pen()->fox.get(), fox) << "the same fox paces on";
  n.x.hour(7);
  // The handle must be dead as soon as the hour turns; the node itself is looked for only after
  // one more frame.
  EXPECT_FALSE(n.pen()->fox.alive());
  n.x.frames(1);
  EXPECT_EQ(n.farm->entities->find_child("Fox", false), nullptr);
}

TEST(AnimalPen, OnlyAHealthyDogChasesTheFoxWhichFleesOffTheRightEdge) {
  struct Case {
    const char* what;
    Json animals;
    bool chase;
  };
  const Case cases[] = {{"no dog", Json::array({hen("Henny")}), false},
                        {"a sick dog", Json::array({hen("Henny"), sick_dog()}), false},
                        {"a healthy dog", Json::array({hen("Henny"), AnimalFixture::animal("Rex", "dog")}), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NightFarm n(c.animals);
    n.pen()->chase(1.0);
    ASSERT_EQ(n.pen()->chase_fox.alive(), c.chase);
    if (!c.chase) {
      // The raid fox still shows.
      n.x.fox_recent = true;
      n.x.fox_last = {{"outcome", "raid"}, {"day", 5}};
      n.x.push_animals();
      EXPECT_TRUE(n.pen()->fox.alive());
      n.pen()->chase(1.0);
      EXPECT_FALSE(n.pen()->chase_fox.alive()) << "never while the raid fox shows";
      continue;
    }
    AnimalNode* dog = n.dog();
    ASSERT_TRUE(dog);
    FoxVisitor* fox = n.pen()->chase_fox.get();
    // 140 frames are about 2.33 s, and the 20 below bring it to 2.67 s, so the two checks close in
    // on the 2.5 s mark from both sides.
    n.x.frames(140);
    EXPECT_FALSE(fox->fleeing()) << "the fox paces 2.5 s before the dog sees it";
    n.x.frames(20);
    ASSERT_TRUE(fox->fleeing());
    EXPECT_EQ(dog->chase_target.get(), fox);
    // That is x 616, 40 beyond a farm 36 cells of 16 wide.
    EXPECT_FLOAT_EQ(fox->flee_target().x, 36 * 16 + 40);
    const Vec2 dog_before = dog->position();
    n.x.frames(1);
    EXPECT_GT(dog->position().x, dog_before.x) << "the dog runs after it";
    // Four more seconds let the fox finish its flight. The dog's target must end with it, or the
    // dog would keep a fox that is gone.
    n.x.frames(240);
    EXPECT_FALSE(n.pen()->chase_fox.alive());
    EXPECT_FALSE(dog->chase_target.alive());
  }
}

TEST(AnimalPen, TheAmbientChaseRollsEveryFortyFiveSecondsWithChanceThreeInTen) {
  struct Case {
    bool under;
    bool chase;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.under);
    NightFarm n(Json::array({hen("Henny"), AnimalFixture::animal("Rex", "dog")}));
    n.pen()->rng = std::make_shared<AnimalRandom>(seed_where([&](double r) { return (r < 0.3) == c.under; }));
    // The roll is due at 2700 frames. Stopping at 2690 shows that nothing starts early, and 12
    // more pass the mark whether or not the two setup frames count.
    n.x.frames(int(45 * 60) - 10);
    EXPECT_FALSE(n.pen()->chase_fox.alive());
    n.x.frames(12);
    EXPECT_EQ(n.pen()->chase_fox.alive(), c.chase);
  }
}

TEST(AnimalPen, AChasedReportIsReplayedOncePerFarmViewAndDayWithChanceEightInTen) {
  const Json animals = Json::array({hen("Henny"), AnimalFixture::animal("Rex", "dog")});
  const Json chased = {{"outcome", "chased"}, {"day", 3}};
  for (const bool under : {true, false}) {
    SCOPED_TRACE(under);
    NightFarm n(animals, 12, true, chased);
    EXPECT_FALSE(n.pen()->chase_fox.alive()) << "not by day";
    n.pen()->rng = std::make_shared<AnimalRandom>(seed_where([&](double r) { return (r < 0.8) == under; }));
    n.x.hour(22);
    // The day is marked as replayed even when the roll fails, so one report gets one roll.
    EXPECT_EQ(n.pen()->last_replayed_day, 3);
    EXPECT_EQ(n.pen()->chase_fox.alive(), under);
    // Ten seconds let a started chase play out, yet stay well short of the 45 s ambient roll that
    // could begin another.
    n.x.frames(600);
    ASSERT_FALSE(n.pen()->chase_fox.alive());
    // A draw under 0.1 would pass both the 0.8 and the 0.3 chance, so only the remembered day can
    // keep the fox away.
    n.pen()->rng = std::make_shared<AnimalRandom>(seed_where([](double r) { return r < 0.1; }));
    n.x.hour(1);
    EXPECT_FALSE(n.pen()->chase_fox.alive()) << "that day's chase was played already";
  }
  // A farm view loaded again plays it again.
  NightFarm n(animals, 12, true, chased);
  // The old view is destroyed here, so n.farm must be replaced before pen() is used again. The new
  // pen also needs its own seeded source.
  n.x.f.h.root()->remove_child(n.farm).reset();
  n.farm = n.x.farm();
  n.x.frames(2);
  n.pen()->rng = std::make_shared<AnimalRandom>(seed_where([](double r) { return r < 0.8; }));
  n.x.hour(22);
  EXPECT_TRUE(n.pen()->chase_fox.alive());
}

TEST(AnimalPen, AFenceKeepsAnimalsHomedInsideThePenWhileOthersRoam) {
  struct Case {
    const char* what;
    bool fence;
    Json fields;
    bool roam;
  };
  // The pen holds cells 24..29 by 3..6, so (26, 4) is inside and (10, 18) outside. An animal is
  // kept in only when the fence stands, it has not escaped, and its home is in the pen or not
  // given.
  const Case cases[] = {
      {"fence, home in the pen", true, {{"home_x", 26}, {"home_y", 4}}, false},
      {"fence, no home", true, Json::object(), false},
      {"fence, home outside", true, {{"home_x", 10}, {"home_y", 18}}, true},
      {"fence, escaped", true, {{"home_x", 26}, {"home_y", 4}, {"escaped", true}}, true},
      {"no fence, home in the pen", false, {{"home_x", 26}, {"home_y", 4}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimalFixture x;
    x.d.build("fence", c.fence);
    x.animals = Json::array({hen("Henny", c.fields)});
    x.load();
    AreaView* farm = x.farm();
    x.frames(1);
    AnimalNode* h = farm->pen->node("Henny");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->roam, c.roam);
    EXPECT_EQ(h->home_rect, Rect2(384 + 6, 48 + 6, 96 - 12, 64 - 12));
    if (jbool(c.fields, "escaped")) continue;
    if (c.fields.contains("home_x")) {
      const Cell home{jint(c.fields, "home_x"), jint(c.fields, "home_y")};
      // A homed animal stands 4 below the centre of its cell: (26, 4) gives (424, 76).
      EXPECT_EQ(h->position(), AreaView::tile_to_world(home) + Vec2(0, 4));
    } else {
      // Without a home the spot is not fixed, so only its range is checked: x 392..472 and y
      // 58..106.
      EXPECT_GE(h->position().x, 390 + 2);
      EXPECT_LE(h->position().x, 390 + 84 - 2);
      EXPECT_GE(h->position().y, 54 + 4);
      EXPECT_LE(h->position().y, 54 + 52);
    }
  }
}

TEST(AnimalPen, EscapingOrMovingHomeRelocatesTheAnimalAtOnce) {
  AnimalFixture x;
  x.d.build("fence");
  x.animals = Json::array({hen("Henny", {{"home_x", 26}, {"home_y", 4}}), hen("Runner", {{"escaped", true}})});
  x.load();
  AreaView* farm = x.farm();
  x.frames(1);
  AnimalPen* pen = farm->pen;
  // The gate anchor is cell (23, 5); the cell left of it is (22, 5).
  const Vec2 gate_out{22 * 16 + 8, 5 * 16 + 8 + 4};
  ASSERT_EQ(pen->outside_gate(), gate_out);
  // An animal already out at loading may stand up to 40 left of the gate spot and 20 above or
  // below it; one that escapes later, as Henny does next, lands exactly on it.
  const Vec2 runner = pen->node("Runner")->position() - gate_out;
  EXPECT_TRUE(runner.x >= -40 && runner.x <= 0 && runner.y >= -20 && runner.y <= 20) << runner.x << "," << runner.y;

  AnimalNode* h = pen->node("Henny");
  x.animals[0]["escaped"] = true;
  x.push_animals();
  EXPECT_EQ(pen->node("Henny"), h);
  EXPECT_EQ(h->position(), gate_out);
  // The target moves with the position, or the hen would set off for her old goal.
  EXPECT_EQ(h->_target, gate_out);
  EXPECT_TRUE(h->roam);

  x.animals[0]["escaped"] = false;
  x.animals[0]["home_x"] = 28;
  x.animals[0]["home_y"] = 5;
  x.push_animals();
  EXPECT_EQ(h->position(), Vec2(28 * 16 + 8, 5 * 16 + 8 + 4));
  EXPECT_EQ(h->_target, h->position());
  EXPECT_FALSE(h->roam);

  // Only Runner is kept. Henny's node is dropped by this push, so h must not be used afterwards.
  x.animals = Json::array({x.animals[1]});
  x.push_animals();
  EXPECT_EQ(pen->node("Henny"), nullptr);
  x.frames(1);
  EXPECT_FALSE(farm->entities->find_child("Animal_Henny", false));
}

TEST(AnimalPen, PondAnimalsNeedTheBuiltPondAndARectangleAndMoveWithThePond) {
  struct Case {
    const char* what;
    bool built;
    bool pond_defined;
    bool shown;
  };
  Json no_pond = test::pen_farm_extra();
  no_pond.erase("pond_rect");
  no_pond["feature_structures"] = Json::array();
  const Case cases[] = {{"built", true, true, true}, {"not built", false, true, false}, {"no rectangle", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimalFixture x(c.pond_defined ? test::pen_farm_extra() : no_pond);
    x.d.build("pond", c.built);
    x.animals = Json::array({AnimalFixture::animal("Koi", "fish")});
    x.load();
    AreaView* farm = x.farm();
    x.frames(1);
    AnimalNode* koi = farm->pen->node("Koi");
    ASSERT_EQ(koi != nullptr, c.shown);
    if (!koi) continue;
    EXPECT_EQ(koi->parent(), farm) << "on the water, beneath the sorted layer";
    EXPECT_EQ(koi->z_index(), -5);
    // The pond building covers cells 14..17 by 2..4.
    EXPECT_EQ(koi->home_rect, Rect2(14 * 16 + 8, 2 * 16 + 8, 64 - 16, 48 - 16));
    EXPECT_TRUE(koi->home_rect.has_point(koi->position()));

    // hour() carries the new building position to the view. The swimming area then starts at (104,
    // 280), and the koi must be placed inside it with its target reset.
    x.d.world_fields["building_pos"] = {{"pond", {6, 17}}};
    x.hour(12);
    EXPECT_EQ(koi->home_rect, Rect2(6 * 16 + 8, 17 * 16 + 8, 64 - 16, 48 - 16)) << "the koi go with their pond";
    EXPECT_TRUE(koi->home_rect.has_point(koi->position()));
    EXPECT_EQ(koi->_target, koi->position());
  }
}

}  // namespace
}  // namespace tw
