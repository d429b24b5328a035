/*
 * Plays a scenario as a coroutine on the app's scheduler: the constructor spawns run(), which
 * awaits script() and then hands the totals to report(). Input steps push events into the engine
 * and let whole frames pass, so the program acts on them before the script looks at the result.
 * Looking means walking the scene tree for the texts of visible controls. check() feeds the two
 * counters that decide the exit status, and time is measured on the app's run clock.
 */
#include "app/autotest.hpp"

#include <filesystem>
#include <functional>
#include <iostream>

#include "app/app.hpp"
#include "characters/player_character.hpp"
#include "auth/auth.hpp"
#include "core/log.hpp"
#include "core/world.hpp"
#include "core/paths.hpp"
#include "engine/engine.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/hud/tutorial.hpp"
#include "ui/widgets/control.hpp"
#include "ui/widgets/scroll_container.hpp"
#include "world/area_view.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// Keeps the pictures of a run sorted by name: 7 gives "07" and 12 gives "12".
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

// run() calls the pure virtual script(), which must wait until the derived object is built. The
// two frames that run() waits first keep that call out of this constructor.
Autotest::Autotest(App& a, std::string scenario) : Node("Autotest"), app(a), _scenario(std::move(scenario)) {
  log::info("Autotest " + _scenario + ": starting");
  app.scheduler().spawn(run());
}

Autotest::~Autotest() = default;

Task<void> Autotest::run() {
  // The first scene is made in the same frame: let it settle before the first step.
  co_await frames(2);
  bool timed_out = false;
  bool done = false;
  // The time limit runs beside the script: a scenario stuck on a wait still ends.
  auto watchdog = [](Autotest* self, bool* finished, bool* late) -> Task<void> {
    const double end = self->app.run_time() + TIME_LIMIT;
    while (!*finished && self->app.run_time() < end) co_await self->app.scheduler().wait(1.0);
    if (!*finished) *late = true;
  };
  app.scheduler().spawn(watchdog(this, &done, &timed_out));
  // A std::exception thrown by a scenario becomes one failed check, so report() is still reached
  // and the program ends with a status.
  try {
    co_await script();
  } catch (const std::exception& e) {
    check(false, std::string("the scenario ran without an error (") + e.what() + ")");
  }
  done = true;
  if (timed_out) check(false, "the scenario ended within its time limit");
  report();
}

void Autotest::report() {
  // The totals are reported and the program is finished once; a second call changes nothing.
  if (_ended) return;
  _ended = true;
  const std::string line =
      _scenario + ": " + std::to_string(_passed) + " passed, " + std::to_string(_failed) + " failed";
  log::info(line);
  std::cout << line << std::endl;
  // At least one check must have passed: 12 passed and 0 failed ends with 0, but 0 and 0 ends with
  // 1, so a script that returns before its first check does not count as a success.
  app.finish(_failed == 0 && _passed > 0 ? 0 : 1);
}

Task<void> Autotest::frames(int n) {
  for (int i = 0; i < n; ++i) co_await app.scheduler().next_frame();
}

Task<void> Autotest::seconds(double s) {
  // The small tolerance in the loop absorbs rounding in summed frame times. Ten frames of 0.1 add
  // up to 0.9999999999999999, and without it a wait of 1.0 would take an eleventh frame.
  const double end = app.run_time() + s;
  while (app.run_time() < end - 1e-9) co_await app.scheduler().next_frame();
}

// The condition is tested before the deadline, so one that already holds answers true without a
// frame passing, and the state after the last frame still gets its look. What cond captures by
// reference must outlive the wait.
Task<bool> Autotest::until(std::function<bool()> cond, double timeout) {
  const double end = app.run_time() + timeout;
  while (!cond()) {
    if (app.run_time() >= end) co_return false;
    co_await app.scheduler().next_frame();
  }
  co_return true;
}

// Down and up go out in different frames, so the program takes steps with the key held.
Task<void> Autotest::press(Key k) {
  app.engine().push_input(InputEvent::key_down(k));
  co_await frames(2);
  app.engine().push_input(InputEvent::key_up(k));
  co_await frames(1);
}

// The keys go down together, so a vertical and a horizontal one walk diagonally. The hold is
// rounded up to whole frames: 0.08 s at 60 frames a second lasts five.
Task<void> Autotest::hold(const std::vector<Key>& keys, double s) {
  for (Key k : keys) app.engine().push_input(InputEvent::key_down(k));
  co_await seconds(s);
  for (Key k : keys) app.engine().push_input(InputEvent::key_up(k));
  co_await frames(1);
}

