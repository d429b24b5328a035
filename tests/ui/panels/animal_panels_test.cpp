// The trough and pond list and the care panel over the HUD, with a gateway whose answers the
// test scripts in order.
#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "core/world.hpp"
#include "panel_fixture.hpp"
#include "ui/panels/animal_panel.hpp"
#include "ui/panels/animal_panels.hpp"
#include "ui/widgets/line_edit.hpp"

namespace tw::uitest {
namespace {

// In seconds, the unit of the clock and of the fed_at and watered_at stamps.
constexpr double DAY = 86400.0;

// Adds the foods and products that the species refer to, then sets the whole species table. The
// tests below rely on how the three differ: the chicken needs water and yields eggs, the dog is a
// guard pet without a product, and the fish yields but has no needs_water and belongs to the pond.
std::map<std::string, Json> animal_docs() {
  auto d = trade_docs();
  d["data/items/items.json"]["items"]["egg"] = {{"name", "Egg"}, {"sell_price", 12}};
  d["data/items/items.json"]["items"]["chicken_feed"] = {{"name", "Chicken Feed"}};
  d["data/items/items.json"]["items"]["dog_food"] = {{"name", "Dog Food"}};
  d["data/items/items.json"]["items"]["pond_pearl"] = {{"name", "Pond Pearl"}, {"sell_price", 40}};
  d["data/animals/animals.json"] = Json::parse(R"({"animals": {
    "chicken": {"name": "Chicken", "product_item": "egg", "production_seconds": 7200,
                "feed_items": ["chicken_feed", "wheat"], "needs_water": true, "max_count": 4},
    "dog": {"name": "Dog", "kind": "pet", "guard": true, "feed_items": ["dog_food"]},
    "fish": {"name": "Koi", "kind": "aquatic", "habitat": "pond", "product_item": "pond_pearl",
             "feed_items": ["wheat"]}
  }})");
  return d;
}

// Records what the panels want said instead of showing it. Toasts and successes are kept by the
// base. The lists grow over a whole test, so a later check also counts earlier entries unless the
// test clears them.
struct AnimalUi : PanelUi {
  std::vector<std::string> warnings, events, moments;
  void warn(const std::string& text, const std::string&) override { warnings.push_back(text); }
  void notify_event(const std::string& e) override { events.push_back(e); }
  // Kind and gain are joined into one string, so a shared petting with a synergy of 3 is kept as
  // "pet_together 3".
  void couple_moment(const std::string& kind, int64_t gain) override {
    moments.push_back(kind + " " + std::to_string(gain));
  }
};

// What the gateway itself toasts.
struct GatewayToasts : NetNotifier {
  // Kept apart from the lists in AnimalUi, so that a test can tell a message of the gateway from
  // one of the panel.
  std::vector<std::string> shown;
  void toast(const std::string& text, const std::string&, const std::string&) override { shown.push_back(text); }
  void play_sound(const std::string&) override {}
};

class AnimalPanelTest : public PanelTest {
 protected:
  AnimalPanelTest() : PanelTest(animal_docs()) {
    // The panel registry is static and outlives the fixture. Its factories must be copied before
    // register_animal_panels runs, or the copy would already hold the new ones and the destructor
    // would put back nothing.
    for (const GameUI::PanelEntry& e : GameUI::PANELS()) _old.emplace_back(e.key, e.make);
    register_animal_panels();
    f.services.ui_link = &aui;
    net->set_notifier(&gateway);
    // A copy of the stored definition, changed and then set again under the same key. The pen
    // starts at cell 10, 10 and is 6 wide and 5 high, so a home at 12, 12 lies inside it and one
    // at 3, 3 outside.
    AreaDefinition farm = *f.data.areas.find("farm");
    farm.raw["pen_rect"] = {10, 10, 6, 5};
    f.data.areas.set("farm", farm);
  }
  ~AnimalPanelTest() override {
    for (auto& [key, make] : _old) GameUI::register_panel(key, make);
  }

