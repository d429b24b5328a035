/*
 * Shows short messages as a column of fading toasts and turns the world's feed events into such
 * messages. The tone methods lead to show, which builds a toast, drops a recent repeat, or queues
 * the request while the column is full; process ages the toasts, removes old ones and lets waiting
 * ones in. Feed events reach on_feed_event, where describe_feed picks the words and the tone picks
 * the method. Two clocks are in use: run time for repeated toasts, and wall time for hints, whose
 * marks are kept in the settings.
 */
#include "ui/notify.hpp"

#include <algorithm>
#include <chrono>

#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "ui/panels/upkeep_panel.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace tw {

using namespace ui;

namespace {

constexpr Color SUCCESS_TINT = Color::rgba8(0xee, 0xf6, 0xe9);
constexpr Color WARN_TINT = Color::rgba8(0xff, 0xf1, 0xdc);
constexpr Color ERROR_TINT = Color::rgba8(0xfb, 0xe4, 0xe4);

std::string lower(const std::string& s) { return ascii_lower(s); }

}  // namespace

Notify::Notify(const GameServices& services) : CanvasLayer(LAYER, "Notify"), _services(services) {
  set_process_mode(ProcessMode::Always);
  auto col = UIKit::vbox(4);
  col->set_name("Toasts");
  col->set_mouse_filter(MouseFilter::Ignore);
  col->set_custom_minimum_size({COLUMN_WIDTH, 0});
  _column = add(std::move(col));
  // The connection is held in _links because the handler captures this.
  if (_services.world)
    _services.world->feed_event.connect(_links, [this](const Json& ev) { on_feed_event(ev); });
}

Notify::~Notify() = default;

void Notify::on_enter_tree() { place_column(); }

Control* Notify::column() const { return _column.get(); }

// Outside a tree the time is the sum of the steps given to process. The result is in milliseconds,
// like the repeat windows it is compared with.
double Notify::now_ms() const { return (tree() ? tree()->run_time() : _clock) * 1000.0; }