// The move comes first so that the pointer is at p when the button goes down. The two frames after
// the release let the program react before the caller looks.
Task<void> Autotest::click_at(Vec2 p) {
  app.engine().push_input(InputEvent::mouse(InputEvent::Type::MouseMove, p, MouseButton::None));
  app.engine().push_input(InputEvent::mouse(InputEvent::Type::MouseDown, p, MouseButton::Left));
  co_await frames(1);
  app.engine().push_input(InputEvent::mouse(InputEvent::Type::MouseUp, p, MouseButton::Left));
  co_await frames(2);
}

Task<void> Autotest::wheel_at(Vec2 p, float notches) {
  app.engine().push_input(InputEvent::mouse(InputEvent::Type::MouseMove, p, MouseButton::None));
  InputEvent ev;
  ev.type = InputEvent::Type::MouseWheel;
  ev.pos = p;
  ev.wheel = {0.0f, notches};
  app.engine().push_input(ev);
  co_await frames(2);
}

Task<void> Autotest::tap_at(Vec2 p, int finger) {
  app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchDown, finger, p));
  co_await frames(1);
  app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchUp, finger, p));
  co_await frames(2);
}

// Sends one move a frame along the straight line, placed by elapsed time and not by a count of
// steps. From x 0 to x 100 over 0.5 s, the move sent at 0.25 s lies at x 50. With s of 0 the loop
// is skipped and the closing move covers the whole way.
Task<void> Autotest::drag(Vec2 from, Vec2 to, double s, int finger) {
  app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchDown, finger, from));
  co_await frames(1);
  const double start = app.run_time();
  Vec2 last = from;
  while (app.run_time() - start < s) {
    const float t = float(std::min(1.0, (app.run_time() - start) / (s > 0 ? s : 1.0)));
    Vec2 p = from + (to - from) * t;
    InputEvent ev = InputEvent::touch(InputEvent::Type::TouchMove, finger, p);
    // Relative to the point sent last, so that all the moves of a drag add up to exactly to -
    // from.
    ev.relative = p - last;
    last = p;
    app.engine().push_input(ev);
    co_await frames(1);
  }
  // Frame times seldom land on the end of the drag, so a last move goes to exactly `to`, a frame
  // before the finger lifts.
  InputEvent end = InputEvent::touch(InputEvent::Type::TouchMove, finger, to);
  end.relative = to - last;
  app.engine().push_input(end);
  co_await frames(1);
  app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchUp, finger, to));
  co_await frames(2);
}

// The condition stores the control as well as testing for it, so after the wait found is null only
// on a timeout. A miss logs a warning and counts as no failure; a caller that needs it counted
// passes the answer to check().
Task<bool> Autotest::click_text(const std::string& text, double timeout, bool partial) {
  ui::Control* found = nullptr;
  co_await until([&] { return (found = visible_text(text, partial)) != nullptr; }, timeout);
  if (!found) {
    log::warn("Autotest " + _scenario + ": nothing shows \"" + text + "\"");
    co_return false;
  }
  co_await click_at(found->global_rect().center());
  co_return true;
}

Task<void> Autotest::type(const std::string& text) {
  app.engine().push_input(InputEvent::text_input(text));
  co_await frames(1);
}

// Looks upward for the nearest scroll container and returns at once when there is none or c is
// null. The drags move the finger up, so c must lie in the shown part or below it, and it must
// stay alive while frames pass.
Task<void> Autotest::scroll_into_view(ui::Control* c) {
  ui::Control* scroller = nullptr;
  for (Node* n = c ? c->parent() : nullptr; n && !scroller; n = n->parent())
    scroller = dynamic_cast<ui::ScrollContainer*>(n);
  if (!scroller) co_return;
  // The view is taken 4 px smaller on each side, so a centre right on its edge still counts as
  // hidden. Forty drags of 80 px bound the search.
  for (int i = 0; i < 40 && !scroller->global_rect().grow(-4.0f).has_point(c->global_rect().center()); ++i) {
    const Vec2 mid = scroller->global_rect().center();
    co_await drag(mid + Vec2{0, 40}, mid - Vec2{0, 40}, 0.3);
    co_await seconds(0.2);
  }
}

// Visible controls with a text, in scene order; a hidden item hides everything under it.
static void each_visible_text(Node* n, const std::function<bool(ui::Control*, const std::string&)>& fn,
                              bool& stop) {
  // stop is shared by the whole recursion: once fn answers false, the calls still to come for
  // other branches return at once.
  if (stop) return;
  if (auto* item = dynamic_cast<CanvasItem*>(n); item && !item->visible()) return;
  if (auto* layer = dynamic_cast<CanvasLayer*>(n); layer && !layer->visible()) return;
  if (auto* c = dynamic_cast<ui::Control*>(n)) {
    const std::string t = c->text();
    if (!t.empty() && !fn(c, t)) {
      stop = true;
      return;
    }
  }
  for (const auto& child : n->children()) each_visible_text(child.get(), fn, stop);
}

ui::Control* Autotest::visible_text(const std::string& text, bool partial) const {
  return visible_text_in(app.engine().root(), text, partial);
}

