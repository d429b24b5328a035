/*
 * Turns touches on a small stage into cleaning progress and confirms the spot when the progress is
 * full. setup() finds the spot and reads its gesture and stroke count, and build() lays out the
 * widgets from them. The stage passes touches to on_press(), on_drag() and on_release(), while
 * process() counts the time of a hold. Progress from any of them goes through _bump(), which calls
 * finish() at the end. From then on _done blocks input while a short timer runs before closing.
 */
#include "ui/panels/clean_minigame.hpp"

#include <algorithm>
#include <random>

#include "engine/audio/audio.hpp"
#include "engine/scene/scene_tree.hpp"
#include "house/spot_node.hpp"
#include "house/spots_view.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// The play area: every touch on it goes to the game in its own pixels.
class CleanStage : public Control {
 public:
  explicit CleanStage(CleanMinigame* game) : Control("Stage"), _game(game) {}

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override {
    using T = InputEvent::Type;
    CleanMinigame* g = _game.get();
    if (!g) return;
    if (ev.type == T::TouchDown) {
      // Capturing the finger keeps its moves and its release coming here after it slides off the
      // stage.
      capture_pointer(ev.finger);
      g->on_press(local);
      ev.handled = true;
    } else if (ev.type == T::TouchUp) {
      g->on_release(local);
      ev.handled = true;
    } else if (ev.type == T::TouchMove) {
      g->on_drag(local, ev.relative);
      ev.handled = true;
    }
  }

 private:
  Ref<CleanMinigame> _game;
};

// The generator is static, so it is seeded once and each call continues its sequence.
float random_turn() {
  static std::minstd_rand gen(std::random_device{}());
  return std::uniform_real_distribution<float>(-CleanMinigame::MAX_TURN, CleanMinigame::MAX_TURN)(gen);
}

// Points on the edges count as inside.
bool inside(const Rect2& r, Vec2 p) {
  return p.x >= r.pos.x && p.y >= r.pos.y && p.x <= r.pos.x + r.size.x && p.y <= r.pos.y + r.size.y;
}

}  // namespace

std::string CleanMinigame::hint_for(const std::string& g) {
  if (g == "swipe") return "Swipe back and forth to clean!";
  if (g == "hold") return "Press and hold to tidy up";
  if (g == "tap") return "Tap to tidy!";
  if (g == "drag_to_sink") return "Drag the dishes to the sink";
  return "Clean!";
}

// A spot that is vanishing or queued for deletion counts as gone although its node still exists.
SpotNode* CleanMinigame::spot() const {
  SpotNode* s = _spot.get();
  return s && !s->vanishing() && !s->is_queued_for_deletion() ? s : nullptr;
}

// Reads the spot even while it vanishes. With no spot the object is empty, so the readers fall
// back to their defaults: swipe, 3 strokes, "Tidy up".
Json CleanMinigame::def() const {
  const SpotNode* s = _spot.get();
  return s ? s->def : Json::object();
}

void CleanMinigame::setup() {
  // The spot comes as its id (and room): the game finds it among the area's spots.
  if (GameUI* hud = ui.get())
    if (AreaView* a = hud->area(); a && a->spots_view) {
      // An empty room matches whatever area is shown; a room other than the area's key leaves
      // _spot unset.
      const std::string room = jstr(args, "room");
      auto it = a->spots_view->nodes.find(jstr(args, "spot"));
      if ((room.empty() || room == a->key) && it != a->spots_view->nodes.end()) _spot = it->second;
    }
  const Json d = def();
  gesture = jstr(d, "gesture", "swipe");
  // At least 1, because on_press() and on_drag() divide by it.
  needed = std::max<int64_t>(1, jint(d, "strokes", 3));
  title_text = jstr(d, "name", "Tidy up");
  title_icon = jstr(d, "tool") == "broom" ? "broom" : "sparkle";
  max_size = {380, 260};
  scrollable = false;
}

void CleanMinigame::build() {
  const Json d = def();
  auto h = UIKit::label(_done ? "Sparkling!" : hint_for(gesture), "", HAlign::Center);
  h->set_name("Hint");
  h->set_h_size_flags(SizeExpandFill);
  hint = body->add(std::move(h));

  auto st = std::make_unique<CleanStage>(this);
  st->set_custom_minimum_size(STAGE_SIZE);
  st->set_h_size_flags(SizeShrinkCenter);
  stage = body->add(std::move(st));

  const bool dishes = gesture == "drag_to_sink";
  auto pic = UIKit::icon(UIKit::picture("assets/sprites/spots/" + jstr(d, "sprite", "dust") + ".png"), ART_SIZE);
  pic->set_name("Art");
  art = stage->add(std::move(pic));
  // The pictures ignore touches so that the stage gets them in its own coordinates.
  art->set_mouse_filter(MouseFilter::Ignore);
  art->set_size({ART_SIZE, ART_SIZE});
  art->set_position(dishes ? DISHES_AT : ART_AT);
  art->set_pivot_offset({ART_SIZE * 0.5f, ART_SIZE * 0.5f});
  // Fades from opaque to 0.2 and not to nothing: progress 0.5 gives 0.6. Reading progress here
  // keeps the fade right if the panel is built again.
  art->set_modulate({1.0f, 1.0f, 1.0f, float(1.0 - 0.8 * progress)});
  // Stays null for the other gestures.
  sink = nullptr;
  if (dishes) {
    auto s = UIKit::icon(UIKit::item_icon("sink"), SINK_SIZE);
    s->set_name("Sink");
    sink = stage->add(std::move(s));
    sink->set_mouse_filter(MouseFilter::Ignore);
    sink->set_size({SINK_SIZE, SINK_SIZE});
    sink->set_position(SINK_AT);
  }

  auto b = UIKit::progress(progress, 1.0, 10.0f);
  b->set_name("Progress");
  b->set_custom_minimum_size({300.0f, 10.0f});
  b->set_h_size_flags(SizeShrinkCenter);
  bar = body->add(std::move(b));
}

