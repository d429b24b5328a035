/*
 * Runs animals inside a loaded farm and reads back their sleep, badges, speed and targets. Records
 * and farm state go into AnimalFixture before load(), which builds the area from them; frames()
 * then moves the nodes, at 1/60 s a frame by the sums used here, while device_time moves the sleep
 * timers. make_animal() adds an animal by hand where a test needs a chosen home, flags or seed.
 * Tests of a random choice call decide() or roam_target() directly, so they need not wait for the
 * think timer.
 */
#include "animals/animal_node.hpp"

#include <gtest/gtest.h>

#include "core/rules/game_rules.hpp"
#include "farming/farm_plots.hpp"
#include "engine/scene/label2d.hpp"
#include "farming/plot_node.hpp"
#include "support/animal_fixture.hpp"

namespace tw {
namespace {

using test::AnimalFixture;

// An animal made by hand in the area, with its own seeded random source.
AnimalNode* make_animal(AnimalFixture& x, AreaView* area, Json record, Vec2 at, Rect2 home, bool roam,
                        uint32_t seed, bool escaped = false) {
  // All fields are filled in before add() hands the node to the area's entities; the pointer
  // returned does not own it.
  auto n = std::make_unique<AnimalNode>(x.f.services);
  n->data = std::move(record);
  n->area = area;
  n->home_rect = home;
  n->roam = roam;
  n->escaped = escaped;
  // Animals given the same seed draw the same numbers, so a pair can differ in just the flag under
  // test.
  n->rng = std::make_shared<AnimalRandom>(seed);
  n->set_position(at);
  return area->entities->add(std::move(n));
}

TEST(AnimalNode, AtNightAHenSleepsUntilThePlayerComesCloseAndNapsAgainSixSecondsAfter) {
  AnimalFixture x;
  x.d.build("fence");
  x.d.set_hour(23);
  x.animals = Json::array({AnimalFixture::animal("Henny", "chicken", {{"home_x", 26}, {"home_y", 4}})});
  x.load();
  AreaView* farm = x.farm();
  PlayerCharacter* player = x.f.player_in(farm, {100, 250});
  x.frames(2);
  AnimalNode* hen = farm->pen->node("Henny");
  ASSERT_TRUE(hen);
  EXPECT_TRUE(hen->asleep());
  EXPECT_EQ(hen->sprite()->animation(), "sleep");
  EXPECT_EQ(hen->get_prompt(), "Henny is sleeping");

  // 30 pixels is close enough to wake it, but a frame must run for the hen to notice the player.
  player->set_position(hen->position() + Vec2{0.0f, 30.0f});
  x.frames(1);
  EXPECT_FALSE(hen->asleep());
  player->set_position({100, 250});
  // No frame runs between these checks, so asleep() has to work from the time itself: 5.5 s is
  // inside the 6 s window and 6.5 s is past it.
  x.f.device_time += 5.5;
  EXPECT_FALSE(hen->asleep()) << "awake for 6 s after the player was last near";
  x.f.device_time += 1.0;
  EXPECT_TRUE(hen->asleep());

  // A use keeps it awake for 10 s and opens its care panel.
  x.f.ui.opened.clear();
  hen->interact(*player);
  ASSERT_EQ(x.f.ui.opened, std::vector<std::string>{"animal"});
  EXPECT_EQ(x.f.ui.opened_args.back(), (Json{{"animal", "Henny"}}));
  // The player is far away by now, so being awake at 9.5 s can come only from the use, which
  // outlasts the 6 s window.
  x.f.device_time += 9.5;
  EXPECT_FALSE(hen->asleep());
  x.f.device_time += 1.0;
  EXPECT_TRUE(hen->asleep());

  x.hour(12);
  EXPECT_FALSE(hen->asleep()) << "never by day";
}

TEST(AnimalNode, TheBadgePromptIconAndTintFollowTheMostUrgentNeed) {
  const double t0 = AnimalFixture::T0;
  struct Case {
    const char* id;
    const char* species;
    Json fields;
    const char* badge;
    const char* prompt;
    const char* icon;
  };
  // The hens run from most to least urgent: sick, product ready, thirsty, hungry, content. Sicko
  // also has a product due, yet shows as sick, which proves the order. Mog shows that a hungry pet
  // gets the food badge but keeps the paw icon.
  const Case cases[] = {
      {"Sicko", "chicken",
       {{"born_at", t0 - 200000}, {"fed_at", nullptr}, {"watered_at", nullptr}, {"next_product_at", t0 - 10}},
       "sick", "Sicko is unwell: feed and water", "water_drop"},
      {"Ready", "chicken", {{"next_product_at", t0 - 10}}, "item:egg", "Collect from Ready", "basket"},
      {"Dry", "chicken", {{"watered_at", t0 - 30000}}, "water_drop", "Dry is thirsty", "water_drop"},
      {"Peckish", "chicken", {{"fed_at", t0 - 30000}}, "item:chicken_feed", "Feed Peckish", "heart"},
      {"Content", "chicken", Json::object(), "", "Say hi to Content", "heart"},
      {"Rex", "dog", Json::object(), "", "Pet Rex", "paw"},
      {"Mog", "cat", {{"fed_at", t0 - 30000}}, "item:cat_food", "Feed Mog", "paw"},
  };
  AnimalFixture x;
  for (const Case& c : cases) x.animals.push_back(AnimalFixture::animal(c.id, c.species, c.fields));
  x.load();
  AreaView* farm = x.farm();
  x.f.player_in(farm, {100, 250});
  x.frames(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    AnimalNode* n = farm->pen->node(c.id);
    // Pets are kept by the dressing and not by the pen, so a name the pen does not know is looked
    // up there.
    if (!n && farm->dressing->pets().count(c.id)) n = farm->dressing->pets().at(c.id).get();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->badge_icon(), c.badge);
    EXPECT_EQ(n->badge()->visible(), *c.badge != '\0');
    EXPECT_EQ(n->get_prompt(), c.prompt);
    EXPECT_EQ(n->get_icon(), c.icon);
    const bool sick = std::string(c.id) == "Sicko";
    EXPECT_EQ(n->sprite()->self_modulate(), sick ? AnimalNode::SICK_TINT : Color::white());
    // One comparison covers both sides: a pet must be in its species' group, and any other animal
    // must not.
    EXPECT_EQ(n->is_pet(), n->is_in_group(std::string("pet_") + c.species));
    if (n->is_pet()) {
      ASSERT_TRUE(n->tag());
      EXPECT_EQ(n->tag()->text(), c.id);
      // A pet has a name tag, and its badge sits 10 pixels higher than that of an animal without
      // one.
      EXPECT_EQ(n->badge()->position().y, -n->sprite()->frame_size().y - 18.0f);
    } else {
      EXPECT_FALSE(n->tag());
      EXPECT_EQ(n->badge()->position().y, -n->sprite()->frame_size().y - 8.0f);
    }
  }
}

TEST(AnimalNode, ADogFarFromThePlayerRunsAfterItAtOnePointEightTimesItsSpeed) {
  AnimalFixture x;
  x.animals = Json::array({AnimalFixture::animal("Rex", "dog")});
  x.load();
  AreaView* farm = x.farm();
  PlayerCharacter* player = x.f.player_in(farm, {200, 200});
  x.frames(2);
  ASSERT_EQ(farm->dressing->pets().size(), 1u);
  AnimalNode* dog = farm->dressing->pets().at("Rex").get();
  ASSERT_TRUE(dog);
  EXPECT_LE(dog->position().distance_to(player->position()), 30.0f) << "a new pet appears beside the player";
  // Puts the dog 100 pixels to the player's right and has it choose at once, before its think
  // timer runs out.
  dog->set_position({300, 200});
  dog->decide();
  const Vec2 before = dog->position();
  x.frames(1);
  // One frame at 34 pixels a second times 1.8 is 1.02 pixels.
  EXPECT_NEAR(dog->position().distance_to(before), 34.0f * 1.8f / 60.0f, 1e-3);
  EXPECT_LT(dog->position().x, before.x);
  EXPECT_EQ(dog->sprite()->animation(), "run");
  EXPECT_TRUE(dog->sprite()->flip_h()) << "mirrored while moving left";
}

TEST(AnimalNode, ASleepyAnimalWithoutASleepStripPecksOrIdlesAndAnUnknownSpeciesIsAPlaceholder) {
  AnimalFixture x;
  x.load();
  AreaView* farm = x.farm();
  x.frames(1);
  // Looks for a seed that draws below 0.25, so both sleepy animals choose to nap and only their
  // strips differ.
  const uint32_t seed = test::seed_where([](double r) { return r < 0.25; });
  const Rect2 home{100, 100, 60, 40};
  AnimalNode* hen = make_animal(x, farm, AnimalFixture::animal("Nap", "chicken", {{"personality", "sleepy"}}),
                                {120, 120}, home, false, seed);
  AnimalNode* goat = make_animal(x, farm, AnimalFixture::animal("Gruff", "goat", {{"personality", "sleepy"}}),
                                 {130, 120}, home, false, seed);
  hen->decide();
  goat->decide();
  EXPECT_EQ(hen->sprite()->animation(), "sleep");
  EXPECT_EQ(goat->sprite()->animation(), "idle") << "no sleep and no peck in the placeholder strip";
  // A target equal to its own position keeps it standing still.
  EXPECT_EQ(goat->_target, goat->position());

  EXPECT_EQ(goat->sprite()->frame_size(), Vec2(16, 16));
  EXPECT_FLOAT_EQ(goat->speed(), 9.0f);
  EXPECT_FALSE(goat->is_pet());
  x.frames(1);  // its first decision sets the think timer, at least 1.5 s (2.7 s when sleepy)
  // The 0.02 allows for the one frame, about 0.017 s, that may already have run off the 2.7 s.
  EXPECT_GE(goat->think_timer(), 1.5 * 1.8 - 0.02);
  // Set after the first decision, so the timer of at least 2.7 s keeps this target through the
  // half second of walking, which covers 4.5 of the 30 pixels.
  goat->_target = goat->position() + Vec2{30, 0};
  const Vec2 before = goat->position();
  x.frames(30);
  EXPECT_NEAR(goat->position().x - before.x, 9.0f * 0.5f, 1e-2);
  EXPECT_EQ(goat->sprite()->animation(), "idle") << "a walk the strip lacks keeps the current animation";
}

TEST(AnimalNode, ARoamingAnimalStopsBeforeASolidCellWhileAPennedOneKeepsToItsHome) {
  AnimalFixture x;
  x.load();
  AreaView* farm = x.farm();
  x.frames(1);
  // The house blocks cells 2..8 of rows 2..5; both start right of it and head into it.
  ASSERT_TRUE(farm->is_solid({8, 3}));
  // At 16 pixels a cell, column 9 begins at x = 144, the limit both animals are measured against.
  ASSERT_FALSE(farm->is_solid({9, 3}));
  // The home spans x 130 to 170, so its left part overlaps the house and a penned animal can walk
  // in without leaving home.
  const Rect2 home{130, 40, 40, 30};
  AnimalNode* roamer = make_animal(x, farm, AnimalFixture::animal("Roamer", "chicken"), {152, 56}, home, true, 7);
  AnimalNode* penned = make_animal(x, farm, AnimalFixture::animal("Penned", "chicken"), {152, 58}, home, false, 7);
  // Lets both make their first decision now, so that it does not replace the targets set below.
  x.frames(1);
  for (AnimalNode* n : {roamer, penned}) {
    n->set_position({152, n->position().y});
    n->_target = {100, n->position().y};
  }
  x.frames(60);
  EXPECT_GE(roamer->position().x, 144.0f);
  EXPECT_EQ(roamer->_target, roamer->position()) << "it waits for its next decision";
  EXPECT_LT(penned->position().x, 144.0f) << "a penned animal never looks at cells";

  // A curious penned hen goes to the point of its home nearest the player, never beyond.
  PlayerCharacter* player = x.f.player_in(farm, {110, 55});
  bool nearest_seen = false;
  // Going to the player is a random choice, so it has to turn up at least once in 300 decisions,
  // while every target must lie within the home. The player at (110, 55) is left of it, which
  // makes the nearest point (130, 55).
  for (int i = 0; i < 300; ++i) {
    penned->set_position({150, 55});
    penned->decide();
    const Vec2 t = penned->_target;
    EXPECT_TRUE(t.x >= home.pos.x && t.x <= home.pos.x + home.size.x && t.y >= home.pos.y &&
                t.y <= home.pos.y + home.size.y)
        << t.x << "," << t.y;
    nearest_seen |= t == Vec2(home.pos.x, player->position().y);
  }
  EXPECT_TRUE(nearest_seen);
}

TEST(AnimalNode, AnEscapedAnimalMakesForCropPlotsSevenTimesInTen) {
  AnimalFixture x;
  const double t0 = AnimalFixture::T0;
  // Two tomato plots are the bait; the apple and the bare plot must never be chosen.
  const int64_t tomato_a = GameRules::cell_id(8, 18), tomato_b = GameRules::cell_id(9, 18);
  const int64_t apple = GameRules::cell_id(11, 18), bare = GameRules::cell_id(12, 18);
  x.d.farm = {{"tilled", {tomato_a, tomato_b, apple, bare}},
              {"crops", Json::array({{{"plot", tomato_a}, {"crop", "tomato"}, {"planted_at", t0 - 60}},
                                     {{"plot", tomato_b}, {"crop", "tomato"}, {"planted_at", t0 - 60}},
                                     {{"plot", apple}, {"crop", "apple"}, {"planted_at", t0 - 60}}})},
              {"obstacles", Json::array()}};
  x.load();
  AreaView* farm = x.farm();
  x.frames(1);
  ASSERT_TRUE(farm->farm_view);
  ASSERT_EQ(farm->farm_view->plots().size(), 4u);
  // A target counts as on a plot when it is exactly 2 pixels below the plot's position and at most
  // 4 to either side.
  auto on_plot = [&](Vec2 t, int64_t id) {
    const Vec2 p = farm->farm_view->plot(id)->position();
    return t.y == p.y + 2.0f && std::abs(t.x - p.x) <= 4.0f;
  };
  AnimalNode* runaway =
      make_animal(x, farm, AnimalFixture::animal("Runaway", "chicken"), {200, 250}, {}, true, 11, true);
  // Same start and seed as the runaway, but not escaped, so any difference comes from that flag.
  AnimalNode* roamer = make_animal(x, farm, AnimalFixture::animal("Roamer", "chicken"), {200, 250}, {}, true, 11);
  int crops = 0, wrong = 0, roamer_crops = 0;
  // For a chance of 0.7, 2000 draws have a standard deviation of about 0.01, so the tolerance of
  // 0.04 is some four times that. The fixed seed makes the result repeatable.
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    const Vec2 t = runaway->roam_target();
    crops += on_plot(t, tomato_a) || on_plot(t, tomato_b);
    wrong += on_plot(t, apple) || on_plot(t, bare);
    const Vec2 r = roamer->roam_target();
    roamer_crops += on_plot(r, tomato_a) || on_plot(r, tomato_b);
  }
  EXPECT_NEAR(double(crops) / n, 0.7, 0.04);
  EXPECT_EQ(wrong, 0) << "orchard trees and bare soil are left alone";
  EXPECT_EQ(roamer_crops, 0);
}

}  // namespace
}  // namespace tw
