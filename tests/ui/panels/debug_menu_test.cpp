/*
 * Opens the debug menu over the HUD and checks which rows it offers, what each press sends and how
 * the outcome is reported. A test opens the menu through open_tools, presses a button by its label
 * and lets the scheduler run. It then reads the payloads from the backend that was in place: the
 * fixture's recording one or, after slow(), a SlowBackend that answers with a delay. Three records
 * are kept apart: tools holds the interface's messages, failures holds the gateway's error toasts,
 * and resyncs counts the world's requests to be fetched again.
 */
#include "ui/panels/debug_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.hpp"
#include "ui/panels/progress_fixture.hpp"
#include "ui/panels/settings_panels.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

// Answers every game action a while later, so a routine can be caught half-way.
class SlowBackend : public BackendImpl {
 public:
  explicit SlowBackend(Scheduler& sched) : _sched(sched) {}
  std::vector<Json> payloads;
  Json answer = Json{{"ok", true}, {"result", Json::object()}};
  // The payload is recorded before the wait and the answer is read after it. A test can therefore
  // see a request while it is in flight, and changing the answer in that time changes the reply to
  // that request. Calls other than game actions return at once and are not recorded.
  Task<Json> call_fn(std::string fn, Json args) override {
    if (fn != "game_action") co_return Json{{"ok", true}};
    payloads.push_back(args["p_payload"]);
    co_await _sched.wait(0.2);
    co_return answer;
  }

 private:
  Scheduler& _sched;
};

// The gateway's own failure toasts.
struct FailureToasts : NetNotifier {
  std::vector<std::string> texts;
  void toast(const std::string& text, const std::string& kind, const std::string&) override {
    // Other kinds are dropped, so an empty list means that no failure was reported, not that
    // nothing was said.
    if (kind == "error" || kind == "warning") texts.push_back(text);
  }
  void play_sound(const std::string&) override {}
};

struct ToolsStandIn : uitest::ProgressStandIn {
  std::vector<std::string> warnings;
  void warn(const std::string& text, const std::string& = "") override { warnings.push_back(text); }
};

class DebugMenuTest : public ProgressTest {
 protected:
  // The fixture's services are pointed at this class's own recorders here, before a panel is
  // opened.
  DebugMenuTest() {
    register_settings_panels();
    f.services.ui_link = &tools;
    f.services.config = config.get();
    f.world.needs_resync.connect(_links, [this] { ++resyncs; });
    net->set_notifier(&failures);
  }

  // The panel over the bedroom for a tester (release) or in a development build.
  GamePanel* open_tools(bool dev_build, Json world = Json::object(), Json sections = Json::object()) {
    if (dev_build) {
      ConfigInput in;
      // Every environment lookup comes back empty, so the variables of the machine running the
      // tests cannot alter the configuration.
      in.getenv = [](const std::string&) { return std::optional<std::string>(); };
      in.dev_build = true;
      // The services hold a plain pointer, so the configuration is kept in a member that outlives
      // this call.
      dev_config = std::make_unique<Config>(in);
      f.services.config = dev_config.get();
    } else {
      tools.is_tester = true;
    }
    with_state(std::move(world), std::move(sections));
    return open("debug");
  }
  std::vector<std::string> sections() {
    std::vector<std::string> out;
    GamePanel* p = hud->current_panel();
    // Children waiting to be deleted are skipped: after a rebuild the old headings can still hang
    // in the body beside the new ones and would be listed twice. A panel must be open when this is
    // called.
    for (const auto& c : p->body->children())
      if (c->name() == "Section" && !c->is_queued_for_deletion()) out.push_back(c->text());
    return out;
  }
  bool has_section(const std::string& s) {
    const std::vector<std::string> all = sections();
    return std::find(all.begin(), all.end(), s) != all.end();
  }
  void press(const std::string& label) {
    ui::Button* b = button(label);
    // A fatal assertion leaves only this helper, so after a wrong label the calling test still
    // runs on.
    ASSERT_NE(b, nullptr) << label;
    // Emits the signal directly instead of tapping, so a button scrolled out of view can be
    // pressed as well.
    b->pressed.emit();
  }
  // Reads the fixture's backend only; after slow() the payloads are in the SlowBackend instead.
  std::vector<Json> debug_payloads() const {
    std::vector<Json> out;
    for (const auto& s : backend->sent)
      if (s.action == "debug") out.push_back(s.payload);
    return out;
  }
  std::vector<std::string> info_texts() const {
    std::vector<std::string> out;
    for (const auto& t : tools.toasts) out.push_back(t.text);
    return out;
  }
  // A slower gateway in place of the fixture's.
  SlowBackend& slow() {
    auto b = std::make_unique<SlowBackend>(f.sched);
    SlowBackend* raw = b.get();
    slow_net = std::make_unique<Net>(f.sched, *config, std::move(b), &f.data);
    slow_net->attach(&f.world, &f.clock);
    slow_net->set_notifier(&failures);
    f.services.net = slow_net.get();
    return *raw;
  }