  // The HUD in the area with the animals, the can's water and the world's features.
  void with(Json animals, int64_t water = 5, Json features = Json::object(), const std::string& area = "farm") {
    Json world = {{"features", features}, {"clock_epoch", f.clock.now() - 4 * 75.0}};
    open_hud(area, world, {{"water", water}});
    // The patch replaces the animal list as a whole, so a table of cases can call this again and
    // again without animals piling up. It comes after open_hud, so the HUD receives it as a change
    // to a running world.
    f.world.apply_patch({{"animals", animals}, {"inventory", {{"wheat", 3}, {"dog_food", 1}}}}, -1, false);
    f.h.step(2);
  }
  double now() const { return f.clock.now(); }
  // Fields in extra replace defaults of the same name. Without extra the hen has neither fed_at
  // nor watered_at, and therefore counts as both hungry and thirsty.
  Json hen(const std::string& id, Json extra = Json::object()) const {
    Json a = {{"id", id}, {"species", "chicken"}, {"name", "Pip"}, {"personality", "curious"}, {"happiness", 80}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
    return a;
  }
  // An empty result can mean no open panel, no node of that name or a node without text, so a
  // check for empty text also passes when the line was not built at all.
  std::string text_of(const std::string& name) {
    GamePanel* p = hud->current_panel();
    Node* n = p ? p->body->find_child(name) : nullptr;
    return n ? n->text() : "";
  }
  // The actions in the order they reached the backend, refused ones included.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& c : backend->calls) out.push_back(c.action);
    return out;
  }

  AnimalUi aui;
  GatewayToasts gateway;

 private:
  std::vector<std::pair<std::string, GameUI::PanelFactory>> _old;
};

// Both meters run from 100 to 0 over 21600 s: a meal 10800 s ago leaves 50%, and water given 5400
// s ago leaves 1 - 5400 / 21600, or 75%. The water and happiness stay the same in each case to
// show that the meal moves the food meter alone.
TEST_F(AnimalPanelTest, TheFoodMeterCountsDownFromTheLastMealAndReadsZeroWithoutOne) {
  struct Case {
    const char* what;
    // Json rather than double, so that a case can hold null for an animal without a meal.
    Json fed_at;
    const char* meter;
  };
  const Case cases[] = {
      {"fed a whole interval ago", now() - 21600, "Food 0%"},
      {"never fed", nullptr, "Food 0%"},
      {"fed half an interval ago", now() - 10800, "Food 50%"},
      {"fed just now", now(), "Food 100%"},
  };
  for (const Case& c : cases) {
    with({hen("h1", {{"fed_at", c.fed_at}, {"watered_at", now() - 5400}})});
    ASSERT_NE(show("animal", {{"animal", "h1"}}), nullptr) << c.what;
    EXPECT_TRUE(shows(c.meter)) << c.what;
    EXPECT_TRUE(shows("Water 75%")) << c.what;
    EXPECT_TRUE(shows("Happy 80%")) << c.what;
    // Closed and stepped before the next case, so that its checks read a panel built from its own
    // animal.
    hud->close_panel();
    f.h.step();
  }
  // An interval of zero gives 0 instead of a division by zero.
  EXPECT_EQ(AnimalPanel::_left(now() - 1.0, 0.0, now()), 0);
  // A meal stamped 600 s ahead of the clock would come to about 103% and is held at 100.
  EXPECT_EQ(AnimalPanel::_left(now() + 600.0, 21600.0, now()), 100);
}

// The limit here is four days after the last meal. Three days without food leave "1d 0h". Exactly
// two days left still reads as plain hunger, so the warning starts strictly below two. Five days
// are past the limit, and the time left is held at 0s instead of going negative. The sickness
// limit is set to ten days, beyond the longest case.
TEST_F(AnimalPanelTest, AHungryPetIsWarnedOnlyInsideItsLastTwoDays) {
  // Sickness speaks first; it must come later than the warning for the warning to show.
  f.data.balance["animals"]["sick_after_seconds"] = 10 * DAY;
  struct Case {
    const char* what;
    double fed_ago;
    const char* status;
  };
  const Case cases[] = {
      {"fed three days ago", 3 * DAY, "Hungry  •  feed Rex within 1d 0h or they won't make it"},
      {"exactly two days left", 2 * DAY, "Hungry"},
      {"long past the limit", 5 * DAY, "Hungry  •  feed Rex within 0s or they won't make it"},
      {"fed an hour ago", 3600, "Well fed"},
  };
  for (const Case& c : cases) {
    Json dog = {{"id", "d1"}, {"species", "dog"}, {"name", "Rex"}, {"personality", "chatty"}, {"happiness", 95},
                {"level", 2}, {"fed_at", now() - c.fed_ago}};
    with({dog});
    ASSERT_NE(show("animal", {{"animal", "d1"}}), nullptr) << c.what;
    // The whole line is compared, so a plain "Hungry" also proves that the warning is absent.
    EXPECT_EQ(text_of("Status"), c.status) << c.what;
    hud->close_panel();
    f.h.step();
  }
  // The heading of a guard pet.
  with({{{"id", "d1"}, {"species", "dog"}, {"name", "Rex"}, {"personality", "chatty"}, {"happiness", 95},
         {"level", 2}, {"fed_at", now() - 3600}}});
  show("animal", {{"animal", "d1"}});
  EXPECT_TRUE(shows("Rex the dog"));
  EXPECT_TRUE(shows("Personality: chatty  •  feeling over the moon  •  level 2  •  guard strength 2/5"));
  EXPECT_TRUE(shows("Eats: Dog Food (1)"));
  // The guard line takes the place of the yield line: the dog's definition has guard set and no
  // product_item.
  EXPECT_FALSE(text_of("Guard").empty());
  EXPECT_TRUE(text_of("Yield").empty());
}

