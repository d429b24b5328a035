/*
 * Exercises the things a player can walk up to, from shop boards and the well to the fence gate,
 * and checks their prompts, icons, panels, server requests and sounds. A test fills the fixture's
 * fields, calls load() to make them current, then calls interact() and steps the engine so that
 * the scripted server answer arrives. The Ui struct records what reaches the interface and the
 * fixture's net log what is sent. Several tests change the state and load() again on the same
 * node, which shows that prompts follow the current state.
 */
#include "world/board_interactable.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_device.hpp"
#include "support/dressing_fixture.hpp"
#include "world/area_dressing.hpp"
#include "world/fence_gate.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

using test::DressingFixture;

// The interface stand-in, also keeping hints, successes and tutorial events.
struct Ui : test::StandInUi {
  struct Hint {
    std::string key, text, icon;
    double hours;
  };
  std::vector<Hint> hints;
  std::vector<Toast> successes;
  std::vector<std::string> events;
  // Records each call and returns true without applying the interval in every_hours. An unchanged
  // hint count in a test therefore means that no hint was asked for, not that one was held back.
  bool hint(const std::string& key, const std::string& text, const std::string& icon, double every_hours,
            bool) override {
    hints.push_back({key, text, icon, every_hours});
    return true;
  }
  void success(const std::string& text, const std::string& icon) override { successes.push_back({text, icon}); }
  void notify_event(const std::string& event) override { events.push_back(event); }
};

// Adds the recording interface and silent audio to the dressing fixture. Members are built in
// declaration order, so device must stay above audio, which takes it in its initializer.
struct Boards : DressingFixture {
  Ui ui;
  audio::SilentAudioDevice device;
  Audio audio{device};
  Boards() {
    f.services.ui_link = &ui;
    audio.start();
    f.services.audio = &audio;
  }
  BoardInteractable* make(const std::string& action, const std::string& target = "", const std::string& label = "") {
    // The fields are filled in after the node has joined the tree, so these tests rely on the node
    // reading action, target and label_text when asked, not while it is being constructed.
    auto* b = f.h.root()->make_child<BoardInteractable>(f.services);
    b->action = action;
    b->target = target;
    b->label_text = label;
    return b;
  }
  // The sound effects started so far, with their volumes.
  std::vector<std::pair<std::string, double>> sounds() const {
    // Each voice slot reports one sound, so the list follows slot order, not the order of
    // starting, and holds at most kVoices entries.
    std::vector<std::pair<std::string, double>> out;
    for (int v = 0; v < Audio::kVoices; ++v) {
      const auto st = audio.player(Audio::Player::Voice0, v);
      if (!st.sound.empty()) out.push_back({st.sound, st.volume_db});
    }
    return out;
  }
  bool sounded(const std::string& name) const {
    for (const auto& s : sounds())
      if (s.first == name) return true;
    return false;
  }
};

TEST(BoardInteractable, EveryActionHasItsPromptAndIcon) {
  Boards d;
  d.set_hour(12.0);
  d.build("workshop");
  // Only the workshop gets an upkeep entry. That separates "Go into the Workshop" below from the
  // rows for the greenhouse and the barn, which ask for payment.
  d.upkeep = {{"workshop", 2e9}};
  d.me = {{"water", 2}};
  d.load();
  struct Case {
    const char *action, *target, *label, *prompt, *icon;
  };
  // The rows cover different uses of the label: coming_soon and sign show it alone, shop sets it
  // into a sentence, projects does not show it. For station the target picks the icon, so
  // feed_mill gives "mill" and workshop gives "hammer".
  const Case cases[] = {
      {"shop", "seed_store", "Seed Store", "Shop at the Seed Store", "shop"},
      {"market", "market", "Market", "Sell at the market", "sell"},
      {"notes", "", "Mailbox", "Check the mailbox", "note"},
      {"quests", "", "Notice board", "Read the notice board", "quest"},
      {"projects", "", "Project board", "Couple projects", "hammer"},
      {"coming_soon", "", "The old bridge", "The old bridge", "info"},
      {"unlock_door", "living_room", "living room", "Open the living room", "lock"},
      {"well", "", "Well", "Fill your watering can (2/6)", "water_drop"},
      {"trough", "", "Water trough", "Water the animals", "water_drop"},
      {"station", "feed_mill", "Feed Mill", "Use the Feed Mill", "mill"},
      {"station", "workshop", "Workshop", "Use the Workshop", "hammer"},
      {"pond", "pond", "Koi pond", "Visit the koi pond", "fish"},
      {"needs_feature", "second_floor", "attic", "Stairs to the attic", "lock"},
      {"enter", "workshop", "Workshop", "Go into the Workshop", "home"},
      {"enter", "greenhouse", "Greenhouse", "The greenhouse needs its upkeep paid", "coin"},
      {"upkeep", "workshop", "Workshop", "Workshop: upkeep", "coin"},
      {"upkeep", "barn", "Barn", "The barn needs its upkeep paid", "coin"},
      {"storage", "", "Chest", "Open the storage chest", "bag"},
      {"sign", "", "To the farm", "To the farm", "info"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.target);
    BoardInteractable* b = d.make(c.action, c.target, c.label);
    EXPECT_EQ(b->get_prompt(), c.prompt);
    EXPECT_EQ(b->get_icon(), c.icon);
    EXPECT_TRUE(b->can_interact());
    // make() does not set reach, so the 26 comes from the class itself.
    EXPECT_FLOAT_EQ(b->reach, 26.0f);
  }
}