  ToolsStandIn tools;
  FailureToasts failures;
  std::unique_ptr<Config> dev_config;
  std::unique_ptr<Net> slow_net;
  int resyncs = 0;
  // Declared last, so it is destroyed first and the connection that captures this ends before the
  // other members go.
  ConnectionScope _links;
};

// Key order aside: the payload is the extra keys with "op" added.
::testing::AssertionResult same_payload(const Json& got, const Json& want) {
  // nlohmann::json keeps the keys of an object sorted, so parsing both dumps into it removes the
  // insertion order. Arrays still compare element by element in order.
  if (nlohmann::json::parse(got.dump()) == nlohmann::json::parse(want.dump())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.dump() << " is not " << want.dump();
}

// The order matters too: one test compares the whole list of headings with this one once the
// optional rows are gone.
const std::vector<std::string> kAlways = {"TESTING", "ECONOMY", "TIME",    "WEATHER",
                                          "SEASON",  "SPAWN",   "SYNERGY", "TELEPORT"};

TEST_F(DebugMenuTest, ATesterInAReleaseBuildGetsTesterToolsWithoutTheNetworkAndDangerRows) {
  struct Case {
    bool dev;
    const char* title;
    bool dev_rows;
  };
  // The tester case runs first and leaves is_tester set, so the second case also shows that a
  // development build's title and rows win when both apply.
  for (const Case c : {Case{false, "Tester tools", false}, Case{true, "Debug", true}}) {
    SCOPED_TRACE(c.title);
    GamePanel* p = open_tools(c.dev);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title_text, c.title);
    EXPECT_EQ(p->max_size, (Vec2{680, 360}));
    ASSERT_NE(named("Describe"), nullptr);
    EXPECT_EQ(named("Describe")->text(), f.services.config->describe());
    for (const std::string& s : kAlways) EXPECT_TRUE(has_section(s)) << s;
    EXPECT_EQ(has_section("NETWORK"), c.dev_rows);
    EXPECT_EQ(has_section("DANGER"), c.dev_rows);
    EXPECT_EQ(button("Disconnect 10s") != nullptr, c.dev_rows);
    EXPECT_EQ(button("Reset world") != nullptr, c.dev_rows);
    hud->close_panel();
    f.h.step(2);
  }
}

TEST_F(DebugMenuTest, TheThreeOptionalRowsListWhatIsLeftAndGoWhenEverythingIsDone) {
  // A completed_at value is what marks a quest or project as done: d_plant and fence carry one, so
  // neither may be offered below.
  const Json quests = Json::array({{{"quest_id", "d_water"}, {"kind", "daily"}, {"progress", 0}},
                                   {{"quest_id", "d_plant"}, {"kind", "daily"}, {"completed_at", 5}}});
  const Json projects = Json::array({{{"project_id", "fence"}, {"completed_at", 5}}});
  open_tools(false, {{"unlocks", Json::array({"living_room"})}}, {{"quests", quests}, {"projects", projects}});
  const std::vector<std::string> want = {"TESTING", "UNLOCK (FREE)", "FINISH PROJECT (FREE)",
                                         "COMPLETE TASK (THEN CLAIM IT IN QUESTS / LIFE BOOK)"};
  const std::vector<std::string> got = sections();
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), want);
  // Available and not owned, in data order; "boat" is not available.
  EXPECT_EQ(texts(named("Row_Unlock (free)")), (std::vector<std::string>{"A Bigger Field", "Fireplace"}));
  EXPECT_EQ(texts(named("Row_Finish project (free)")), (std::vector<std::string>{"Orchard", "Barn"}));
  EXPECT_EQ(texts(named("Row_Complete task (then claim it in Quests / Life Book)")),
            (std::vector<std::string>{"Water crops"}));
  press("Fireplace");
  settle();
  EXPECT_TRUE(same_payload(debug_payloads().back(), {{"op", "unlock_now"}, {"unlock", "fireplace"}}));

  // Marks everything still on offer as owned or completed, which leaves the three optional rows
  // with nothing to list.
  f.world.apply_patch({{"world", {{"id", "w1"}, {"unlocks", {"living_room", "bigger_field", "fireplace"}}}},
                       {"quests", Json::array({{{"quest_id", "d_water"}, {"completed_at", 9}}})},
                       {"projects", Json::array({{{"project_id", "fence"}, {"completed_at", 5}},
                                                 {{"project_id", "orchard"}, {"completed_at", 5}},
                                                 {{"project_id", "barn"}, {"completed_at", 5}}})}});
  settle();
  // An exact comparison, so an empty optional heading left behind or a changed order would fail.
  EXPECT_EQ(sections(), kAlways);
}

