/*
 * Builds the frame shared by the entry screens and lets their tasks notice when a screen is gone.
 * on_ready() adds the backdrop, the scaled root, the scroller and the centred column, and calls
 * build() last, so an override can count on content being there. Tasks started through run() keep
 * a copy of the shared flag that the destructor clears.
 */
#include "ui/screens/screen_base.hpp"

#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "engine/engine.hpp"
#include "ui/router.hpp"
#include "ui/screens/cozy_backdrop.hpp"
#include "ui/ui_kit.hpp"

namespace tw {

using namespace ui;

ScreenBase::ScreenBase(Router& router, std::string name) : Control(std::move(name)), _router(router) {
  set_anchors_preset(LayoutPreset::FullRect);
  set_mouse_filter(MouseFilter::Ignore);
}

// Waiting tasks hold their own shared_ptr to this bool, so it outlives the screen and reads false
// afterwards.
ScreenBase::~ScreenBase() { *_alive = false; }

const GameServices& ScreenBase::services() const { return _router.services(); }

void ScreenBase::on_ready() {
  const GameServices& s = services();
  backdrop = add(std::make_unique<CozyBackdrop>(s.data, s.settings));
  _scaler = add(UIKit::scaled_root(s.settings ? s.settings->ui_scale() : 1.0));
  auto scroll = std::make_unique<ScrollContainer>("Scroller");
  scroll->set_anchors_preset(LayoutPreset::FullRect);
  scroll->set_follow_focus(true);
  scroller = _scaler->add(std::move(scroll));
  auto* centre = scroller->make_child<CenterContainer>();
  centre->set_h_size_flags(SizeExpandFill);
  centre->set_v_size_flags(SizeExpandFill);
  content = centre->add(UIKit::vbox(10));
  content->set_name("Content");
  content->set_custom_minimum_size({320, 0});
  if (s.settings)
    s.settings->changed.connect(_links, [this](const std::string& key) {
      // Other settings keys change nothing in the layout here.
      if (key == "ui_scale") apply_scale();
    });
  apply_scale();
  build();
}

void ScreenBase::apply_scale() {
  const Settings* settings = services().settings;
  if (_scaler) _scaler->set_ui_scale(settings ? settings->ui_scale() : 1.0);
}

VBoxContainer* ScreenBase::card(Control* into) {
  auto* panel = (into ? into : content)->add(UIKit::panel());
  auto* col = panel->add(UIKit::vbox(8));
  return col;
}

void ScreenBase::run(Task<void> task) {
  // Without a scheduler the task isn't spawned and ends with this call.
  if (Scheduler* sched = services().scheduler) sched->spawn(std::move(task));
}

}  // namespace tw
