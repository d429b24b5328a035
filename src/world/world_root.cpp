/*
 * on_ready() builds the parts that outlive an area, and load_area() then swaps areas beneath them
 * and tells each part about the new one. A trip runs from on_exit() through travel() and
 * run_travel() to load_area(), and _travelling turns away a second trip until the first has ended.
 * The player and the partner's avatar are never rebuilt: they belong to the loaded area's
 * entities, or to _player_out and _avatar_out while no area holds them. Input goes straight to the
 * player, apart from taps taken by the decorating mode and the debug key.
 */
#include "world/world_root.hpp"

#include "characters/player_character.hpp"
#include "characters/remote_player.hpp"
#include "core/analytics.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/anim/tween.hpp"
#include "engine/anim/tween_await.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "engine/scene/sprite.hpp"
#include "multiplayer/partner.hpp"
#include "world/area_scene.hpp"
#include "world/area_view.hpp"
#include "world/camera_rig.hpp"
#include "world/day_night.hpp"
#include "world/game_services.hpp"
#include "world/input_setup.hpp"
#include "world/night_sky.hpp"
#include "world/weather_fx.hpp"

namespace tw {

namespace {
// The interface's plum; the world keeps its own copy rather than reach into the theme.
constexpr Color kPlum = Color::rgba8(0x2b, 0x1d, 0x2e);
// The player arrives a little below the spawn cell's centre.
constexpr Vec2 kArrival{0.0f, 6.0f};
}  // namespace

WorldRoot::WorldRoot(GameServices& services) : Node2D("WorldRoot"), _s(services) {}

// Defined here because the header only declares the classes its unique_ptr members hold, and
// deleting them needs the full types.
WorldRoot::~WorldRoot() = default;

AreaView* WorldRoot::area() const { return _area.get(); }
PlayerCharacter* WorldRoot::player() const { return _player.get(); }
RemotePlayer* WorldRoot::avatar() const { return _avatar.get(); }
CameraRig* WorldRoot::cam() const { return _cam.get(); }
DayNight* WorldRoot::tint() const { return _tint.get(); }
NightSky* WorldRoot::sky() const { return _sky.get(); }
WeatherFX* WorldRoot::weather() const { return _weather.get(); }

void WorldRoot::on_ready() {
  if (_s.engine) InputSetup::ensure(_s.engine->input().map());
  _tint = make_child<DayNight>(_s);
  // Neither figure has a parent yet; the first load_area() takes both out of these holders and
  // puts them into the area.
  _player_out = std::make_unique<PlayerCharacter>(_s);
  _player = _player_out.get();
  _avatar_out = std::make_unique<RemotePlayer>(_s);
  _avatar = _avatar_out.get();
  auto* cam = make_child<CameraRig>(_s);
  cam->target = _player.get();
  _cam = cam;
  _weather = make_child<WeatherFX>(_s);
  _sky = make_child<NightSky>(_s);
  _s.ui().add_hud_and_tutorial(this);
  // Touches reach the world's objects in the game's view.
  if (_s.engine) _s.engine->set_object_picking(true);
  if (_s.partner) _s.partner->reset();
  // The camera, tint, sky and weather must exist by now, since load_area() skips a missing one and
  // it would not learn whether the area is indoors.
  load_area(start_area(), "default");

  UiLink& ui = _s.ui();
  const Json items = ui.away_items();
  if (items.is_array() && !items.empty()) {
    Json args = Json::object();
    args["items"] = items;
    ui.open("away", args);
    ui.clear_away_items();
  }
  if (_s.clock) _s.clock->phase_changed.connect(_links, [this](const std::string&) { choose_music(); });
  if (_s.analytics) _s.analytics->track_once("session_started");
}

// A saved room that can no longer be entered is passed over, so the player wakes in START_AREA
// instead.
std::string WorldRoot::start_area() const {
  if (_s.world) {
    const std::string last = jstr(_s.world->me(), "last_room");
    if (!last.empty() && enterable(last)) return last;
  }
  return START_AREA;
}

// The area must be defined and available. If the world also keeps a record for it, that record's
// unlock state decides; an area without a record is open.
bool WorldRoot::enterable(const std::string& key) const {
  const AreaDefinition* def = _s.data ? _s.data->area(key) : nullptr;
  if (!def || !def->available) return false;
  if (_s.world && jget(_s.world->rooms(), key).is_object()) return _s.world->is_room_unlocked(key);
  return true;
}

// Needs a loaded area. A "building:" spawn lands in the row just below the building's current
// place, at its middle column: origin (10, 4) with size 5 by 3 gives (12, 7). If no structure has
// that feature, the cell from the area's definition stands.
Cell WorldRoot::spawn_cell(const std::string& spawn) const {
  const AreaView* a = _area.get();
  Cell cell(a->def.spawn(spawn));
  const std::string prefix = "building:";
  // Searching backwards from index 0 can match only at the start, so this is a prefix test.
  if (spawn.rfind(prefix, 0) != 0) return cell;
  const std::string feature = spawn.substr(prefix.size());
  const Json pos = _s.world ? _s.world->building_pos() : Json::object();
  for (const Json& fs : jarr(a->def.raw, "feature_structures")) {
    if (jstr(fs, "feature") != feature) continue;
    const Cell origin = GameRules::building_origin(fs, pos);
    cell = {origin.x + jint(fs, "w", 1) / 2, origin.y + jint(fs, "h", 1)};
  }
  return cell;
}

void WorldRoot::load_area(const std::string& requested, const std::string& requested_spawn) {
  // Copies, because an unknown area replaces both the key and the spawn.
  std::string key = requested, spawn = requested_spawn;
  if (!_s.data || !_s.data->area(key)) {
    log::warn("No area " + key + "; loading " + START_AREA);
    key = START_AREA;
    spawn = "default";
  }

  if (AreaView* old = _area.get()) {
    // Player and avatar must leave before the area is removed, or they would be destroyed with it.
    // The release and cast pass ownership from the generic node pointer to the typed holder.
    if (PlayerCharacter* p = _player.get(); p && p->parent()) _player_out.reset(static_cast<PlayerCharacter*>(p->parent()->remove_child(p).release()));
    if (RemotePlayer* r = _avatar.get(); r && r->parent())
      _avatar_out.reset(static_cast<RemotePlayer*>(r->parent()->remove_child(r).release()));
    _area_links.clear();
    // Out of the world at once (its exits, bodies and objects no longer count) and freed
    // at the end of the frame.
    std::shared_ptr<Node> gone(old->parent()->remove_child(old).release());
    // The closure keeps the last reference once this block ends. Without a scheduler, load_area()
    // can run inside the old area's own exit_entered signal, so freeing it here would destroy the
    // sender in mid-call. Outside a tree it is freed when the block ends.
    if (SceneTree* t = tree()) t->call_deferred([gone] {});
    _area.reset();
  }

  std::unique_ptr<AreaView> made;
  const std::string scene = jstr(_s.data->area(key)->raw, "scene");
  if (!scene.empty()) {
    if (std::unique_ptr<AreaScene> s = AreaScene::make(scene, _s)) {
      if (s->area_key.empty()) s->area_key = key;
      made = std::move(s);
    }
  }
  // An authored scene has its key before it joins the tree and skips setup(); a plain AreaView,
  // also used when the scene cannot be made, is set up after joining.
  const bool authored = made != nullptr;
  if (!made) made = std::make_unique<AreaView>(_s);
  AreaView* a = add(std::move(made));
  if (!authored) a->setup(key);
  move_child(a, 0);
  _area = a;
  a->exit_entered.connect(_area_links, [this](const Json& exit) { on_exit(exit); });

  if (_player_out) a->entities->add_child(std::move(_player_out));
  PlayerCharacter* p = _player.get();
  // spawn_cell() reads _area, and the player should already be among the new entities, so this
  // follows both steps.
  if (p) p->enter_area(a, AreaView::tile_to_world(spawn_cell(spawn)) + kArrival);
  if (_avatar_out) a->entities->add_child(std::move(_avatar_out));
  if (RemotePlayer* r = _avatar.get()) r->current_room = a->key;
  if (CameraRig* cam = _cam.get()) cam->setup(a->bounds(), a->is_indoor());
  if (DayNight* t = _tint.get()) t->indoor = a->is_indoor();
  if (NightSky* sky = _sky.get()) sky->indoor = a->is_indoor();
  if (WeatherFX* w = _weather.get()) w->set_indoor(a->is_indoor());
  if (_s.partner) _s.partner->set_my_room(a->key);
  _s.ui().on_area_changed(a);
  _s.ui().tutorial_on_area(a->key);
  choose_music();
}

// Night comes before the area's own choice: a town plays theme_town by day and theme_night after
// dark.
void WorldRoot::choose_music() {
  const AreaView* a = _area.get();
  if (!a || !_s.audio) return;
  std::string track = "theme_day";
  if (_s.clock && _s.clock->is_night()) {
    track = "theme_night";
  } else if (jstr(a->def.raw, "music") == "town") {
    track = "theme_town";
  }
  _s.audio->music(track);
}

void WorldRoot::on_exit(const Json& exit) {
  if (_travelling) return;
  const std::string unlock = jstr(exit, "requires_unlock");
  const std::string feature = jstr(exit, "requires_feature");
  // A locked door or stairs board in the doorway speaks for these.
  if (!unlock.empty() && !(_s.world && _s.world->has_unlock(unlock))) return;
  if (!feature.empty() && !(_s.world && _s.world->has_feature(feature))) return;
  const std::string to = jstr(exit, "to");
  if (!enterable(to)) {
    const AreaDefinition* def = _s.data ? _s.data->area(to) : nullptr;
    _s.ui().info(def ? fill("%s: coming soon!", {def->name}) : "Coming soon!", "leaf");
    return;
  }
  travel(to, jstr(exit, "spawn", "default"));
}

void WorldRoot::travel(const std::string& key, const std::string& spawn) {
  if (_travelling) return;
  // Set before the fade starts, because the player may still be in the doorway and enter the exit
  // again.
  _travelling = true;
  if (_s.audio) _s.audio->sfx("door");
  if (!_s.scheduler) {
    load_area(key, spawn);
    _travelling = false;
    return;
  }
  _s.scheduler->spawn(run_travel(Ref<WorldRoot>(this), key, spawn));
}

// Static, with its arguments by value: the coroutine's frame keeps its own strings and a Ref, so
// nothing dangles if the caller's strings or the world go away during a wait. self is tested after
// each wait before it is used again.
Task<void> WorldRoot::run_travel(Ref<WorldRoot> self, std::string key, std::string spawn) {
  Scheduler* sched = self->_s.scheduler;
  const bool reduced = self->_s.settings && self->_s.settings->reduced_motion();
  const double t = reduced ? FADE_SECONDS_REDUCED : FADE_SECONDS;

  // The layer hangs from the world and not from the area, so it survives the swap it hides.
  auto* layer = self->make_child<CanvasLayer>(FADE_LAYER, "TravelFade");
  auto* fade = layer->make_child<Sprite>("Fade");
  fade->set_texture(gfx::Texture{gfx::kWhiteTexture, 1, 1});
  fade->set_centered(false);
  fade->set_scale(self->_s.engine ? self->_s.engine->viewport_size() : Vec2{640, 360});
  fade->set_modulate(with_alpha(kPlum, 0.0f));
  Ref<Sprite> cover(fade);
  Ref<Node> holder(layer);

  auto in = fade->create_tween();
  in->tween_property(fade, props::modulate_a(), 1.0f, t);
  // The swap waits until the cover is opaque; otherwise the change of area would be seen.
  co_await tween_finished(in, sched);
  if (!self) co_return;
  self->load_area(key, spawn);

  if (Sprite* f = cover.get()) {
    auto out = f->create_tween();
    out->tween_property(f, props::modulate_a(), 0.0f, t);
    co_await tween_finished(out, sched);
  }
  if (!self) co_return;
  if (Node* h = holder.get()) h->queue_free();
  // Cleared only after the fade out, so an exit touched on arrival does not start another trip. A
  // full trip fades for twice 0.18 s.
  self->_travelling = false;
}

void WorldRoot::unhandled_input(const InputEvent& ev) {
  PlayerCharacter* p = _player.get();
  if (!p) return;
  UiLink& ui = _s.ui();
  if (ev.type == InputEvent::Type::TouchDown && !ev.repeat) {
    if (ui.modal_open() || !_s.engine) return;
    const Vec2 point = _s.engine->screen_to_world(ev.pos);
    // A tap the decorating mode took is done: no piece under it may take it as a use.
    if (ui.decorating() && ui.decor_tap(point)) {
      ev.handled = true;
      return;
    }
    // Outside tap mode, a touch walks the player only while the joystick is idle.
    const bool tap_mode = _s.settings && _s.settings->get_text("control_mode") == "tap";
    // An object under the touch takes it next and replaces this walk with its own.
    if (tap_mode || !ui.joystick_active()) p->walk_to(point);
    // The event stays unhandled after a walk, which leaves it open to the object under the touch.
    return;
  }
  Input* in = tree() ? tree()->input() : nullptr;
  if (!in) return;
  if (in->event_is_action_pressed(ev, "interact")) {
    ev.handled = true;
    p->interact_nearest();
  } else if (in->event_is_action_pressed(ev, "debug_menu") && _s.config && _s.config->is_dev_build()) {
    ev.handled = true;
    ui.open("debug");
  }
}

}  // namespace tw
