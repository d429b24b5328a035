/*
 * Builds rows of buttons that send debug operations, and keeps the list of open unlocks, projects
 * and quests current. Most buttons call fire(), which spawns send() on the scheduler; the two
 * batch buttons spawn coroutines that await send() step by step. After a successful operation
 * send() resyncs the world where needed and asks for a refresh. A refresh happens only when
 * content_key() differs from the _shown key that build() stored. Coroutines hold the panel through
 * a Ref, as it may close while they wait.
 */
#include "ui/panels/debug_menu.hpp"

#include <utility>
#include <vector>

#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

namespace {

// Missing services or configuration count as not a dev build, which keeps the last rows of build()
// hidden.
bool dev_build(const GameServices* s) { return s && s->config && s->config->is_dev_build(); }

// Operations whose success is followed by a full reload of the world. A new operation that needs
// one has to be added here.
bool reloads_world(const std::string& op) {
  return op == "advance_time" || op == "reset_world" || op == "spawn_spots";
}

// Router fetches the whole world again on this signal.
void resync(GameServices* s) {
  if (s && s->world) s->world->needs_resync.emit();
}

// Needs data and world to be set; the callers check. It returns copies of the ids, so a caller can
// keep looping while the world changes.
std::vector<std::string> open_unlocks(const GameServices& s) {
  std::vector<std::string> out;
  for (const auto& [id, u] : s.data->unlocks)
    if (u.available() && !s.world->has_unlock(id)) out.push_back(id);
  return out;
}

// A project stays in the list until its row has completed_at. Same preconditions as
// open_unlocks().
std::vector<std::string> open_projects(const GameServices& s) {
  std::vector<std::string> out;
  for (const auto& [id, p] : s.data->projects)
    if (!jhas(s.world->project_row(id), "completed_at")) out.push_back(id);
  return out;
}

}  // namespace

DebugMenu::DebugMenu() : GamePanel("DebugMenu") {}

void DebugMenu::setup() {
  GameServices* s = panel_tools::services(*this);
  title_text = dev_build(s) ? "Debug" : "Tester tools";
  title_icon = "settings";
  max_size = MAX_SIZE;
  if (s && s->world) {
    World& w = *s->world;
    // Connected by hand and not through watch(), so that each signal goes through the comparison
    // in refresh_if_changed().
    for (Signal<>* sig : {&w.quests_changed, &w.projects_changed, &w.world_loaded, &w.features_changed})
      sig->connect(_links, [this] { refresh_if_changed(); });
    // Connected apart from the others because this signal carries a string, which is ignored.
    w.room_changed.connect(_links, [this](const std::string&) { refresh_if_changed(); });
  }
}

// Joins the ids of the three lists that build() draws from the world, for example "a,b,|c,|d,".
// The bars keep the lists apart, so an id can't be mistaken for one of another list. A new row
// that depends on the world must be added here too, or its changes won't cause a rebuild.
std::string DebugMenu::content_key() const {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->data || !s->world) return "";
  std::string key;
  for (const std::string& id : open_unlocks(*s)) key += id + ",";
  key += "|";
  for (const std::string& id : open_projects(*s)) key += id + ",";
  key += "|";
  for (const Json& q : s->world->quests().is_array() ? s->world->quests() : Json::array())
    if (!jhas(q, "completed_at")) key += jstr(q, "quest_id") + ",";
  return key;
}

// Patches touch the rooms and tasks all the time; a rebuild that shows the same rows would only
// move the buttons from under the player's finger.
void DebugMenu::refresh_if_changed() {
  if (content_key() != _shown) queue_refresh();
}

// Takes its strings and payload by value, because references to the caller's variables could be
// dead after the wait. Returns true only for an answer marked ok.
Task<bool> DebugMenu::send(Ref<DebugMenu> panel, GameServices* s, std::string op, Json extra, bool quiet) {
  if (!s || !s->net) co_return false;
  Json payload = extra.is_object() ? std::move(extra) : Json::object();
  // Set after the extra fields, so it overrides an "op" among them.
  payload["op"] = op;
  const Json answer = co_await s->net->action("debug", std::move(payload), quiet);
  if (!jbool(answer, "ok")) co_return false;
  if (!quiet) s->ui().info("debug: " + op, "settings");
  // Needs only the services, so it happens even if the panel was closed during the wait.
  if (reloads_world(op)) resync(s);
  // The panel is looked up again after the wait and skipped if it is gone.
  if (DebugMenu* p = panel.get()) p->refresh_if_changed();
  co_return true;
}

// Starts the operation and returns at once; the result isn't reported to the caller.
void DebugMenu::fire(const std::string& op, Json extra, bool quiet) {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->scheduler) return;
  s->scheduler->spawn(send(Ref<DebugMenu>(this), s, op, std::move(extra), quiet));
}

