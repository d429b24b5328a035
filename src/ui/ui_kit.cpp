/*
 * Makes the ready-styled widgets the screens are built from and keeps the shared hooks they need
 * for pictures, sound, vibration and reduced motion. connect() or set_services() fills one static
 * set of hooks, which the helpers look up at each call. The makers return a unique_ptr, so the
 * caller owns the widget until it is added to a parent. Pictures come from the game data when it
 * has one for the request, and from a texture cache otherwise.
 */
#include "ui/ui_kit.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "core/paths.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/node.hpp"
#include "ui/ui_theme.hpp"

namespace tw {

using namespace ui;

namespace {
UIKit::Services& hooks() {
  // Made on first use, so helpers called before set_services() find empty hooks and not an unbuilt
  // object.
  static UIKit::Services s;
  return s;
}

// Through GameData's pictures when it has a source: its answer (the picture or its
// placeholder) is final, so no icon is loaded twice. Else straight from the texture cache.
gfx::Texture picture(const TexturePtr& from_data, const std::string& path) {
  if (from_data) return EngineTextureSource::handle(from_data);
  gfx::TextureCache* cache = hooks().textures ? hooks().textures : UITheme::texture_cache();
  if (!cache) return {};
  // The cache logs a missing file once and answers the magenta square.
  return cache->load(res_path(path));
}

// The tooltip over everything: a dark pill with small white text; long tips wrap at a
// readable width.
std::unique_ptr<Control> tooltip(const std::string& text) {
  auto panel = UIKit::panel("TooltipPanel");
  panel->set_name("Tooltip");
  panel->set_mouse_filter(MouseFilter::Ignore);
  auto* label = panel->add(UIKit::wrap_label(text, "TooltipLabel"));
  // Short tips keep their one-line width and long ones stop at 260: a line of 90 gives 90, one of
  // 600 gives 260 and wraps.
  float natural = label->measure_font().line_width(text, label->theme_font_size());
  label->set_custom_minimum_size({std::min(natural, 260.0f), 0});
  return panel;
}
}  // namespace

void UIKit::set_services(Services s) {
  // Replaces the whole set, so a hook left empty in s is switched off even if an earlier call had
  // set it.
  hooks() = std::move(s);
  Control::set_tooltip_factory(tooltip);
}

void UIKit::connect(gfx::TextureCache* textures, const GameData* data, Audio* audio, const Settings* settings) {
  Services s;
  s.textures = textures;
  s.data = data;
  // The hooks keep plain pointers, so audio, data and settings must outlive them or be replaced by
  // another call. A null argument leaves its function empty, which the callers test for.
  if (audio) s.sfx = [audio](const std::string& name) { audio->sfx(name); };
  if (settings) {
    s.vibrate = [settings](int ms) { settings->vibrate(ms); };
    s.reduced_motion = [settings] { return settings->reduced_motion(); };
  }
  set_services(std::move(s));
}
const UIKit::Services& UIKit::services() { return hooks(); }

// Without the hook, motion counts as not reduced.
bool UIKit::reduced_motion() { return hooks().reduced_motion ? hooks().reduced_motion() : false; }

void UIKit::tap_feedback() {
  if (hooks().sfx) hooks().sfx("ui_tap");
  if (hooks().vibrate) hooks().vibrate(10);
}

gfx::Texture UIKit::ui_icon(const std::string& name) {
  const GameData* data = hooks().data;
  // The tw:: is needed: inside a member of UIKit, the bare name would find UIKit::picture(), which
  // takes just a path.
  return tw::picture(data ? data->ui_icon(name) : nullptr, "assets/ui/icons/" + name + ".png");
}

gfx::Texture UIKit::item_icon(const std::string& item_id) {
  const GameData* data = hooks().data;
  return tw::picture(data ? data->icon(item_id) : nullptr, "assets/sprites/items/" + item_id + ".png");
}

gfx::Texture UIKit::picture(const std::string& path) {
  const GameData* data = hooks().data;
  return tw::picture(data ? data->tex(path) : nullptr, path);
}

std::unique_ptr<Label> UIKit::label(const std::string& text, const std::string& variation, HAlign align) {
  auto l = std::make_unique<Label>(text);
  if (!variation.empty()) l->set_theme_type_variation(variation);
  l->set_h_align(align);
  return l;
}

std::unique_ptr<Label> UIKit::wrap_label(const std::string& text, const std::string& variation, float min_width) {
  auto l = label(text, variation);
  l->set_autowrap(true);
  // A negative width is raised to 0.
  l->set_custom_minimum_size({std::max(0.0f, min_width), 0});
  return l;
}

std::unique_ptr<Button> UIKit::button(const std::string& text, std::function<void()> on_press,
                                      const std::string& variation, const std::string& icon_name) {
  auto b = std::make_unique<Button>(text);
  if (!variation.empty()) b->set_theme_type_variation(variation);
  b->set_custom_minimum_size({UITheme::TOUCH_MIN, UITheme::TOUCH_MIN});
  b->set_focus_mode(FocusMode::None);
  if (!icon_name.empty()) b->set_icon(ui_icon(icon_name));
  if (on_press) {
    // The feedback comes before the callback, which may well replace the view this button sits in.
    // A button made without a callback gives no feedback either.
    b->pressed.connect([fn = std::move(on_press)] {
      tap_feedback();
      fn();
    });
  }
  return b;
}

std::unique_ptr<Button> UIKit::icon_button(const std::string& icon_name, std::function<void()> on_press,
                                           const std::string& tooltip, float size) {
  auto b = button("", std::move(on_press), "", icon_name);
  // Overrides the touch size that button() has set, so an icon button can be smaller than that.
  b->set_custom_minimum_size({size, size});
  b->set_tooltip(tooltip);
  b->set_expand_icon(true);
  // The icon takes 55 percent of the side, rounded down: for a size of 48, 26.4 becomes 26.
  b->set_icon_max_width(int(std::floor(size * 0.55f)));
  b->set_alignment(HAlign::Center);
  return b;
}

std::unique_ptr<TextureRect> UIKit::icon(gfx::Texture tex, float size) {
  auto r = std::make_unique<TextureRect>(tex, "Icon");
  r->set_expand_mode(ExpandMode::IgnoreSize);
  r->set_stretch_mode(StretchMode::KeepAspectCentered);
  r->set_custom_minimum_size({size, size});
  return r;
}

std::unique_ptr<TextureRect> UIKit::icon(const TexturePtr& tex, float size) {
  return icon(EngineTextureSource::handle(tex), size);
}

std::unique_ptr<HBoxContainer> UIKit::hbox(int separation) {
  auto b = std::make_unique<HBoxContainer>();
  b->set_separation(separation);
  return b;
}

std::unique_ptr<VBoxContainer> UIKit::vbox(int separation) {
  auto b = std::make_unique<VBoxContainer>();
  b->set_separation(separation);
  return b;
}

std::unique_ptr<Control> UIKit::spacer(bool horizontal) {
  auto c = std::make_unique<Control>("Spacer");
  c->set_mouse_filter(MouseFilter::Ignore);
  if (horizontal)
    c->set_h_size_flags(SizeExpandFill);
  else
    c->set_v_size_flags(SizeExpandFill);
  return c;
}

std::unique_ptr<PanelContainer> UIKit::panel(const std::string& variation) {
  auto p = std::make_unique<PanelContainer>();
  if (!variation.empty()) p->set_theme_type_variation(variation);
  return p;
}

std::unique_ptr<ScrollContainer> UIKit::scroll(std::unique_ptr<Control> child) {
  auto s = std::make_unique<ScrollContainer>();
  s->set_h_size_flags(SizeExpandFill);
  s->set_v_size_flags(SizeExpandFill);
  if (child) {
    // Set before the move below, after which child is null. A null child gives an empty scroller.
    child->set_h_size_flags(SizeExpandFill);
    s->add(std::move(child));
  }
  return s;
}

std::unique_ptr<ProgressBar> UIKit::progress(double value, double max, float height) {
  auto p = std::make_unique<ProgressBar>();
  p->set_show_percentage(false);
  // The range goes first, so the value is set against the bounds it belongs to.
  p->set_range(0.0, max);
  p->set_value(value);
  p->set_custom_minimum_size({40, height});
  return p;
}

std::unique_ptr<PanelContainer> UIKit::item_slot(const std::string& item_id, int count, float size) {
  auto slot = panel("Slot");
  slot->set_name("Slot");
  slot->set_custom_minimum_size({size, size});
  if (hooks().data) slot->set_tooltip(hooks().data->item_name(item_id));
  auto* area = slot->make_child<Control>("Area");
  area->set_mouse_filter(MouseFilter::Ignore);
  // The area leaves 8 for the slot's frame and the picture 12: a slot of 48 holds an area of 40
  // and a picture of 36. Very small slots stop at 0 instead of going negative.
  area->set_custom_minimum_size({std::max(0.0f, size - 8), std::max(0.0f, size - 8)});
  area->set_h_size_flags(SizeShrinkCenter);
  area->set_v_size_flags(SizeShrinkCenter);
  auto* pic = area->add(icon(item_icon(item_id), std::max(0.0f, size - 12)));
  pic->set_mouse_filter(MouseFilter::Ignore);
  pic->set_anchors_and_offsets_preset(LayoutPreset::Center);
  // A negative count means no number at all, while 0 is shown as "0".
  if (count >= 0) {
    auto* num = area->add(label(std::to_string(count), "SmallLabel", HAlign::Right));
    num->set_name("Count");
    num->add_theme_color_override("font_color", UITheme::INK);
    num->add_theme_color_override("font_outline_color", Color::white());
    num->add_theme_constant_override("outline_size", 4);
    num->set_anchors_preset(LayoutPreset::BottomRight);
    // Its bottom right corner 2 px right of and 3 px below the area's.
    num->set_offset(SideLeft, 2);
    num->set_offset(SideRight, 2);
    num->set_offset(SideTop, 3);
    num->set_offset(SideBottom, 3);
    // Equal offsets on opposite sides leave the number no size of its own at that corner. Growing
    // towards the beginning lets it spread left and up, so more digits don't move the corner.
    num->set_h_grow(GrowDirection::Begin);
    num->set_v_grow(GrowDirection::Begin);
  }
  return slot;
}

std::unique_ptr<HBoxContainer> UIKit::price(int64_t amount, const std::string& currency) {
  auto row = hbox(2);
  row->set_name("Price");
  // Any currency other than "coins" gets the star.
  row->add(icon(ui_icon(currency == "coins" ? "coin" : "star"), 12));
  row->add(label(std::to_string(amount), "SmallLabel"));
  return row;
}

void UIKit::clear(Node* node) {
  if (!node) return;
  // Freeing is queued, so a button's handler can clear the very view that holds the button.
  for (const auto& c : node->children()) c->queue_free();
  // The node may be something other than a control, which has no minimum size to refresh.
  if (auto* ctl = dynamic_cast<ui::Control*>(node)) ctl->update_minimum_size();
}

std::unique_ptr<ScaledRoot> UIKit::scaled_root(double ui_scale) {
  auto r = std::make_unique<ScaledRoot>();
  r->set_ui_scale(ui_scale);
  return r;
}

}  // namespace tw