TEST(BoardInteractable, PanelsOpenWithTheirArguments) {
  Boards d;
  d.set_hour(12.0);
  d.load();
  PlayerCharacter* p = d.f.h.root()->make_child<PlayerCharacter>(d.f.services);
  struct Case {
    const char *action, *target, *panel;
    Json args;
  };
  // The trough and the pond share the "animals" panel and differ only in the mode argument. Rows
  // without arguments expect an empty object.
  const Case cases[] = {
      {"shop", "seed_store", "shop", {{"shop", "seed_store"}}},
      {"market", "market", "market", Json::object()},
      {"notes", "", "notes", Json::object()},
      {"quests", "", "quests", Json::object()},
      {"projects", "", "projects", Json::object()},
      {"unlock_door", "living_room", "unlocks", {{"highlight", "living_room"}}},
      {"trough", "", "animals", {{"mode", "trough"}}},
      {"pond", "pond", "animals", {{"mode", "pond"}}},
      {"station", "feed_mill", "cooking", {{"station", "feed_mill"}}},
      {"upkeep", "barn", "upkeep", {{"building", "barn"}}},
      {"storage", "", "storage", Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The recorder is shared by all rows. Without clearing it, the comparison with a single panel
    // would fail from the second row on.
    d.ui.opened.clear();
    d.ui.opened_args.clear();
    d.make(c.action, c.target, "X")->interact(*p);
    d.f.h.step();
    ASSERT_EQ(d.ui.opened, std::vector<std::string>{c.panel});
    EXPECT_EQ(d.ui.opened_args[0], c.args);
  }
  // The net log is not cleared between rows, so this covers the whole loop: eleven interactions,
  // two requests, and nothing sent by the other nine.
  EXPECT_EQ(d.net.names(), (std::vector<std::string>{"visit", "visit"})) << "the shop and the market count a visit";
  EXPECT_EQ(d.net.log.sent[0].payload, Json({{"place", "seed_store"}}));
  EXPECT_EQ(d.net.log.sent[1].payload, Json({{"place", "market"}}));
}

TEST(BoardInteractable, AtNightShopsSayTheyAreClosedAndStillOpenTheirPanel) {
  Boards d;
  d.set_hour(22.0);
  // The scripted refusal shows that opening the panel does not depend on the visit being accepted.
  // The two steps after interact() give the refusal time to arrive before the toasts are checked.
  d.net.log.answers["visit"] = {{"ok", false}, {"error", "closed"}};
  d.load();
  PlayerCharacter* p = d.f.h.root()->make_child<PlayerCharacter>(d.f.services);
  BoardInteractable* shop = d.make("shop", "general_store", "General Store");
  BoardInteractable* market = d.make("market", "market", "Market");
  EXPECT_EQ(shop->get_prompt(), "The General Store is closed for the night");
  EXPECT_EQ(market->get_prompt(), "The market is closed for the night");
  shop->interact(*p);
  d.f.h.step(2);
  EXPECT_EQ(d.ui.opened, std::vector<std::string>{"shop"});
  EXPECT_TRUE(d.ui.toasts.empty()) << "a failed visit is quiet";
  d.set_hour(9.0);
  d.load();
  EXPECT_EQ(shop->get_prompt(), "Shop at the General Store") << "recomputed, not rebuilt";
}

TEST(BoardInteractable, TheWellFillsTheCanAndReadsFullWhenItIs) {
  Boards d;
  d.me = {{"water", 6}};
  d.load();
  PlayerCharacter* p = d.f.h.root()->make_child<PlayerCharacter>(d.f.services);
  BoardInteractable* well = d.make("well", "", "Well");
  EXPECT_EQ(well->get_prompt(), "Your can is full");

  // Refused by the server: nothing of the success happens.
  d.net.log.answers["fetch_water"] = {{"ok", false}, {"error", "already_full"}};
  // The request goes out even though the prompt already says the can is full; the decision is left
  // to the server.
  well->interact(*p);
  d.f.h.step(2);
  EXPECT_EQ(d.net.names(), std::vector<std::string>{"fetch_water"});
  EXPECT_TRUE(d.ui.successes.empty());
  EXPECT_TRUE(d.ui.events.empty());
  EXPECT_EQ(p->find_child("Above", false), nullptr);

  // The figures come inside "result", as the server answers them.
  d.net.log.answers["fetch_water"] = {{"ok", true}, {"result", {{"water", 6}}}};
  d.me = {{"water", 3}};
  d.load();
  EXPECT_EQ(well->get_prompt(), "Fill your watering can (3/6)");
  well->interact(*p);
  d.f.h.step(2);
  ASSERT_EQ(d.ui.successes.size(), 1u);
  // The 6 comes from the server's answer, since the loaded state still says 3.
  EXPECT_EQ(d.ui.successes[0].text, "Watering can filled (6/6)");
  EXPECT_EQ(d.ui.successes[0].icon, "water_drop");
  EXPECT_EQ(d.ui.events, std::vector<std::string>{"fetch_water"});
  EXPECT_TRUE(d.sounded("fill_water"));
  // The cast gives null both for a missing child and for one that is not a Sprite, so the
  // assertion below covers both before the pointer is used.
  auto* drop = dynamic_cast<Sprite*>(p->find_child("Above", false));
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->position(), Vec2(0, -30));
  EXPECT_EQ(drop->z_index(), 25);
  // At 60 steps a second, the two steps above plus 1.7 s make about 1.73 s, just inside the hold.
  // Another 0.5 s reaches about 2.23 s, by which time the fade must be over.
  d.f.h.advance(1.7);
  ASSERT_NE(p->find_child("Above", false), nullptr) << "held for 1.8 s";
  d.f.h.advance(0.5);
  EXPECT_EQ(p->find_child("Above", false), nullptr) << "then faded and removed";
}

