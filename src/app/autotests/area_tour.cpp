/*
 * Walks a new player through a freshly made world by taps and arrow keys, and checks after each
 * step what the screen, the loaded area and the mirrored farm state show. enter_world signs in,
 * makes the world and sets _root, through which the helpers then reach the area and the player, so
 * it must come first. The stages run in a fixed order, each starting from the cell where the last
 * one left the player. The script itself returns early only when the entry fails.
 */
#include "app/autotests/area_tour.hpp"

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "engine/scene/particles.hpp"
#include "engine/scene/sprite.hpp"
#include "networking/net.hpp"
#include "ui/interface_link.hpp"
#include "world/area_dressing.hpp"
#include "world/area_view.hpp"
#include "world/day_night.hpp"
#include "world/fence_gate.hpp"
#include "world/interactable.hpp"
#include "world/night_sky.hpp"
#include "world/weather_fx.hpp"
#include "world/world_root.hpp"

namespace tw {

AreaView* AreaTour::area() const { return _root ? _root->area() : nullptr; }

// Gives an empty string when there is no scene, no player or nothing in focus, so a wait can
// compare it with a prompt on each frame without testing for null.
std::string AreaTour::focused_prompt() const {
  PlayerCharacter* p = _root ? _root->player() : nullptr;
  Interactable* f = p ? p->focused.get() : nullptr;
  return f ? f->get_prompt() : std::string();
}

// An exact match against the toasts recorded since enter_world. The list is never emptied, so a
// text seen earlier in the walk still counts.
bool AreaTour::toasted(const std::string& text) const {
  for (const std::string& t : _toasts)
    if (t == text) return true;
  // With the notifications, the toast is on the screen instead.
  return shows(text, true);
}

Task<Json> AreaTour::debug(Json payload) { co_return co_await app.net().action("debug", std::move(payload)); }

Task<bool> AreaTour::enter_world() {
  // Set before the first request, so toasts raised during the entry are recorded as well.
  app.ui_link().toast = [this](const std::string& text, const std::string&, const std::string&) { _toasts.push_back(text); };
  Json signed_in = co_await app.auth().sign_in_dev();
  if (!check(jbool(signed_in, "ok"), "signed in on the sandbox")) co_return false;
  app.world().set_my_user_id(app.auth().user_id());
  (void)co_await app.net().session_start();
  Json look = Json::object();
  look["hair"] = "hair_06";
  (void)co_await app.net().save_character("Ann", look);
  Json made = co_await app.net().create_world("Tansy Tour");
  if (!check(jbool(made, "ok"), "a world is made")) co_return false;
  Json state = jget(made, "state");
  // The answer may come without the state, which is then asked for once more.
  if (!state.is_object()) {
    Json again = co_await app.net().get_world_state();
    state = jget(again, "state");
  }
  if (!check(state.is_object(), "the world's state arrives")) co_return false;
  app.world().apply_full(state);
  // The fence project done, so the pen has its gate.
  Json fence = Json::object();
  fence["op"] = "add_feature";
  fence["feature"] = "fence";
  Json built = co_await debug(std::move(fence));
  // The result does not stop the entry: without the fence the walk still runs, and the gate check
  // on the farm fails too.
  check(jbool(built, "ok"), "the fence is built");
  _root = app.open_world_scene();
  co_return true;
}

Task<void> AreaTour::tap_cell(Cell cell) {
  // The screen point is worked out at the moment of the tap and holds only for where the view
  // stands then. Cells under the HUD are reached with steer_to instead.
  const Vec2 world = AreaView::tile_to_world(cell);
  co_await tap_at(app.engine().world_to_screen(world));
}

Task<bool> AreaTour::arrive(const std::string& key, double timeout) {
  // The key alone is not enough, as the change of area may still be running when it is already the
  // new one. The test holds key by reference, so the caller's string must live until this task has
  // been awaited.
  const bool ok = co_await until([this, &key] { return area() && area()->key == key && !_root->travelling(); }, timeout);
  co_await seconds(0.4);
  co_return ok;
}

Task<void> AreaTour::steer_to(Cell cell, double timeout, bool vertical_first) {
  // Gives no result: stepping onto an exit changes the area and ends the walk, so the caller
  // learns the outcome from arrive.
  co_await walk_by_keys(_root, cell, timeout, vertical_first);
}

Task<void> AreaTour::script() {
  if (!co_await enter_world()) co_return;
  bool ok = co_await arrive("bedroom", 5.0);
  check(ok, "a newcomer wakes in the bedroom");
  shot("bedroom");

  // The stairs need the second floor: the board in the doorway answers.
  co_await tap_cell({9, 3});
  ok = co_await until([this] { return focused_prompt() == "Stairs to the attic"; }, 6.0);
  check(ok, "the stairs offer \"Stairs to the attic\"");
  check(shows("Stairs to the attic"), "the Interact button reads \"Stairs to the attic\"");
  co_await tap_cell({9, 2});
  ok = co_await until([this] { return toasted("Build the Second Floor couple project to open the attic."); }, 6.0);
  check(ok, "the unbuilt stairs point to the Second Floor project");
  check(area()->key == "bedroom", "the stairs lead nowhere yet");
  shot("bedroom_stairs");
  // The projects panel opened with the answer: the player closes it.
  if (shows("Couple projects")) {
    co_await press(Key::Escape);
    co_await until([this] { return !app.ui_link().modal_open(); }, 3.0);
  }

  // The door lies under the bottom bar: the player walks there by the keys.
  co_await steer_to({5, 9}, 20.0, true);
  ok = co_await arrive("kitchen");
  check(ok, "the bedroom door leads to the kitchen");
  shot("kitchen");

  // The living room is locked: its door speaks and the player stays.
  co_await tap_cell({12, 5});
  ok = co_await until([this] { return focused_prompt() == "Open the living room"; }, 8.0);
  check(ok, "the locked door offers \"Open the living room\"");
  check(shows("Open the living room"), "the Interact button reads \"Open the living room\"");
  co_await tap_cell({13, 5});
  // Nothing should happen here, so there is no condition to wait for; the second gives a wrong
  // change of area time to show.
  co_await seconds(1.0);
  check(area()->key == "kitchen", "the locked door keeps the player in the kitchen");
  shot("kitchen_locked_door");
  if (app.ui_link().modal_open()) {
    co_await press(Key::Escape);
    co_await until([this] { return !app.ui_link().modal_open(); }, 3.0);
  }

  // Down first: the kitchen table and chairs stand between the locked door and the way out.
  co_await steer_to({6, 9}, 20.0, true);
  ok = co_await arrive("farm");
  check(ok, "the kitchen door leads to the farm");
  check(area()->dressing->house() != nullptr, "the farm shows the house");
  check(!app.clock().is_night(), "it is day on the farm");
  shot("farm_day");

  // The pen's gate opens and closes through the server for both players.
  FenceGate* gate = area()->dressing->gate();
  check(gate != nullptr, "the pen has its gate");
  if (gate) {
    co_await tap_cell(gate->cell());
    ok = co_await until([this] { return jbool(app.world().farm(), "gate_open"); }, 12.0);
    check(ok, "the gate opens");
    co_await frames(2);
    // Fetched again after the wait, since the dressing may have made a new gate for the new farm
    // state; the earlier pointer must not be used past this point.
    gate = area()->dressing->gate();
    check(gate && gate->is_open() && gate->get_prompt() == "Close the gate", "the open gate offers to close it");
    shot("gate_open");
    co_await tap_cell(gate->cell());
    // With true as the default, a farm state without gate_open is not taken for a closed gate.
    ok = co_await until([this] { return !jbool(app.world().farm(), "gate_open", true); }, 6.0);
    check(ok, "the gate closes");
    co_await frames(2);
    gate = area()->dressing->gate();
    check(gate && !gate->is_open(), "the gate is drawn closed");
  }

  co_await steer_to({35, 11}, 30.0, true);
  ok = co_await arrive("town", 30.0);
  check(ok, "the farm's east exit leads into town");
  shot("town");
  co_await steer_to({0, 11});
  ok = co_await arrive("farm", 20.0);
  check(ok, "and back to the farm");

  // Night falls in rain.
  const GameTime now = app.clock().game_time();
  // Game minutes until 22:00 turned into seconds, 1800 of them to a game day of 1440 minutes. At
  // 10:00 this is (1320 - 600) * 1.25 = 900.
  double to_night = (22.0 * 60.0 - now.minutes) * 1800.0 / 1440.0;
  // Past 22:00 the difference is negative and the next evening is meant: 23:00 gives -75, and so
  // 1725.
  if (to_night < 0) to_night += 1800.0;
  Json advance = Json::object();
  advance["op"] = "advance_time";
  advance["seconds"] = int64_t(to_night);
  Json later = co_await debug(std::move(advance));
  check(jbool(later, "ok"), "the hour moves on to the night");
  // Set after the jump in time, so that the jump cannot eat into the rain's 3600 seconds.
  Json wet = Json::object();
  wet["op"] = "set_weather";
  wet["weather"] = "rain";
  wet["seconds"] = 3600;
  Json rain = co_await debug(std::move(wet));
  check(jbool(rain, "ok"), "rain is set");
  ok = co_await until([this] { return app.clock().is_night() && app.clock().current_weather() == "rain"; }, 5.0);
  check(ok, "the clock shows a rainy night");
  // The tint, the drops and the sky need some frames to follow the clock, and the checks below
  // look once without waiting.
  co_await seconds(2.5);
  check(area()->glows->visible(), "the lamp posts glow");
  WeatherFX* fx = _root->weather();
  check(fx && fx->rain()->emitting() && fx->rain()->alive_count() > 0, "rain falls");
  check(app.audio().current_ambience() == "rain", "the rain is heard");
  DayNight* tint = _root->tint();
  // A missing tint falls back to white, whose red of 1 fails the test below.
  const Color c = tint ? tint->color() : Color::white();
  check(c.r < 0.5f && c.b > c.r, "the world is tinted for the night");
  check(_root->sky() && _root->sky()->alpha() < 0.01, "no stars through the rain");
  shot("farm_night_rain");
}

}  // namespace tw