TEST_F(DebugMenuTest, ButtonsSendTheirOperationsAndOnlyTheWorldChangingOnesFetchTheWorldAgain) {
  // Needs a development build, since the "Reset world" button is not there for a tester.
  open_tools(true);
  struct Case {
    const char* label;
    Json payload;
    bool resync;
  };
  const Case cases[] = {
      {"+1 day", {{"op", "advance_time"}, {"seconds", 86400}}, true},
      {"+5 min", {{"op", "advance_time"}, {"seconds", 300}}, true},
      {"Mess", {{"op", "spawn_spots"}}, true},
      {"Reset world", {{"op", "reset_world"}}, true},
      {"+10,000 coins", {{"op", "add_coins"}, {"amount", 10000}}, false},
      {"+5 tomato", {{"op", "give_item"}, {"item", "tomato"}, {"qty", 5}}, false},
      {"storm", {{"op", "set_weather"}, {"weather", "storm"}, {"seconds", 3600}}, false},
      {"clear", {{"op", "set_weather"}, {"weather", "clear"}, {"seconds", 3600}}, false},
      {"autumn", {{"op", "set_season"}, {"season", "autumn"}}, false},
      {"Koi", {{"op", "spawn_animal"}, {"species", "fish"}}, false},
      {"Carrot (plot 1)", {{"op", "spawn_crop"}, {"plot", 1}, {"crop", "carrot"}}, false},
      {"50%", {{"op", "set_synergy"}, {"value", 50}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Taken anew for each case, so the check measures this press alone and not the sum of those
    // before it.
    const int before = resyncs;
    const size_t toasts = tools.toasts.size();
    press(c.label);
    settle();
    ASSERT_FALSE(debug_payloads().empty());
    EXPECT_TRUE(same_payload(debug_payloads().back(), c.payload));
    EXPECT_EQ(resyncs - before, c.resync ? 1 : 0);
    ASSERT_EQ(tools.toasts.size(), toasts + 1);
    EXPECT_EQ(tools.toasts.back().text, "debug: " + jstr(c.payload, "op"));
    EXPECT_EQ(tools.toasts.back().icon, "settings");
  }
  // A refused operation neither toasts its success nor fetches the world.
  backend->answers["debug"] = {{"ok", false}, {"error", "not_available"}};
  const size_t toasts = tools.toasts.size();
  press("+1 day");
  settle();
  EXPECT_EQ(tools.toasts.size(), toasts);
  // The four cases marked for a resync account for all of these; the refused "+1 day", which
  // fetches the world when it succeeds, added none.
  EXPECT_EQ(resyncs, 4);
}

TEST_F(DebugMenuTest, MaxingOutSendsTheStarsAfterTheCoinsWhateverTheCoinsAnswered) {
  open_tools(false);
  // Both requests get this refusal, so the stars being sent at all shows that the routine does not
  // stop at the first failure.
  backend->answers["debug"] = {{"ok", false}, {"error", "bad_payload"}};
  press("Max out coins & stars");
  settle();
  const std::vector<Json> sent = debug_payloads();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(same_payload(sent[0], {{"op", "add_coins"}, {"amount", 1000000}}));
  EXPECT_TRUE(same_payload(sent[1], {{"op", "add_stars"}, {"amount", 10000}}));
  // The quiet coins kept their failure to themselves; the loud stars did not.
  EXPECT_EQ(failures.texts.size(), 1u);
}

// Steps through the routine by time. Each call takes 0.2 seconds and the next starts only when it
// is answered, so the first reply comes at 0.2, the second at 0.4 and the third at 0.6. The answer
// is switched between those moments to refuse exactly one call.
TEST_F(DebugMenuTest, UnlockEverythingRunsOnceAtATimeQuietlyAndCountsItsSuccesses) {
  open_tools(false, {{"unlocks", Json::array({"living_room"})}});
  SlowBackend& b = slow();
  press("Unlock EVERYTHING");
  f.h.advance(0.1);
  // At 0.1 seconds the first call is still waiting, so this second press must be ignored: no
  // second message and no second set of requests.
  press("Unlock EVERYTHING");
  EXPECT_EQ(info_texts(), (std::vector<std::string>{"Unlocking everything..."}));
  f.h.advance(0.15);
  // A refused unlock counts nothing and says nothing.
  b.answer = {{"ok", false}, {"error", "not_available"}};
  // Runs from 0.25 to 0.5 seconds, which covers only the reply at 0.4, so the fireplace alone is
  // refused.
  f.h.advance(0.25);
  b.answer = {{"ok", true}, {"result", Json::object()}};
  f.h.advance(3.0);
  // Two unlocks, three projects, then every task: each once.
  std::vector<std::string> ops;
  // Joins the operation with whichever id it carries; an absent key adds nothing, so the final
  // call ends in a bare colon.
  for (const Json& p : b.payloads) ops.push_back(jstr(p, "op") + ":" + jstr(p, "unlock") + jstr(p, "project"));
  EXPECT_EQ(ops, (std::vector<std::string>{"unlock_now:bigger_field", "unlock_now:fireplace",
                                           "complete_project:fence", "complete_project:orchard",
                                           "complete_project:barn", "complete_all_quests:"}));
  EXPECT_EQ(info_texts(), (std::vector<std::string>{"Unlocking everything..."}));
  EXPECT_TRUE(failures.texts.empty());
  ASSERT_EQ(tools.successes.size(), 1u);
  // Two unlocks and three projects make five, less the one refused. The closing call for the tasks
  // is not counted as a thing.
  EXPECT_EQ(tools.successes[0].text, "Unlocked 4 things, and every task is ready to claim.");
  EXPECT_EQ(tools.successes[0].icon, "star");
  auto* menu = dynamic_cast<DebugMenu*>(hud->current_panel());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->busy());
}

TEST_F(DebugMenuTest, TheNetworkRowDropsTheConnectionReplaysTheTutorialAndFetchesTheWorld) {
  // Starts from a finished tutorial, so that the reset below is a visible change and not just the
  // default values.
  f.settings->set_value("tutorial_step", int64_t{6});
  f.settings->set_value("tutorial_done", true);
  open_tools(true);
  press("Replay tutorial");
  f.h.step(2);
  EXPECT_EQ(f.settings->get_int("tutorial_step"), 0);
  EXPECT_FALSE(f.settings->get_bool("tutorial_done"));
  EXPECT_EQ(hud->current_panel(), nullptr);

  // Replaying the tutorial closed the panel, so it is opened again for the remaining buttons.
  open("debug");
  press("Resync");
  EXPECT_EQ(resyncs, 1);

  press("Disconnect 10s");
  f.h.step(2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_EQ(tools.warnings, (std::vector<std::string>{"Simulating a 10 second disconnect..."}));
  // The tolerance absorbs the frames that passed between the press and this reading of the clock.
  EXPECT_NEAR(net->simulate_offline_until, f.sched.now() + 10.0, 0.1);
}

TEST_F(DebugMenuTest, TeleportClosesThePanelAndTravelsToTheAreasDefaultSpawn) {
  open_tools(false);
  press("kitchen");
  // Travelling takes time after the press, so the clock runs on before the new area is looked up.
  f.h.advance(2.0);
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_NE(root->area(), nullptr);
  EXPECT_EQ(root->area()->key, "kitchen");
}

}  // namespace
}  // namespace tw