// The three states hold together, so this pins down which one is reported. The care panel and the
// list use different wording, and both have to put sickness first.
TEST_F(AnimalPanelTest, SicknessOutranksEveryOtherStateInThePanelAndTheList) {
  // Hungry, thirsty and past the point of sickness all at once.
  with({hen("h1", {{"fed_at", now() - 2 * DAY}, {"watered_at", now() - 2 * DAY}})});
  show("animal", {{"animal", "h1"}});
  EXPECT_EQ(text_of("Status"),
            "Feeling unwell from being left hungry or thirsty too long. Feed and water them soon, or they may not "
            "make it.");
  hud->close_panel();
  f.h.step();
  show("animals", {{"mode", "trough"}});
  EXPECT_TRUE(shows("Sick! Needs food and water"));
  // The sick text replaces the hunger text in the row; it is not added to it.
  EXPECT_FALSE(shows("Hungry"));
}

// The order of the questions matters. A hen with neither stamp is told to be hungry, so food is
// asked about before water. Once next_product_at is set, the line follows that time: a countdown
// before it, ready after it. Water given 30000 s ago has run out, since it lasts 21600 s, yet the
// countdown stays and only gains a thirst note.
TEST_F(AnimalPanelTest, TheStatusFollowsTheProductionCycle) {
  struct Case {
    const char* what;
    Json extra;
    const char* status;
  };
  const Case cases[] = {
      {"never fed", Json::object(), "Hungry: feed to start the next egg"},
      {"fed, not watered", {{"fed_at", now() - 60}}, "Thirsty: needs water before the egg is ready"},
      {"fed and watered", {{"fed_at", now() - 60}, {"watered_at", now() - 60}, {"next_product_at", now() + 3600}},
       "Next egg in 1h 00m"},
      {"ready", {{"fed_at", now() - 7200}, {"watered_at", now() - 7200}, {"next_product_at", now() - 1}},
       "Ready to collect egg!"},
      {"watered long ago", {{"fed_at", now() - 7200}, {"watered_at", now() - 30000}, {"next_product_at", now() + 60}},
       "Next egg in 1m 00s  •  getting thirsty"},
  };
  for (const Case& c : cases) {
    with({hen("h1", c.extra)});
    show("animal", {{"animal", "h1"}});
    EXPECT_EQ(text_of("Status"), c.status) << c.what;
    hud->close_panel();
    f.h.step();
  }
}

// The fence matters just for a hen that belongs to the pen: without one she wanders off, with one
// she stays in. A home outside the pen reads as roaming even with a fence, and a missing home cell
// counts as the pen.
TEST_F(AnimalPanelTest, WhereAHenLivesDependsOnItsHomeCellAndTheFence) {
  struct Case {
    const char* what;
    Json home_x, home_y;
    bool fence;
    const char* where;
  };
  const Case cases[] = {
      {"in the pen, no fence", 12, 12, false, "wandering off (a fence keeps them in the pen)"},
      {"in the pen, a fence", 12, 12, true, "in the pen"},
      {"no home cell, a fence", nullptr, nullptr, true, "in the pen"},
      {"home outside the pen", 3, 3, true, "roaming the farm"},
  };
  for (const Case& c : cases) {
    // Without a fence the key is left out altogether; it is not set to false.
    Json features = Json::object();
    if (c.fence) features["fence"] = true;
    with({hen("h1", {{"home_x", c.home_x}, {"home_y", c.home_y}})}, 5, features);
    show("animal", {{"animal", "h1"}});
    // Built from animal_docs: 7200 production seconds give "2h 00m" and the egg's sell_price gives
    // 12. The hen's own happiness of 80 does not change this line, which names the bonus from 90%
    // as a general rule.
    const std::string gives = "Gives 1 egg every 2h 00m after a meal (2 at 90%+ happiness)  •  sells for 12 each";
    EXPECT_EQ(text_of("Yield"), gives + "  •  " + c.where) << c.what;
    hud->close_panel();
    f.h.step();
  }
}

