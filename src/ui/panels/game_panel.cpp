/*
 * Runs the life of a panel from opening to removal. on_ready builds the dimmer and the card, calls
 * setup, then fills the header and calls build; arrange keeps the card centred, and refresh
 * repeats only the build step. close raises a flag that on_screen checks, so input, queued
 * refreshes and task calls that come after it do nothing.
 */
#include "ui/panels/game_panel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/scene/scene_tree.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace tw {

using namespace ui;

namespace {
void sfx(const char* name) {
  if (UIKit::services().sfx) UIKit::services().sfx(name);
}
}  // namespace

GamePanel::GamePanel(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::Stop);
  set_anchors_preset(LayoutPreset::FullRect);
}

GamePanel::~GamePanel() = default;

void GamePanel::on_ready() {
  Control::on_ready();
  // Nothing behind the panel can be touched; a press on the dark part closes it.
  _dimmer = make_child<ColorRect>(with_alpha(UITheme::PLUM, DIM_ALPHA), "Dimmer");
  _dimmer->set_anchors_preset(LayoutPreset::FullRect);
  _dimmer->set_mouse_filter(MouseFilter::Stop);
  _dimmer->gui_event.connect(_watches, [this](const InputEvent& ev, Vec2) {
    if (!ev.is_press()) return;
    ev.handled = true;
    close();
  });

  card = add(UIKit::panel());
  card->set_name("Card");
  auto* column = card->add(UIKit::vbox(6));
  column->set_name("Column");
  header = column->add(UIKit::hbox(6));
  header->set_name("Header");
  auto made_body = UIKit::vbox(6);
  made_body->set_name("Body");
  // The raw pointer stays valid when made_body is moved into the scroller or the column below,
  // since only the ownership changes hands.
  body = made_body.get();

  // setup has to run before the rest: scrollable, title_icon and title_text are read once just
  // below, and changing them later has no effect on what is already built.
  setup();

  if (scrollable) {
    auto scroller = UIKit::scroll(std::move(made_body));
    scroller->set_custom_minimum_size({0, BODY_MIN_HEIGHT});
    column->add(std::move(scroller));
  } else {
    made_body->set_v_size_flags(SizeExpandFill);
    column->add(std::move(made_body));
  }

  if (!title_icon.empty()) header->add(UIKit::icon(UIKit::ui_icon(title_icon), 20));
  auto* title = header->add(UIKit::label(title_text, "TitleLabel"));
  title->set_name("Title");
  title->set_v_size_flags(SizeShrinkCenter);
  header->add(UIKit::spacer());
  extra_header(header);
  auto* close_btn = header->add(UIKit::icon_button("close", [this] { close(); }, "Close", 40));
  close_btn->set_name("Close");

  build();
  queue_layout();

  // The card grows from 96% while it fades in, both within 0.12 s. With reduced motion it appears
  // at once in its final state.
  if (!UIKit::reduced_motion()) {
    card->set_scale({OPEN_SCALE, OPEN_SCALE});
    card->set_modulate(with_alpha(card->modulate(), 0.0f));
    auto tw = card->create_tween();
    tw->set_parallel(true);
    tw->tween_property(card, control_props::scale(), Vec2{1, 1}, OPEN_SECONDS);
    tw->tween_property(card, props::modulate_a(), 1.0f, OPEN_SECONDS);
  }
}

// Takes the smaller of the panel's maximum and the root less the margin, never below zero. With
// the default 560 by 300, a root of 640 by 360 gives the full size, while one of 400 by 260 gives
// 376 by 240.
Vec2 GamePanel::card_size_for(Vec2 parent) const {
  return {std::max(0.0f, std::min(max_size.x, parent.x - MARGIN.x)),
          std::max(0.0f, std::min(max_size.y, parent.y - MARGIN.y))};
}

void GamePanel::arrange() {
  Control::arrange();
  if (!card) return;
  const Vec2 p = size();
  card->set_custom_minimum_size(card_size_for(p));
  // Contents that need more room than the size just set make the card larger, so centring uses
  // this combined size. floor puts the card on whole pixels.
  const Vec2 m = card->combined_minimum_size();
  const Vec2 pos = ((p - m) * 0.5f).floor();
  fit_child_in_rect(card, Rect2{pos, m});
  // The pivot follows the size given just above, so that the opening animation scales around the
  // card's centre and not its corner.
  card->set_pivot_offset(card->size() * 0.5f);
}

void GamePanel::queue_refresh() {
  if (_refresh_queued) return;
  _refresh_queued = true;
  call_deferred([this] {
    // Cleared before the rebuild, so a signal that fires during it queues another refresh instead
    // of being swallowed. The panel may have closed since the request, hence the check here.
    _refresh_queued = false;
    if (on_screen()) refresh();
  });
}

void GamePanel::refresh() {
  if (!body) return;
  UIKit::clear(body);
  build();
}

// Only end_task shows the panel again, so a caller must reach it on every path, failed answers
// included.
void GamePanel::begin_task(const std::string& fx, double seconds) {
  if (!on_screen()) return;
  _in_task = true;
  hide();
  if (GameUI* hud = ui.get()) hud->player_work(seconds, fx);
}

void GamePanel::end_task(bool reopen) {
  if (!on_screen()) return;
  _in_task = false;
  if (!reopen) {
    close();
    return;
  }
  show();
  queue_refresh();
}

void GamePanel::close() {
  if (_closing || is_queued_for_deletion()) return;
  // Set before closed is emitted, so a listener that calls close again returns at once and the
  // signal and sound come only once.
  _closing = true;
  sfx("ui_close");
  closed.emit();
  queue_free();
}

HBoxContainer* GamePanel::row(gfx::Texture icon, const std::string& title, const std::string& subtitle) {
  if (!body) return nullptr;
  auto* r = body->add(UIKit::hbox(8));
  r->set_name("Row");
  if (icon.valid()) {
    auto* pic = r->add(UIKit::icon(icon, 28));
    pic->set_v_size_flags(SizeShrinkCenter);
  }
  auto* text = r->add(UIKit::vbox(0));
  text->set_h_size_flags(SizeExpandFill);
  text->add(UIKit::label(title));
  if (!subtitle.empty()) text->add(UIKit::wrap_label(subtitle, "SmallLabel", 200));
  return r;
}

Label* GamePanel::section(const std::string& text) {
  if (!body) return nullptr;
  auto* l = body->add(UIKit::label(text, "SmallLabel"));
  l->set_name("Section");
  l->add_theme_color_override("font_color", UITheme::INK);
  return l;
}

void GamePanel::unhandled_input(const InputEvent& ev) {
  // Repeats of a held key are ignored, so one long press cannot also close a panel that opens
  // while the key is down.
  if (!on_screen() || ev.type != InputEvent::Type::KeyDown || ev.repeat) return;
  Input* in = tree() ? tree()->input() : nullptr;
  if (!in || !in->event_is_action_pressed(ev, "cancel")) return;
  ev.handled = true;
  close();
}

}  // namespace tw