// The body owns the container. The returned pointer is for adding buttons during the same build.
FlowContainer* DebugMenu::add_row(const std::string& label) {
  section(ascii_upper(label));
  auto* flow = body->add(std::make_unique<FlowContainer>("Row_" + label));
  flow->set_separation(FLOW_GAP, FLOW_GAP);
  flow->set_h_size_flags(SizeExpandFill);
  return flow;
}

void DebugMenu::add_button(FlowContainer* row, const std::string& label, std::function<void()> on_press) {
  auto* b = row->add(UIKit::button(label, std::move(on_press)));
  b->set_custom_minimum_size({0, BUTTON_MIN_HEIGHT});
}

void DebugMenu::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s) return;
  // Stored in the same call that draws the rows, so later comparisons are against what is on
  // screen.
  _shown = content_key();
  if (s->config) {
    auto* summary = body->add(UIKit::wrap_label(s->config->describe(), "SmallLabel"));
    summary->set_name("Describe");
  }

  FlowContainer* r = add_row("Testing");
  add_button(r, "Max out coins & stars", [this] { max_out(); });
  add_button(r, "+10,000 coins", [this] { fire("add_coins", {{"amount", 10000}}); });
  add_button(r, "Testing kit (10k coins, stars, seeds, feed, meals, wood)", [this] { fire("grant_testing_kit"); });
  add_button(r, "Complete all tasks", [this] { fire("complete_all_quests"); });
  add_button(r, "Unlock EVERYTHING", [this] { unlock_everything(); });

  if (s->data && s->world) {
    const std::vector<std::string> unlocks = open_unlocks(*s);
    if (!unlocks.empty()) {
      r = add_row("Unlock (free)");
      // The ids come from this same table, so the lookup finds each of them.
      for (const std::string& id : unlocks)
        add_button(r, s->data->unlocks.find(id)->name(), [this, id] { fire("unlock_now", {{"unlock", id}}); });
    }
    const std::vector<std::string> projects = open_projects(*s);
    if (!projects.empty()) {
      r = add_row("Finish project (free)");
      for (const std::string& id : projects)
        add_button(r, s->data->projects.find(id)->name, [this, id] { fire("complete_project", {{"project", id}}); });
    }
    // Collected first so that the heading is added only when there is a quest to list. A quest
    // without a definition or a name shows its id.
    std::vector<std::pair<std::string, std::string>> quests;
    for (const Json& q : s->world->quests().is_array() ? s->world->quests() : Json::array()) {
      if (jhas(q, "completed_at")) continue;
      const std::string id = jstr(q, "quest_id");
      // Without an id there is nothing to send with complete_quest.
      if (id.empty()) continue;
      const QuestDefinition* def = s->data->quests.find(id);
      quests.emplace_back(id, def && !def->name.empty() ? def->name : id);
    }
    if (!quests.empty()) {
      r = add_row("Complete task (then claim it in Quests / Life Book)");
      // The id is copied into the callback, which outlives this local list.
      for (const auto& [id, name] : quests)
        add_button(r, name, [this, id = id] { fire("complete_quest", {{"quest", id}}); });
    }
  }

  r = add_row("Economy");
  add_button(r, "+100 coins", [this] { fire("add_coins", {{"amount", 100}}); });
  add_button(r, "+1000 coins", [this] { fire("add_coins", {{"amount", 1000}}); });
  add_button(r, "+5 stars", [this] { fire("add_stars", {{"amount", 5}}); });
  add_button(r, "+50 XP", [this] { fire("add_xp", {{"amount", 50}}); });
  add_button(r, "+10 wood", [this] { fire("give_item", {{"item", "wood"}, {"qty", 10}}); });
  add_button(r, "+5 tomato", [this] { fire("give_item", {{"item", "tomato"}, {"qty", 5}}); });

  r = add_row("Time");
  const std::pair<const char*, int> times[] = {{"+5 min", 300}, {"+1 hour", 3600}, {"+1 day", 86400}};
  for (const auto& [label, seconds] : times)
    add_button(r, label, [this, seconds = seconds] { fire("advance_time", {{"seconds", seconds}}); });

  r = add_row("Weather");
  for (const char* w : {"sunny", "cloudy", "rain", "storm", "snow", "clear"}) {
    const std::string weather = w;
    add_button(r, weather, [this, weather] { fire("set_weather", {{"weather", weather}, {"seconds", 3600}}); });
  }

  r = add_row("Season");
  for (const char* name : {"spring", "summer", "autumn", "winter", "clear"}) {
    const std::string season = name;
    add_button(r, season, [this, season] { fire("set_season", {{"season", season}}); });
  }

  r = add_row("Spawn");
  add_button(r, "Tomato (plot 0)", [this] { fire("spawn_crop", {{"plot", 0}, {"crop", "tomato"}}); });
  add_button(r, "Carrot (plot 1)", [this] { fire("spawn_crop", {{"plot", 1}, {"crop", "carrot"}}); });
  // Label and species can differ: "Koi" sends "fish".
  const std::pair<const char*, const char*> animals[] = {{"Chicken", "chicken"}, {"Cow", "cow"},
                                                         {"Sheep", "sheep"},     {"Koi", "fish"},
                                                         {"Dog", "dog"},         {"Cat", "cat"}};
  for (const auto& [label, species] : animals) {
    const std::string sp = species;
    add_button(r, label, [this, sp] { fire("spawn_animal", {{"species", sp}}); });
  }
  add_button(r, "Mess", [this] { fire("spawn_spots"); });
  add_button(r, "Fill water", [this] { fire("fill_water"); });

  r = add_row("Synergy");
  for (int v : {0, 50, 100})
    add_button(r, std::to_string(v) + "%", [this, v] { fire("set_synergy", {{"value", v}}); });

  r = add_row("Teleport");
  for (const char* area : {"bedroom", "attic", "kitchen", "living_room", "farm", "town"}) {
    const std::string key = area;
    add_button(r, key, [this, key] { teleport(key); });
  }

  // Everything below is for dev builds only. Rows meant for testers as well must go above this
  // line.
  if (!dev_build(s)) return;
  r = add_row("Network");
  add_button(r, "Disconnect 10s", [this] { simulate_disconnect(); });
  // Captures the services and not the panel, as the signal is all it needs.
  add_button(r, "Resync", [s] { resync(s); });
  add_button(r, "Replay tutorial", [this] { replay_tutorial(); });

  r = add_row("Danger");
  add_button(r, "Reset world", [this] { fire("reset_world"); });
}