// Of the six animals the trough takes the three hens. The dog, the pond fish and a species without
// a definition are left out. Dot drank 60 s ago, so two of the three hens are thirsty and the
// button counts two.
TEST_F(AnimalPanelTest, TheTroughListsItsAnimalsAndWatersOnlyTheThirstyWhileTheCanHoldsWater) {
  const Json animals = {hen("h1"), hen("h2", {{"name", "Dot"}, {"watered_at", now() - 60}, {"fed_at", now() - 60}}),
                        hen("h3", {{"name", "Lu"}}),
                        {{"id", "d1"}, {"species", "dog"}, {"name", "Rex"}},
                        {{"id", "k1"}, {"species", "fish"}, {"name", "Goldie"}},
                        {{"id", "x1"}, {"species", "dragon"}, {"name", "Smok"}}};
  with(animals, 5);
  show("animals", {{"mode", "trough"}});
  EXPECT_EQ(hud->current_panel()->title_text, "Water trough");
  EXPECT_EQ(text_of("Can"), "Your can has 5 water. Each thirsty animal needs 1. Fill up at the well.");
  for (const char* id : {"h1", "h2", "h3"}) EXPECT_NE(button("Care_" + std::string(id)), nullptr) << id;
  for (const char* id : {"d1", "k1", "x1"}) EXPECT_EQ(button("Care_" + std::string(id)), nullptr) << id;
  ui::Button* all = button("WaterAll");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->text(), "Water 2 thirsty animals");
  EXPECT_FALSE(all->disabled());

  // The can runs dry after the first: the round stops, warns once and counts what it did.
  backend->answers = {{{"ok", true}, {"result", {{"animal", "h1"}}}}, {{"ok", false}, {"error", "need_water"}}};
  press(all);
  // Time has to pass for the round to receive its answers, as the second request waits on the
  // first.
  f.h.advance(0.2);
  EXPECT_EQ(sent(), (std::vector<std::string>{"water_animal", "water_animal"}));
  EXPECT_EQ(backend->calls[0].payload, Json({{"animal", "h1"}}));
  // The second request goes to h3: Dot is listed between them but is skipped because she is not
  // thirsty.
  EXPECT_EQ(backend->calls[1].payload, Json({{"animal", "h3"}}));
  EXPECT_EQ(aui.warnings, (std::vector<std::string>{"Your watering can is empty. Fill it up at the well."}));
  // The empty can is reported once, by the panel; the gateway adds no toast of its own for
  // need_water.
  EXPECT_TRUE(gateway.shown.empty());
  EXPECT_EQ(aui.successes, (std::vector<std::string>{"Watered 1 animal."}));
  EXPECT_EQ(aui.events, (std::vector<std::string>{"water_animal"}));
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "splash"), sounds.end());
  EXPECT_NE(hud->current_panel(), nullptr);

  // Another refusal stops the round silently and, with nothing watered, toasts nothing.
  backend->calls.clear();
  // The scripted answers changed nothing in the world, so the hens still count as thirsty and the
  // button can start another round.
  backend->answers = {{{"ok", false}, {"error", "not_thirsty"}}};
  press(button("WaterAll"));
  f.h.advance(0.2);
  EXPECT_EQ(backend->calls.size(), 1u);
  // Both counts include the entry from the first round, so 1 means that nothing was added.
  EXPECT_EQ(aui.warnings.size(), 1u);
  EXPECT_EQ(aui.successes.size(), 1u);

  // An empty can disables the button.
  f.world.apply_patch({{"members", {{{"user_id", "me"}, {"name", "Me"}, {"water", 0}}}}}, -1, false);
  f.h.step(2);
  // Looked up again rather than kept from before, because the list may have been rebuilt when the
  // water changed.
  ASSERT_NE(button("WaterAll"), nullptr);
  EXPECT_TRUE(button("WaterAll")->disabled());
  EXPECT_EQ(text_of("Can"), "Your can has 0 water. Each thirsty animal needs 1. Fill up at the well.");
}