TEST(BoardInteractable, StairsStopTakingFocusOnceBuiltAndPointToTheProject) {
  Boards d;
  d.load();
  PlayerCharacter* p = d.f.h.root()->make_child<PlayerCharacter>(d.f.services);
  BoardInteractable* stairs = d.make("needs_feature", "second_floor", "attic");
  // A feature the data does not name falls back to its raw id in the toast, while second_floor is
  // shown as "Second Floor".
  BoardInteractable* unknown = d.make("needs_feature", "sky_bridge", "roof");
  EXPECT_TRUE(stairs->shows_prompt());
  stairs->interact(*p);
  unknown->interact(*p);
  ASSERT_EQ(d.ui.toasts.size(), 2u);
  EXPECT_EQ(d.ui.toasts[0].text, "Build the Second Floor couple project to open the attic.");
  EXPECT_EQ(d.ui.toasts[0].icon, "hammer");
  EXPECT_EQ(d.ui.toasts[1].text, "Build the sky_bridge couple project to open the roof.");
  EXPECT_EQ(d.ui.opened, (std::vector<std::string>{"projects", "projects"}));
  d.build("second_floor");
  d.load();
  EXPECT_FALSE(stairs->shows_prompt()) << "without a reload";
  // The two answers part here: the prompt is withdrawn although can_interact() stays true, so
  // neither can stand in for the other.
  EXPECT_TRUE(stairs->can_interact());
}