Task<void> DebugMenu::run_max_out(Ref<DebugMenu> panel, GameServices* s) {
  // Braced lists inside a coroutine trip g++ 12: the payloads are made first.
  Json coins = Json::object(), stars = Json::object();
  coins["amount"] = 1000000;
  stars["amount"] = 10000;
  // The coins go first and quietly, the stars second and aloud, so a success shows one message and
  // not two. The stars are sent even if the coins were refused.
  co_await send(panel, s, "add_coins", std::move(coins), true);
  co_await send(panel, s, "add_stars", std::move(stars), false);
}

void DebugMenu::max_out() {
  GameServices* s = panel_tools::services(*this);
  if (s && s->scheduler) s->scheduler->spawn(run_max_out(Ref<DebugMenu>(this), s));
}

// Uses the services without a check, so it must be started through unlock_everything(). Each
// request waits for the one before it. The count takes only accepted unlocks and projects: 3
// unlocks and 2 projects give 5, and the quests at the end aren't counted.
Task<void> DebugMenu::run_unlock_everything(Ref<DebugMenu> panel, GameServices* s) {
  s->ui().info("Unlocking everything...", "settings");
  int64_t count = 0;
  if (s->data && s->world) {
    for (const std::string& id : open_unlocks(*s)) {
      Json extra = Json::object();
      extra["unlock"] = id;
      if (co_await send(panel, s, "unlock_now", std::move(extra), true)) ++count;
    }
    // Read after the unlocks are done, so a project completed in the meantime isn't sent.
    for (const std::string& id : open_projects(*s)) {
      Json extra = Json::object();
      extra["project"] = id;
      if (co_await send(panel, s, "complete_project", std::move(extra), true)) ++count;
    }
  }
  co_await send(panel, s, "complete_all_quests", Json::object(), true);
  // Lets the button work again if the panel is still open. The message below is shown either way.
  if (DebugMenu* p = panel.get()) p->_busy = false;
  s->ui().success(fill(UNLOCKED_TEXT, {count}), "star");
}

void DebugMenu::unlock_everything() {
  GameServices* s = panel_tools::services(*this);
  if (_busy || !s || !s->scheduler) return;
  // Set before the spawn, so a second press during the run returns early and doesn't start a
  // second batch.
  _busy = true;
  s->scheduler->spawn(run_unlock_everything(Ref<DebugMenu>(this), s));
}

// Acts on both connections, requests and realtime, each only if it exists.
void DebugMenu::simulate_disconnect() {
  GameServices* s = panel_tools::services(*this);
  if (!s) return;
  if (s->net) s->net->simulate_offline();
  if (s->realtime) s->realtime->simulate_drop(DISCONNECT_SECONDS);
  s->ui().warn("Simulating a 10 second disconnect...", "offline");
  close();
}

void DebugMenu::replay_tutorial() {
  GameServices* s = panel_tools::services(*this);
  if (s && s->settings) {
    // Both values are reset together: the step goes back to the start and the tutorial no longer
    // counts as done.
    s->settings->set_value("tutorial_step", int64_t{0});
    s->settings->set_value("tutorial_done", false);
  }
  close();
}

void DebugMenu::teleport(const std::string& area) {
  // Looked up before close() because the search starts from this panel. The Ref is checked again
  // before the travel.
  Ref<WorldRoot> root = panel_tools::world_root(*this);
  close();
  if (WorldRoot* r = root.get()) r->travel(area, "default");
}

}  // namespace tw