// The first half opens the list without a mode, which gives the pond. A thirsty hen in the world
// brings neither a row nor the watering button here.
TEST_F(AnimalPanelTest, ThePondListsOnlyPondAnimalsAndSaysSoWhenThereAreNone) {
  with({hen("h1")});
  show("animals");
  EXPECT_EQ(hud->current_panel()->title_text, "Koi pond");
  EXPECT_TRUE(shows("No koi yet. Hazel's General Store sells them once you have a pond."));
  EXPECT_EQ(button("WaterAll"), nullptr);
  EXPECT_EQ(button("Care_h1"), nullptr);
  hud->close_panel();
  f.h.step();

  with({hen("h1"), {{"id", "k1"}, {"species", "fish"}, {"name", "Goldie"}}});
  show("animals", {{"mode", "pond"}});
  EXPECT_FALSE(shows("No koi yet. Hazel's General Store sells them once you have a pond."));
  EXPECT_TRUE(shows("Goldie"));
  EXPECT_TRUE(shows("Hungry"));
  // "Care" swaps the list for the care panel of that animal.
  press(button("Care_k1"));
  GamePanel* care = hud->current_panel();
  ASSERT_NE(care, nullptr);
  EXPECT_EQ(care->name(), "AnimalPanel");
  EXPECT_EQ(care->title_text, "Goldie");
  // The heading uses the species' display name in lower case, "Koi" from the definition, and not
  // its key "fish".
  EXPECT_TRUE(shows("Goldie the koi"));
}

// Picking up needs both livestock and the farm, so the same chicken loses the button in the
// bedroom and the koi has none even on the farm. Collect follows the product and Water follows
// needs_water, while Pet is there for each of them.
TEST_F(AnimalPanelTest, PickUpIsOfferedForLivestockOnTheFarmAndCollectNeverForPets) {
  struct Case {
    const char* species;
    const char* area;
    bool pick_up, collect, water;
  };
  const Case cases[] = {
      {"chicken", "farm", true, true, true},
      {"chicken", "bedroom", false, true, true},
      {"dog", "farm", false, false, false},
      {"fish", "farm", false, true, false},
  };
  for (const Case& c : cases) {
    with({{{"id", "a1"}, {"species", c.species}, {"name", "Bo"}}}, 3, Json::object(), c.area);
    show("animal", {{"animal", "a1"}});
    const std::string what = std::string(c.species) + " in " + c.area;
    EXPECT_EQ(button("PickUp") != nullptr, c.pick_up) << what;
    EXPECT_EQ(button("Collect") != nullptr, c.collect) << what;
    EXPECT_EQ(button("Water") != nullptr, c.water) << what;
    ASSERT_NE(button("Pet"), nullptr) << what;
    EXPECT_FALSE(button("Pet")->disabled()) << what;
    if (c.water) {
      EXPECT_EQ(button("Water")->text(), "Water (3)") << what;
    }
    hud->close_panel();
    f.h.step();
  }
}

