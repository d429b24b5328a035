/*
 * Fills the toolkit's built-in theme, holds the program-wide default one, and combines or empties
 * themes. The built-in theme and the default slot are function-local statics, made on first use
 * and shared by the whole program afterwards. Every change raises the static _revision, either
 * through put or explicitly, which tells controls to measure again; code that writes a table or
 * member directly has to raise it too.
 */
#include "ui/widgets/theme.hpp"

#include "ui/widgets/style_box_empty.hpp"
#include "ui/widgets/style_box_flat.hpp"

namespace tw::ui {

namespace {

// Returns a reference to the slot so that set_project_default can replace the theme in place; the
// slot starts with an empty theme, never null.
std::shared_ptr<Theme>& project_slot() {
  static std::shared_ptr<Theme> theme = std::make_shared<Theme>();
  return theme;
}

// Style boxes are held by shared pointer, and several names below share one box: changing btn
// later would alter both the normal and the disabled button.
Theme make_builtin() {
  Theme t;
  const Color ink = Color::rgba8(40, 40, 40);
  const Color light = Color::rgba8(236, 236, 236);
  const Color mid = Color::rgba8(200, 200, 200);
  t.set_default_font_size(16);
  for (const char* type : {"Label", "Button", "LineEdit", "TextEdit", "OptionButton", "CheckButton", "TabBar",
                           "ProgressBar", "RichTextLabel", "ItemList", "CheckBox"}) {
    t.set_color(type, "font_color", ink);
  }
  t.set_color("Label", "font_outline_color", Color::black());
  t.set_constant("Label", "outline_size", 0);
  t.set_constant("Label", "line_spacing", 0);
  for (const char* n : {"font_hover_color", "font_pressed_color", "font_focus_color"}) t.set_color("Button", n, ink);
  t.set_color("Button", "font_disabled_color", with_alpha(ink, 0.45f));
  auto btn = std::make_shared<StyleBoxFlat>(light, 4);
  btn->set_content_margin_all(6);
  auto btn_hover = std::make_shared<StyleBoxFlat>(Color::rgba8(246, 246, 246), 4);
  btn_hover->set_content_margin_all(6);
  auto btn_pressed = std::make_shared<StyleBoxFlat>(mid, 4);
  btn_pressed->set_content_margin_all(6);
  t.set_stylebox("Button", "normal", btn);
  t.set_stylebox("Button", "hover", btn_hover);
  t.set_stylebox("Button", "pressed", btn_pressed);
  t.set_stylebox("Button", "disabled", btn);
  t.set_stylebox("Button", "focus", std::make_shared<StyleBoxEmpty>());
  t.set_constant("Button", "h_separation", 6);
  // 0 means no limit: Button::icon_draw_size caps the width only when the value is above 0.
  t.set_constant("Button", "icon_max_width", 0);
  auto panel = std::make_shared<StyleBoxFlat>(Color::rgba8(250, 250, 250), 4);
  panel->set_content_margin_all(8);
  t.set_stylebox("PanelContainer", "panel", panel);
  t.set_stylebox("Panel", "panel", panel);
  auto edit = std::make_shared<StyleBoxFlat>(Color::white(), 4);
  edit->set_border(1, mid);
  edit->set_content_margin_all(6);
  t.set_stylebox("LineEdit", "normal", edit);
  // The fields take their content margins from "normal" even while drawing "focus", so using one
  // box for both keeps frame and text aligned.
  t.set_stylebox("LineEdit", "focus", edit);
  t.set_stylebox("TextEdit", "normal", edit);
  t.set_stylebox("TextEdit", "focus", edit);
  t.set_color("LineEdit", "font_placeholder_color", with_alpha(ink, 0.45f));
  t.set_color("LineEdit", "caret_color", ink);
  t.set_color("LineEdit", "selection_color", Color::rgba8(120, 160, 220, 110));
  t.set_color("TextEdit", "font_placeholder_color", with_alpha(ink, 0.45f));
  t.set_color("TextEdit", "caret_color", ink);
  t.set_color("TextEdit", "selection_color", Color::rgba8(120, 160, 220, 110));
  t.set_stylebox("ProgressBar", "background", std::make_shared<StyleBoxFlat>(mid, 3));
  t.set_stylebox("ProgressBar", "fill", std::make_shared<StyleBoxFlat>(Color::rgba8(110, 160, 110), 3));
  t.set_stylebox("Slider", "slider", std::make_shared<StyleBoxFlat>(mid, 3));
  t.set_stylebox("Slider", "grabber_area", std::make_shared<StyleBoxFlat>(Color::rgba8(110, 160, 110), 3));
  t.set_color("Slider", "grabber_color", Color::white());
  t.set_color("Slider", "grabber_border_color", ink);
  t.set_color("CheckButton", "track_off_color", mid);
  t.set_color("CheckButton", "track_on_color", Color::rgba8(110, 160, 110));
  t.set_color("CheckButton", "knob_color", Color::white());
  auto tab = std::make_shared<StyleBoxFlat>(light, 4);
  tab->set_content_margin_all(6);
  auto tab_sel = std::make_shared<StyleBoxFlat>(Color::white(), 4);
  tab_sel->set_content_margin_all(6);
  t.set_stylebox("TabBar", "tab_unselected", tab);
  t.set_stylebox("TabBar", "tab_hovered", tab);
  t.set_stylebox("TabBar", "tab_selected", tab_sel);
  t.set_color("TabBar", "font_selected_color", ink);
  t.set_color("TabBar", "font_hovered_color", ink);
  t.set_color("TabBar", "font_unselected_color", with_alpha(ink, 0.7f));
  t.set_stylebox("TabContainer", "panel", panel);
  auto grab = std::make_shared<StyleBoxFlat>(with_alpha(ink, 0.4f), 3);
  t.set_stylebox("VScrollBar", "grabber", grab);
  t.set_stylebox("VScrollBar", "grabber_highlight", grab);
  t.set_stylebox("VScrollBar", "grabber_pressed", grab);
  t.set_stylebox("VScrollBar", "scroll", std::make_shared<StyleBoxEmpty>());
  auto popup = std::make_shared<StyleBoxFlat>(Color::white(), 4);
  popup->set_border(1, mid);
  popup->set_content_margin_all(4);
  t.set_stylebox("PopupMenu", "panel", popup);
  t.set_stylebox("PopupMenu", "hover", std::make_shared<StyleBoxFlat>(light, 3));
  t.set_color("PopupMenu", "font_color", ink);
  t.set_color("PopupMenu", "font_disabled_color", with_alpha(ink, 0.45f));
  auto tip = std::make_shared<StyleBoxFlat>(Color::rgba8(30, 30, 30, 235), 4);
  tip->set_content_margin_all(5);
  t.set_stylebox("TooltipPanel", "panel", tip);
  t.set_color("TooltipLabel", "font_color", Color::white());
  t.set_font_size("TooltipLabel", "font_size", 12);
  // Items not set for TooltipLabel, such as the outline size, come from Label through this link.
  t.set_type_variation("TooltipLabel", "Label");
  return t;
}
}  // namespace

// Resolves one step only; following a chain of variations takes repeated calls until the result is
// empty.
std::string_view Theme::variation_base(std::string_view variation) const {
  auto it = _variations.find(variation);
  return it == _variations.end() ? std::string_view() : std::string_view(it->second);
}

void Theme::merge(const Theme& o) {
  // put raises the revision per item, but the variations and defaults below are assigned directly,
  // so it is raised here as well.
  ++_revision;
  merge_table(_colors, o._colors);
  merge_table(_constants, o._constants);
  merge_table(_font_sizes, o._font_sizes);
  merge_table(_fonts, o._fonts);
  merge_table(_boxes, o._boxes);
  for (auto& [k, v] : o._variations) _variations[k] = v;
  // An unset default font or size in the other theme leaves ours alone, as a missing item does.
  if (o._default_font) _default_font = o._default_font;
  if (o._default_font_size > 0) _default_font_size = o._default_font_size;
}

void Theme::clear() {
  *this = Theme();
  // Assigning an empty theme leaves the static counter as it was, so it is raised by hand.
  ++_revision;
}

std::shared_ptr<Theme> Theme::project_default() { return project_slot(); }
void Theme::set_project_default(std::shared_ptr<Theme> theme) {
  // Passing null installs an empty theme, so project_default() never returns null.
  project_slot() = theme ? std::move(theme) : std::make_shared<Theme>();
  ++_revision;
}

// The first call builds the theme and raises the revision through put; later calls return the same
// object.
const Theme& Theme::builtin() {
  static const Theme t = make_builtin();
  return t;
}

}  // namespace tw::ui
