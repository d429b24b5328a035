/*
 * Leads the player through a fixed list of steps and moves on when the event named by the current
 * step arrives. Events come in through notify_event, on_area or the walking check in process, and
 * meet in handle_event; advance then stores the new step number and shows its text. The closing
 * step waits for time instead: process calls finish once _finish_at has passed. on_ready has to
 * run first, since it loads the stored progress, builds the banner and sets the instance.
 */
#include "ui/hud/tutorial.hpp"

#include <algorithm>

#include "core/analytics.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/web_platform.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "engine/scene/scene_tree.hpp"
#include "multiplayer/partner.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

// Settings store an index into this list, so adding, removing or reordering steps changes where a
// player with stored progress goes on.
const std::vector<Tutorial::Step>& Tutorial::STEPS() {
  static const std::vector<Step> steps = {
      {"move", "Welcome home! Walk around with the joystick (or tap where you want to go).",
       "Welcome home! Walk around with WASD or the arrow keys (or click where you want to go).", "", "moved"},
      {"clean", "Hmm, a cobweb by the window... Walk up to it and press Interact to sweep it away.", "",
       "Clean it together with %s for a bonus star!", "clean"},
      {"outside", "Let's go outside. Head through the kitchen to the farm.", "", "", "area:farm"},
      {"till", "Find a patch of grass on the farm, face it and use the hoe to loosen the soil.", "", "", "till"},
      {"plant", "Now plant your tomato seeds.", "", "", "plant"},
      {"fetch_water", "Your watering can is empty. Fill it up at the well.", "", "", "fetch_water"},
      {"water", "Give the seeds a little drink with the watering can. Thirsty plants wilt, then dry out.", "", "",
       "water"},
      {"cook", "Back in the kitchen, cook tomato soup at the stove, even better together!", "", "", "cook"},
      {"shop", "Visit town and buy something cozy for your home.", "", "", "buy"},
      {"done", "Lovely. Come back tomorrow and see what grows.", "", "", "timeout"},
  };
  return steps;
}

void Tutorial::notify_event(const std::string& event) {
  if (Tutorial* t = instance.get()) t->handle_event(event);
}

Tutorial::Tutorial(GameServices& services) : CanvasLayer(LAYER, "Tutorial"), _s(services) {}

Tutorial::~Tutorial() = default;

PanelContainer* Tutorial::banner() const { return _banner.get(); }
Label* Tutorial::label() const { return _label.get(); }

bool Tutorial::done() const { return _finished || _step >= int(STEPS().size()); }

double Tutorial::now() const { return tree() ? tree()->run_time() : 0.0; }

void Tutorial::on_ready() {
  instance = this;
  set_layer(LAYER);
  const int64_t stored = _s.settings ? _s.settings->get_int("tutorial_step") : 0;
  // The upper limit is the list's size, one past the last index: a stored 10 counts as done, and a
  // stored 25 becomes 10.
  _step = int(std::clamp<int64_t>(stored, 0, int64_t(STEPS().size())));
  _finished = _s.settings && _s.settings->get_bool("tutorial_done");
  // instance is already set here, so a finished tutorial still receives events, which handle_event
  // ignores; no banner is built.
  if (done()) return;

  auto panel = UIKit::panel();
  panel->set_name("Banner");
  auto* row = panel->add(UIKit::hbox(8));
  auto* icon = row->add(UIKit::icon(UIKit::ui_icon("sparkle"), 16));
  icon->set_v_size_flags(SizeShrinkCenter);
  auto text = UIKit::wrap_label("", "", LABEL_MIN_WIDTH);
  text->set_name("Text");
  text->set_h_size_flags(SizeExpandFill);
  _label = row->add(std::move(text));
  auto* skip = row->add(UIKit::button("Skip", [this] { finish(); }));
  skip->set_name("Skip");
  skip->set_v_size_flags(SizeShrinkCenter);
  _banner = add(std::move(panel));

  show_step();
  // A start on the last step needs its timer set here, because advance sets it only when moving to
  // that step.
  if (std::string(STEPS()[size_t(_step)].event) == "timeout") _finish_at = now() + TIMEOUT_SECONDS;
  // The partner's presence decides whether the suffix shows, so the text is built again; this also
  // brings a dimmed banner back to full strength.
  if (Partner* p = _s.partner) p->presence_updated.connect(_links, [this](bool, const std::string&) { show_step(); });
  if (Engine* e = _s.engine) e->viewport_resized.connect(_links, [this](Vec2) { place_banner(); });
}

void Tutorial::on_area(const std::string& area_key) { handle_event("area:" + area_key); }