void CleanMinigame::on_press(Vec2 at) {
  if (_done) return;
  if (gesture == "tap") {
    panel_tools::sfx("clean_swish");
    _bump(1.0 / double(needed));
  } else if (gesture == "hold") {
    _holding = true;
  } else if (gesture == "drag_to_sink" && art) {
    // A drag starts only when the finger lands on the dishes.
    _dragging = inside({art->position(), art->size()}, at);
  }
}

void CleanMinigame::on_release(Vec2 at) {
  if (_done) return;
  if (gesture == "swipe") {
    // Forgetting the last point keeps the jump to the next touch out of the distance. _dist stays,
    // so short strokes add up.
    _last.reset();
  } else if (gesture == "hold") {
    _holding = false;
  } else if (gesture == "drag_to_sink") {
    _dragging = false;
    const Vec2 grow{SINK_MARGIN, SINK_MARGIN};
    // The sink's box grown by the margin on each side: from (220, 40) and 72 wide to (210, 30) and
    // 92 wide. The finger's position is tested, not the picture's.
    const Rect2 target = sink ? Rect2{sink->position() - grow, sink->size() + grow * 2.0f} : Rect2{};
    if (sink && inside(target, at)) {
      // One drop fills the whole bar, whatever the stroke count.
      _bump(1.0);
    } else if (art) {
      art->set_position(DISHES_AT);
    }
  }
}

void CleanMinigame::on_drag(Vec2 at, Vec2 motion) {
  if (_done) return;
  if (gesture == "swipe") {
    if (_last) _dist += at.distance_to(*_last);
    _last = at;
    if (_dist > SWIPE_PX) {
      // The excess is dropped, so one long move gives one stroke. With 3 strokes needed, each one
      // adds a third.
      _dist = 0.0f;
      panel_tools::sfx("clean_swish");
      _bump(1.0 / double(needed));
    }
  } else if (gesture == "drag_to_sink" && _dragging && art) {
    art->set_position(art->position() + motion);
  }
}

void CleanMinigame::process(double dt) {
  if (_done || !_holding || gesture != "hold") return;
  SceneTree* t = tree();
  if (t && t->frame() % HOLD_SOUND_EVERY == 0) {
    GameServices* s = panel_tools::services(*this);
    if (s && s->audio) {
      s->audio->sfx("clean_swish", 0.2, -8.0);
    } else {
      panel_tools::sfx("clean_swish");
    }
  }
  // Scaled by elapsed time, so the frame rate doesn't matter: 0.6 s of holding fills half. Letting
  // go pauses the progress and doesn't reset it.
  _bump(dt / HOLD_SECONDS);
}

void CleanMinigame::_bump(double gain) {
  if (_done) return;
  progress = std::min(1.0, progress + gain);
  if (bar) bar->set_value(progress);
  if (art) {
    art->set_modulate({1.0f, 1.0f, 1.0f, float(1.0 - 0.8 * progress)});
    if (!UIKit::reduced_motion()) art->set_rotation(random_turn());
  }
  // The tolerance covers rounding: ten steps of 0.1 add up to slightly less than 1.
  if (progress >= 0.999) finish();
}

void CleanMinigame::finish() {
  _done = true;
  _holding = _dragging = false;
  if (hint) hint->set_text("Sparkling!");
  if (UIKit::services().vibrate) UIKit::services().vibrate(VIBRATE_MS);
  SceneTree* t = tree();
  if (!t) return;
  // The timer may fire after the panel or the spot is gone, so the callback holds Refs and checks
  // each separately. The spot is confirmed even if the panel was closed during the wait.
  Ref<CleanMinigame> self(this);
  Ref<SpotNode> target = _spot;
  t->create_timer(CLOSE_AFTER)->timeout.connect([self, target] {
    if (CleanMinigame* g = self.get(); g && !g->closing()) g->close();
    // The partner may have cleaned it meanwhile: then it is gone and nothing is sent.
    if (SpotNode* s = target.get(); s && !s->vanishing() && !s->is_queued_for_deletion()) s->_confirm();
  });
}

}  // namespace tw