ui::Control* Autotest::visible_text_in(Node* root, const std::string& text, bool partial) {
  ui::Control* out = nullptr;
  // With partial set, an empty text would be found in every string and match the first control
  // that shows anything.
  if (text.empty()) return out;
  bool stop = false;
  each_visible_text(root, [&](ui::Control* c, const std::string& t) {
    if (partial ? t.find(text) != std::string::npos : t == text) out = c;
    return out == nullptr;
  }, stop);
  return out;
}

std::vector<std::string> Autotest::visible_texts() const { return visible_texts_in(app.engine().root()); }

std::vector<std::string> Autotest::visible_texts_in(Node* root) {
  std::vector<std::string> out;
  bool stop = false;
  each_visible_text(root, [&](ui::Control*, const std::string& t) {
    out.push_back(t);
    return true;
  }, stop);
  return out;
}

Task<void> Autotest::walk_by_keys(WorldRoot* root, Cell cell, double timeout, bool vertical_first) {
  // From here on the world is reached through keep, which is tested again after each wait, since
  // frames pass in which the scene can change.
  Ref<WorldRoot> keep(root);
  AreaView* a = root ? root->area() : nullptr;
  const std::string start = a ? a->key : std::string();
  const double end = app.run_time() + timeout;
  bool vertical = vertical_first;
  auto same_area = [&] { return keep && keep->area() && keep->area()->key == start && !keep->travelling(); };
  while (app.run_time() < end && same_area() && keep->player()) {
    const Vec2 before = keep->player()->position();
    const Cell at = AreaView::world_to_tile(before);
    if (at == cell) break;
    // Along the chosen axis while it still has a way to go, else along the other.
    if (vertical ? at.y == cell.y : at.x == cell.x) vertical = !vertical;
    // One key at a time. Going across from (4, 7) to (4, 9), x already matches, so the axis turns
    // vertical and Down is held because 7 is less than 9.
    std::vector<Key> keys;
    if (vertical) keys.push_back(at.y < cell.y ? Key::Down : Key::Up);
    else keys.push_back(at.x < cell.x ? Key::Right : Key::Left);
    co_await hold(keys, 0.08);
    // Walking into a wall: try the other axis.
    if (keep && keep->player() && keep->player()->position().distance_to(before) < 0.5f) vertical = !vertical;
  }
}

bool Autotest::under_interface(Vec2 screen) const {
  bool hit = false;
  std::function<void(Node*)> visit = [&](Node* n) {
    if (hit) return;
    if (auto* c = dynamic_cast<ui::Control*>(n)) {
      if (!c->visible()) return;
      // A control with another filter is no hit itself, but its children are still searched, since
      // a container that lets the pointer through can hold buttons that take it.
      if (c->mouse_filter() == ui::MouseFilter::Stop && c->global_rect().grow(4).has_point(screen)) {
        hit = true;
        return;
      }
    }
    for (const auto& child : n->children()) visit(child.get());
  };
  if (GameUI* h = GameUI::instance.get()) visit(h);
  if (Tutorial* t = Tutorial::instance.get()) visit(t);
  return hit;
}

bool Autotest::check(bool ok, const std::string& what) {
  (ok ? _passed : _failed) += 1;
  if (ok) {
    log::info("Autotest " + _scenario + ": ok: " + what);
  } else {
    // The screen's texts are gathered only for a failure, while they still show what the check
    // saw.
    std::string seen;
    for (const std::string& t : visible_texts()) seen += (seen.empty() ? "" : " | ") + t;
    log::error("Autotest " + _scenario + ": FAILED: " + what + " (showing: " + seen + ")");
  }
  return ok;
}

void Autotest::shot(const std::string& label) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(res_path("build-art")) / "autotest" / _scenario;
  // With an error code the call does not throw for a folder that cannot be made, so the scenario
  // goes on and the capture below can warn instead.
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The number rises even when the capture fails, so it follows the order of the script: the third
  // call, labelled "dog_panel", is 03_dog_panel.png.
  const fs::path file = dir / (two_digits(++_shots) + "_" + label + ".png");
  if (!app.engine().capture_png(file.string())) log::warn("Autotest " + _scenario + ": no picture for " + label);
}

Task<bool> Autotest::found_new_world() {
  Json in = co_await app.auth().sign_in_with_google();
  if (!check(jbool(in, "ok"), "signed in to the sandbox")) co_return false;
  Json saved = co_await app.net().save_character("Wren", Json::object());
  check(jbool(saved, "ok"), "the character is saved");
  Json made = co_await app.net().create_world("Our Place");
  if (!check(jbool(made, "ok"), "a world is made")) co_return false;
  // The world scene and the checks read the app's World, so the new world's state has to be in it
  // before a scenario opens the scene.
  app.world().apply_full(jget(made, "state"));
  co_return true;
}

}  // namespace tw