// Seconds since 1970. system_now, when set, replaces the system clock, so the hint times can be
// controlled from outside.
double Notify::unix_now() const {
  if (system_now) return system_now();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Notify::place_column() {
  VBoxContainer* col = _column.get();
  if (!col) return;
  Vec2 view{640, 360};
  if (_services.engine)
    view = _services.engine->viewport_size();
  else if (tree() && tree()->engine())
    view = tree()->engine()->viewport_size();
  const Vec2 at{view.x / 2.0f - COLUMN_WIDTH / 2.0f, COLUMN_TOP};
  // process calls this each frame, which is how the column follows a resized view; the position is
  // written only when it differs.
  if (col->position() != at) col->set_position(at);
}

void Notify::info(const std::string& text, const std::string& icon) {
  show(text, icon.empty() ? "info" : icon, UITheme::PAPER, SHORT_REPEAT_MS);
}
void Notify::success(const std::string& text, const std::string& icon) {
  show(text, icon.empty() ? "sparkle" : icon, SUCCESS_TINT, SHORT_REPEAT_MS);
}
// Warnings and errors hold back a repeat for LONG_REPEAT_MS, while info and success use
// SHORT_REPEAT_MS.
void Notify::warn(const std::string& text, const std::string& icon) {
  show(text, icon.empty() ? "info" : icon, WARN_TINT, LONG_REPEAT_MS);
}
void Notify::error(const std::string& text, const std::string& icon) {
  show(text, icon.empty() ? "offline" : icon, ERROR_TINT, LONG_REPEAT_MS);
}

// Repeats are recognised by text alone, so the same words with another icon or tint still count as
// a repeat.
void Notify::show(const std::string& text, const std::string& icon, Color tint, double window_ms) {
  if (_shown.size() >= MAX_VISIBLE) {
    // A text waits in the queue at most once. The repeat window is not checked here but when the
    // text leaves the queue, because its time on screen starts only then.
    const bool waiting = std::any_of(_queue.begin(), _queue.end(), [&](const Pending& p) { return p.text == text; });
    if (!waiting) _queue.push_back({text, icon, tint, window_ms});
    return;
  }
  const double now = now_ms();
  // With a window of 2000 ms, a text shown at 1000 is dropped at 2999 and shown again at 3000. A
  // dropped repeat does not renew the stored time, so a message sent without pause still comes
  // back once per window.
  if (auto it = _recent.find(text); it != _recent.end() && now - it->second < window_ms) return;
  _recent[text] = now;

  auto panel = UIKit::panel();
  panel->set_name("Toast");
  // The panel and its children ignore the pointer, so a toast does not take taps meant for what
  // lies under it.
  panel->set_mouse_filter(MouseFilter::Ignore);
  // The tint goes on the panel's own modulate because process overwrites the other one with white
  // at the current alpha each frame.
  panel->set_self_modulate(tint);
  auto* row = panel->add(UIKit::hbox(6));
  row->set_mouse_filter(MouseFilter::Ignore);
  auto* pic = row->add(UIKit::icon(UIKit::ui_icon(icon), 16));
  pic->set_mouse_filter(MouseFilter::Ignore);
  pic->set_v_size_flags(SizeShrinkCenter);
  auto* label = row->add(UIKit::wrap_label(text, "", 250));
  label->set_mouse_filter(MouseFilter::Ignore);
  label->set_h_size_flags(SizeExpandFill);
  const bool instant = UIKit::reduced_motion();
  // Starting transparent keeps the toast from flashing at full strength before process first sets
  // its alpha.
  panel->set_modulate(Color{1, 1, 1, instant ? 1.0f : 0.0f});
  // Without a column the entry is still recorded with a null panel, and the next process call
  // removes it.
  Control* added = _column ? _column->add(std::move(panel)) : nullptr;
  Shown s;
  s.panel = added;
  s.text = text;
  // With reduced motion the toast is there at once: its fade-in is skipped, not its stay.
  s.age = instant ? FADE_IN : 0.0;
  _shown.push_back(std::move(s));

  // Reached only by toasts that go on the list now; queued and dropped ones make no sound.
  if (_services.audio) _services.audio->sfx("notify", 0.02, -6.0);
}

void Notify::process(double dt) {
  _clock += dt;
  place_column();
  bool removed = false;
  for (auto it = _shown.begin(); it != _shown.end();) {
    it->age += dt;
    Control* p = it->panel.get();
    const double a = it->age;
    // A toast whose panel is gone is removed at any age, so it does not keep a place in the
    // column.
    if (a >= FADE_IN + LIFETIME + FADE_OUT || !p) {
      if (p) p->queue_free();
      // erase returns the entry after the removed one, so the loop must not step forward again
      // here.
      it = _shown.erase(it);
      removed = true;
      continue;
    }
    float alpha = 1.0f;
    // Alpha is 0.5 halfway through FADE_IN, 1 during LIFETIME, and 0.5 again halfway through
    // FADE_OUT.
    if (a < FADE_IN)
      alpha = float(a / FADE_IN);
    else if (a > FADE_IN + LIFETIME)
      alpha = float(1.0 - (a - FADE_IN - LIFETIME) / FADE_OUT);
    p->set_modulate(Color{1, 1, 1, std::clamp(alpha, 0.0f, 1.0f)});
    ++it;
  }
  // Requests are queued only while the column is full, and the loop below stops only when it is
  // full again or the queue is empty. So nothing can be waiting beside a free place, and without a
  // removal there is nothing to do.
  if (!removed) return;
  // Room again: the waiting toasts come out in order (each may still be dropped).
  while (_shown.size() < MAX_VISIBLE && !_queue.empty()) {
    // Taken off the queue before show runs. The loop has checked that there is room, so show
    // cannot queue it again; if it is dropped as a repeat, the place stays free and the next one
    // is tried.
    Pending next = std::move(_queue.front());
    _queue.pop_front();
    show(next.text, next.icon, next.tint, next.window_ms);
  }
}

// Lists the toasts in the order they were added, including those fading out, but not the waiting
// ones.
std::vector<std::string> Notify::visible_texts() const {
  std::vector<std::string> out;
  for (const Shown& s : _shown) out.push_back(s.text);
  return out;
}

// True means the text was handed to warn or info, which may still queue it or drop it as a repeat.
// Without settings there is no time limit, and each call goes through.
bool Notify::hint(const std::string& key, const std::string& text, const std::string& icon, double every_hours,
                  bool as_warning) {
  Settings* settings = _services.settings;
  const double now = unix_now();
  if (settings) {
    if (!settings->hint_due(key, every_hours, now)) return false;
    // Marked before showing, so the wait begins even if the toast is then dropped.
    settings->mark_hint(key, now);
  }
  if (as_warning)
    warn(text, icon);
  else
    info(text, icon);
  return true;
}

// Starts a hint's waiting time without showing anything, for news the player has just received in
// another way.
void Notify::mark_hint(const std::string& key) {
  if (_services.settings) _services.settings->mark_hint(key, unix_now());
}

// An unknown kind is shown as info. The kind here is "warning", whereas the feed's tone is spelled
// "warn".
void Notify::toast(const std::string& text, const std::string& kind, const std::string& icon) {
  if (kind == "success")
    success(text, icon);
  else if (kind == "warning")
    warn(text, icon);
  else if (kind == "error")
    error(text, icon);
  else
    info(text, icon);
}

void Notify::play_sound(const std::string& name) {
  if (_services.audio) _services.audio->sfx(name);
}

void Notify::on_feed_event(const Json& event) {
  const World* world = _services.world;
  if (!world) return;
  const Json& actor = jget(event, "actor_id");
  // The player's own actions are not announced back to them. An event without a text actor_id, or
  // one that comes while the own user id is still empty, goes on to be shown.
  if (actor.is_string() && !world->my_user_id().empty() && actor.get<std::string>() == world->my_user_id()) return;
  const FeedToast t = describe_feed(event);
  if (t.tone == "info")
    info(t.text, t.icon);
  else if (t.tone == "success")
    success(t.text, t.icon);
  else if (t.tone == "warn")
    warn(t.text, t.icon);
  else if (t.tone == "hint")
    hint(t.hint_key, t.text, t.icon, t.hint_hours, true);
  // The mark is set whatever the tone was, and after the toast: marking first would make a hint
  // under the same key hold itself back.
  if (!t.mark.empty()) mark_hint(t.mark);
}

// Only chooses the words and shows nothing itself. A kind not listed here, or a branch that skips
// say, returns the toast as it was constructed.
Notify::FeedToast Notify::describe_feed(const Json& event) const {
  FeedToast t;
  const World* world = _services.world;
  // May be null. Where a definition is not found, the text uses a general word: a harvest of 3 of
  // an unknown crop reads "harvested 3 crops."
  const GameData* data = _services.data;
  if (!world) return t;
  const std::string kind = jstr(event, "kind");
  const Json& p = jobj(event, "payload");
  const std::string actor = world->member_name(jget(event, "actor_id"));
  // Fills in tone, icon and text only; a branch that needs a hint key, hours or a mark sets them
  // after calling this.
  auto say = [&t](const char* tone, const char* icon, std::string text) {
    t.tone = tone;
    t.icon = icon;
    t.text = std::move(text);
  };
  auto building = [&p]() { return lower(UpkeepPanel::building_name(jstr(p, "building"))); };

  if (kind == "harvest") {
    const CropDefinition* crop = data ? data->crops.find(jstr(p, "crop")) : nullptr;
    say("info", "leaf", fill("%s harvested %d %s.", {actor, jint(p, "qty", 1), crop ? crop->plural : "crops"}));
  } else if (kind == "clean") {
    const AreaDefinition* area = data ? data->area(jstr(p, "room")) : nullptr;
    say("info", "broom", fill("%s cleaned the %s.", {actor, area ? lower(area->name) : "house"}));
  } else if (kind == "note") {
    say("info", "note", fill("%s left you a note.", {actor}));
  } else if (kind == "place") {
    const std::string item = jstr(p, "item");
    say("info", "home", fill("%s placed a %s.", {actor, lower(data ? data->item_name(item) : GameData::capitalize_id(item))}));
  } else if (kind == "cook") {
    const RecipeDefinition* recipe = data ? data->recipes.find(jstr(p, "recipe")) : nullptr;
    say("info", "cook", fill("%s cooked %s.", {actor, recipe ? recipe->name : "something"}));
  } else if (kind == "collect_product") {
    const AnimalDefinition* species = data ? data->animals.find(jstr(p, "species")) : nullptr;
    say("info", "heart",
        fill("%s %s.", {jstr(p, "name", "Your animal"), species ? species->product_text : "made something"}));
  } else if (kind == "buy_animal") {
    say("success", "heart", fill("%s adopted %s!", {actor, jstr(p, "name", "a new friend")}));
  } else if (kind == "project_complete") {
    const ProjectDefinition* project = data ? data->projects.find(jstr(p, "project")) : nullptr;
    say("success", "hammer", fill("The %s is finished!", {project ? project->name : "project"}));
  } else if (kind == "contribute") {
    const ProjectDefinition* project = data ? data->projects.find(jstr(p, "project")) : nullptr;
    say("info", "hammer", fill("%s helped with the %s.", {actor, project ? project->name : "project"}));
  } else if (kind == "partner_joined") {
    say("success", "heart", fill("%s moved in!", {actor}));
  } else if (kind == "level_up") {
    say("success", "star", fill("Your home reached level %d!", {jint(p, "level", 2)}));
  } else if (kind == "chapter_complete") {
    say("success", "book", fill("New Life Book chapter: %s", {jstr(p, "title")}));
  } else if (kind == "unlock") {
    const UnlockEntry* unlock = data ? data->unlocks.find(jstr(p, "unlock")) : nullptr;
    say("success", "star", fill("Unlocked: %s", {unlock ? unlock->name() : "something new"}));
  } else if (kind == "fox_chased") {
    // The dog gets the credit only when the payload both says there was one and gives its name as
    // text; otherwise the general sentence is used.
    if (jbool(p, "dog") && jget(p, "dog_name").is_string())
      say("success", "paw", fill("%s chased a fox away from the hens last night!", {jstr(p, "dog_name")}));
    else
      say("success", "paw", "A fox came sniffing around, but the hens were safe.");
  } else if (kind == "fox_raid") {
    say("warn", "info",
        jbool(p, "dog") ? "A fox outsmarted your dog and spooked the hens. A stronger dog, a fence or a lantern "
                          "would help."
                        : "A fox spooked the hens last night. A dog could keep them safe.");
  } else if (kind == "animals_escaped") {
    say("warn", "paw",
        "The gate was left open and the animals got out! Carry them back into the pen and close the gate.");
  } else if (kind == "animal_ate") {
    const CropDefinition* crop = data ? data->crops.find(jstr(p, "crop")) : nullptr;
    say("hint", "paw",
        fill("%s ate your %s! Put them back in the pen and close the gate.",
             {jstr(p, "name", "An animal"), crop ? lower(crop->name) : "plant"}));
    // The key names no animal, so one wait covers them all: after one animal's toast, another
    // eating a plant ten minutes later is held back, as 0.5 hours have not passed.
    t.hint_key = "animal_ate";
    t.hint_hours = 0.5;
  } else if (kind == "upkeep_paid") {
    say("info", "coin", fill("%s paid the %s's upkeep.", {actor, building()}));
  } else if (kind == "fox_took") {
    say("warn", "heart",
        fill("A fox took %s in the night. A stronger dog, a fence or a lantern would keep the others safe.",
             {jstr(p, "name", "a hen")}));
  } else if (kind == "injured") {
    say("warn", "heart",
        fill("%s got hurt from going too long without food and rest. You can help them recover.", {actor}));
  } else if (kind == "healed") {
    const std::string who = jstr(p, "who");
    // Only the player who was healed is told. The check for an empty id keeps an event without
    // "who" from matching a user id that is not known yet.
    if (!who.empty() && who == world->my_user_id())
      say("success", "heart", fill("%s helped you back on your feet!", {actor}));
  } else if (kind == "animal_died") {
    say("warn", "heart",
        fill("%s passed away after being left without care for too long.", {jstr(p, "name", "An animal")}));
  } else if (kind == "storm_damage") {
    std::string names;
    int count = 0;
    for (const Json& b : jarr(p, "buildings")) {
      if (!b.is_string()) continue;
      // Only text entries are counted, so the joining word comes before the second and later
      // names: two buildings called Barn and Coop give "the barn and the coop", and the count of 2
      // selects "them".
      if (count++ > 0) names += " and ";
      names += "the " + lower(UpkeepPanel::building_name(b.get<std::string>()));
    }
    const char* them = count > 1 ? "them" : "it";
    say("warn", "hammer",
        fill("A thunderstorm damaged %s! Walk up to %s to repair %s with coins and wood.", {names, them, them}));
    // on_feed_event passes this to mark_hint, so a hint under the key "damaged" does not repeat
    // the news straight away.
    t.mark = "damaged";
  } else if (kind == "repair_started") {
    say("info", "hammer", fill("%s started repairing the %s.", {actor, building()}));
  } else if (kind == "repaired") {
    say("success", "hammer", fill("The %s is repaired and working again.", {building()}));
  } else if (kind == "pet_level") {
    say("success", "paw",
        fill("%s grew closer to you (level %d)!", {jstr(p, "name", "Your pet"), jint(p, "level", 2)}));
  } else if (kind == "couple") {
    // The payload has a kind of its own, which says what the two did together; an unknown one
    // keeps the general wording.
    const std::string how = jstr(p, "kind");
    std::string what = "spent time together";
    if (how == "kiss")
      what = "shared a kiss";
    else if (how == "hold_hands")
      what = "held hands";
    else if (how == "nap")
      what = "napped together";
    else if (how == "eat_together")
      what = "shared a meal";
    else if (how == "pet_together")
      what = fill("petted %s together", {jstr(p, "name", "an animal")});
    say("info", "synergy", fill("You and %s %s.", {world->partner_name(), what}));
  } else if (kind == "eat") {
    // A shared meal stays silent here; the couple event has its own wording for it.
    if (!jbool(p, "together")) say("info", "eat", fill("%s is having a meal.", {actor}));
  }
  return t;
}

}  // namespace tw