TEST(BoardInteractable, ADamagedBuildingOffersTheRepairUntilOneRunsThenLetsThePlayerIn) {
  Boards d;
  d.build("greenhouse");
  d.damage = {{"greenhouse", {{"at", 1.0}}}};
  d.load();
  auto* root = d.f.h.root()->make_child<WorldRoot>(d.f.services);
  d.f.h.step();
  root->load_area("farm");
  d.f.h.step();
  BoardInteractable* door = nullptr;
  // The dressing makes this door itself, so it is found by its action. A Ref to a freed node gives
  // null, which the cast passes on. With several matches the last would win, but only the
  // greenhouse is built here.
  for (const Ref<Node>& n : root->area()->dressing->feature_nodes())
    if (auto* b = dynamic_cast<BoardInteractable*>(n.get()); b && b->action == "enter") door = b;
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->get_prompt(), "Repair the storm-damaged greenhouse");
  EXPECT_EQ(door->get_icon(), "hammer");
  door->interact(*root->player());
  EXPECT_EQ(d.ui.opened, std::vector<std::string>{"upkeep"});
  EXPECT_EQ(d.ui.opened_args[0], Json({{"building", "greenhouse"}}));
  EXPECT_FALSE(root->travelling());

  // Adding repair_until marks a repair as running, which ends the repair offer. The greenhouse has
  // no upkeep entry, so the unpaid state shows through, and the same door now gives a hint and
  // lets the player travel.
  d.damage = {{"greenhouse", {{"at", 1.0}, {"repair_until", 2e9}}}};
  d.load();
  EXPECT_EQ(door->get_prompt(), "The greenhouse needs its upkeep paid");
  EXPECT_EQ(door->get_icon(), "coin");
  door->interact(*root->player());
  ASSERT_EQ(d.ui.hints.size(), 1u);
  // The building's id is part of the key, so another building's hint counts as a different one.
  EXPECT_EQ(d.ui.hints[0].key, "enter_stopped:greenhouse");
  EXPECT_EQ(d.ui.hints[0].text, "You can go in, but nothing can be planted until it's working again.");
  EXPECT_EQ(d.ui.hints[0].icon, "coin");
  EXPECT_DOUBLE_EQ(d.ui.hints[0].hours, 12.0);
  d.f.h.advance(1.0);
  EXPECT_EQ(root->area()->key, "greenhouse");
}

TEST(FenceGate, TheGateAsksTheServerAndItsDrawingFollowsTheFarmRecordOnly) {
  Boards d;
  d.build("fence");
  d.load();
  AreaView* a = d.f.area("farm");
  FenceGate* g = a->dressing->gate();
  ASSERT_NE(g, nullptr);
  PlayerCharacter* p = d.f.player_in(a, {300, 80});
  d.f.h.step();
  EXPECT_EQ(g->get_icon(), "hand");
  EXPECT_EQ(g->sprite()->texture().id, d.picture_id("fence_gate_closed"));

  d.net.log.answers["gate"] = {{"ok", true}, {"result", {{"open", true}}}};  // no patch yet
  g->interact(*p);
  d.f.h.step(2);
  ASSERT_EQ(d.net.log.sent.size(), 1u);
  EXPECT_EQ(d.net.log.sent[0].payload, Json({{"open", true}}));
  EXPECT_FALSE(g->is_open()) << "never changed locally";
  ASSERT_EQ(d.ui.hints.size(), 1u);
  EXPECT_EQ(d.ui.hints[0].key, "gate_open");
  EXPECT_EQ(d.ui.hints[0].text, "Close the gate behind you, or the animals will wander off and eat the garden!");
  EXPECT_EQ(d.ui.hints[0].icon, "paw");
  EXPECT_DOUBLE_EQ(d.ui.hints[0].hours, 72.0);
  bool door = false;
  // The flag turns true only at exactly -4 dB, so a missing sound and a wrong volume both fail.
  // With several door sounds the last slot decides.
  for (const auto& [name, db] : d.sounds())
    if (name == "door") door = db == -4.0;
  EXPECT_TRUE(door) << "the door sound at -4 dB";

  // The partner opened it: the farm record changes for both players alike.
  d.farm = {{"gate_open", true}};
  d.load();
  // A frame runs after load() so that the gate can bring its picture and collision box into line
  // with the record before they are checked.
  d.f.h.step();
  EXPECT_TRUE(g->is_open());
  EXPECT_EQ(g->get_prompt(), "Close the gate");
  EXPECT_EQ(g->get_icon(), "lock");
  EXPECT_EQ(g->sprite()->texture().id, d.picture_id("fence_gate_open"));
  EXPECT_TRUE(g->box()->disabled());

  d.net.log.answers["gate"] = {{"ok", true}, {"result", {{"open", false}}}};
  g->interact(*p);
  d.f.h.step(2);
  // The request is the opposite of the farm record, which still says open.
  EXPECT_EQ(d.net.log.sent.back().payload, Json({{"open", false}}));
  EXPECT_EQ(d.ui.hints.size(), 1u) << "closing shows no hint";

  d.net.log.answers["gate"] = {{"ok", false}, {"error", "locked"}};
  // Earlier door sounds may still be listed, so the count is compared before and after instead of
  // searching for the name.
  const size_t sounds = d.sounds().size();
  g->interact(*p);
  d.f.h.step(2);
  EXPECT_EQ(d.ui.hints.size(), 1u);
  EXPECT_EQ(d.sounds().size(), sounds) << "a refusal plays nothing of the gate's own";
}

}  // namespace
}  // namespace tw