void Tutorial::handle_event(const std::string& name) {
  if (done()) return;
  const std::string wanted = STEPS()[size_t(_step)].event;
  // An event for another step is dropped, not kept: tilling during the clean step does not count
  // later. For the cook step, starting to cook is enough.
  if (wanted == name || (wanted == "cook" && name == "cook_start")) advance();
}

void Tutorial::advance() {
  ++_step;
  if (_s.settings) _s.settings->set_value("tutorial_step", int64_t(_step));
  if (_s.analytics) _s.analytics->track("tutorial_step", {{"step", _step}});
  if (_s.audio) _s.audio->sfx("sparkle", 0.0, -6.0);
  if (_step >= int(STEPS().size())) {
    finish();
    return;
  }
  show_step();
  if (std::string(STEPS()[size_t(_step)].event) == "timeout") _finish_at = now() + TIMEOUT_SECONDS;
}

std::string Tutorial::step_text() const {
  if (done()) return "";
  const Step& st = STEPS()[size_t(_step)];
  std::string text = *st.desktop_text && WebPlatform::desktop_browser() ? st.desktop_text : st.text;
  const Partner* p = _s.partner;
  if (*st.partner_suffix && p && p->online) {
    const std::string name = _s.world ? _s.world->partner_name() : "";
    text += " " + fill(st.partner_suffix, {name});
  }
  return text;
}

void Tutorial::show_step() {
  PanelContainer* b = _banner.get();
  if (!b || done()) return;
  if (Label* l = _label.get()) l->set_text(step_text());
  place_banner();
  b->set_modulate(Color::white());
  _shown_at = now();
}

void Tutorial::place_banner() {
  PanelContainer* b = _banner.get();
  if (!b) return;
  Vec2 view{640, 360};
  if (_s.engine)
    view = _s.engine->viewport_size();
  else if (tree() && tree()->engine())
    view = tree()->engine()->viewport_size();
  // A view 400 wide gives a banner of 360; from 460 on it stays at 420.
  const float width = std::min(MAX_WIDTH, view.x - SIDE_MARGIN);
  // The label gives up width before the banner grows past its size.
  if (Label* l = _label.get()) {
    // Back to full width first, so the excess is measured afresh; otherwise a label once narrowed
    // would stay narrow in a wider view. With a banner minimum of 400 and a width of 360, the
    // excess is 40 and the label gets 290.
    l->set_custom_minimum_size({LABEL_MIN_WIDTH, 0});
    const float excess = b->combined_minimum_size().x - width;
    if (excess > 0) l->set_custom_minimum_size({std::max(0.0f, LABEL_MIN_WIDTH - excess), 0});
  }
  b->set_custom_minimum_size({width, 0});
  b->set_size({width, b->size().y});
  b->set_position({view.x / 2.0f - width / 2.0f, view.y - BOTTOM_OFFSET});
}

void Tutorial::finish() {
  if (_finished) return;
  _finished = true;
  _finish_at = -1.0;
  if (_s.settings) _s.settings->set_value("tutorial_done", true);
  // The Skip button sits inside this banner and its handler may be the caller, so the banner is
  // queued for deletion, not destroyed on the spot.
  if (PanelContainer* b = _banner.get()) b->queue_free();
  _banner.reset();
  _label.reset();
  _links.clear();
}

void Tutorial::process(double) {
  if (_finish_at >= 0.0 && now() >= _finish_at) {
    finish();
    return;
  }
  PanelContainer* b = _banner.get();
  if (!b || done()) return;
  b->set_visible(!GameUI::modal_open() && !GameUI::decorating());
  // The dimming runs whatever the motion setting says.
  const double since = now() - _shown_at;
  // At 7 seconds k is 0 and the banner is opaque, at 7.5 its alpha is 0.775, and from 8 on it
  // stays at 0.55.
  const double k = std::clamp((since - DIM_AFTER_SECONDS) / DIM_SECONDS, 0.0, 1.0);
  b->set_modulate(Color{1, 1, 1, float(1.0 - k * (1.0 - DIM_ALPHA))});

  if (_step != 0) return;
  Node* player = tree() ? tree()->first_node_in_group("local_player") : nullptr;
  auto* body = dynamic_cast<Node2D*>(player);
  if (!body) return;
  const Vec2 at = body->global_position();
  // The first frame that finds the player only records the start. Distance is a straight line from
  // there, so walking in a small circle does not complete the step.
  if (!_origin) {
    _origin = at;
    return;
  }
  if (_origin->distance_to(at) > MOVED_PX) handle_event("moved");
}

}  // namespace tw