// Picking up is settled on the player alone: the panel closes at once, with no time advanced, and
// no request goes out at this point.
TEST_F(AnimalPanelTest, PickingUpPutsTheHenInThePlayersArms) {
  with({hen("h1")});
  show("animal", {{"animal", "h1"}});
  ASSERT_NE(hud->player(), nullptr);
  press(button("PickUp"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_EQ(hud->player()->carrying_animal, "h1");
  EXPECT_TRUE(backend->calls.empty());
}

TEST_F(AnimalPanelTest, RenamingSendsTheTrimmedNameAndABlankFieldSendsNothing) {
  with({hen("h1")});
  show("animal", {{"animal", "h1"}});
  // The cast gives null if the node is missing or is another kind of widget, which the next check
  // catches.
  auto* field = dynamic_cast<ui::LineEdit*>(hud->current_panel()->body->find_child("NameField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Pip");
  EXPECT_EQ(field->max_length(), 16);
  for (const char* blank : {"", "   "}) {
    field->set_text(blank);
    press(button("Rename"));
    EXPECT_TRUE(backend->calls.empty()) << "'" << blank << "'";
  }
  field->set_text("  Clover ");
  press(button("Rename"));
  // Exactly one call in all, so the two blank tries before it left nothing behind. Unlike the care
  // actions, renaming keeps the panel open.
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "name_animal");
  EXPECT_EQ(backend->calls[0].payload, Json({{"animal", "h1"}, {"name", "Clover"}}));
  EXPECT_NE(hud->current_panel(), nullptr);
}

TEST_F(AnimalPanelTest, CareActionsWorkHideThePanelAndSpeakForTheAnswer) {
  Json dog = {{"id", "d1"}, {"species", "dog"}, {"name", "Rex"}, {"fed_at", now() - DAY}};
  with({hen("h1", {{"fed_at", now() - 7200}, {"watered_at", now() - 7200}, {"next_product_at", now() - 1}}), dog});

  // Feeding a hungry dog: no item chosen, its bark, the tutorial's step, and the panel goes.
  show("animal", {{"animal", "d1"}});
  press(button("Feed"));
  f.h.advance(0.2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_EQ(sent(), std::vector<std::string>{"feed_animal"});
  EXPECT_EQ(backend->calls[0].payload, Json({{"animal", "d1"}}));
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "bark"), sounds.end());
  EXPECT_EQ(aui.events, std::vector<std::string>{"feed"});

  // Toasts and moments are both compared in full, so each case also proves that the other kind of
  // message stays away.
  struct Case {
    const char* what;
    Json result;
    std::vector<std::string> toasts, moments;
  };
  // Petting together reports a couple moment with the synergy as its gain and shows no toast.
  // Otherwise a toast names the animal, and the cuddle flag decides which of the two texts it
  // gets.
  const Case pets[] = {
      {"together", {{"together", true}, {"synergy", 3}}, {}, {"pet_together 3"}},
      {"on cooldown", {{"together", false}, {"cuddle", true}}, {"Rex loved the cuddle."}, {}},
      {"alone", {{"together", false}, {"synergy", 0}}, {"Rex loved that."}, {}},
  };
  for (const Case& c : pets) {
    aui.toasts.clear();
    aui.moments.clear();
    show("animal", {{"animal", "d1"}});
    backend->answers = {{{"ok", true}, {"result", c.result}}};
    press(button("Pet"));
    f.h.advance(0.2);
    EXPECT_EQ(hud->current_panel(), nullptr) << c.what;
    std::vector<std::string> toasts;
    for (const auto& t : aui.toasts) toasts.push_back(t.text);
    EXPECT_EQ(toasts, c.toasts) << c.what;
    EXPECT_EQ(aui.moments, c.moments) << c.what;
  }

  // A refused petting only closes the panel.
  aui.toasts.clear();
  show("animal", {{"animal", "d1"}});
  backend->answers = {{{"ok", false}, {"error", "no_animal"}}};
  press(button("Pet"));
  f.h.advance(0.2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_TRUE(aui.toasts.empty());

  // Collecting: the answer's count and item name.
  show("animal", {{"animal", "h1"}});
  // The button is enabled because next_product_at lies one second in the past.
  ASSERT_FALSE(button("Collect")->disabled());
  backend->answers = {{{"ok", true}, {"result", {{"animal", "h1"}, {"item", "egg"}, {"qty", 2}}}}};
  press(button("Collect"));
  f.h.advance(0.2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  // This list was not cleared since the start of the test, so it also shows that feeding and
  // petting report no success of their own.
  EXPECT_EQ(aui.successes, std::vector<std::string>{"+2 Egg"});
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "harvest"), sounds.end());
}

// The panel knows the can is empty and warns before sending anything. In the trough's round above,
// the same warning follows a refusal from the backend instead.
TEST_F(AnimalPanelTest, WateringWithAnEmptyCanWarnsAndKeepsThePanel) {
  with({hen("h1")}, 0);
  show("animal", {{"animal", "h1"}});
  ui::Button* water = button("Water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->text(), "Water (0)");
  press(water);
  EXPECT_EQ(aui.warnings, std::vector<std::string>{"Your watering can is empty. Fill it up at the well."});
  EXPECT_TRUE(backend->calls.empty());
  ASSERT_NE(hud->current_panel(), nullptr);
  // The panel must not be left busy, since no answer will come to end the task.
  EXPECT_FALSE(hud->current_panel()->in_task());
}

// The second hen stays in the world, so the panel closes because its own animal is missing and not
// because the list is empty.
TEST_F(AnimalPanelTest, TheCarePanelClosesWhenItsAnimalIsGone) {
  with({hen("h1"), hen("h2")});
  show("animal", {{"animal", "h1"}});
  ASSERT_NE(hud->current_panel(), nullptr);
  f.world.apply_patch({{"animals", Json::array({hen("h2")})}}, -1, false);
  f.h.step(3);
  EXPECT_EQ(hud->current_panel(), nullptr);
}

}  // namespace
}  // namespace tw::uitest
