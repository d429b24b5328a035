/*
 * Builds the widget theme from the palette, the packaged pictures and the pixel font, for a normal
 * or a high-contrast look. Data flows from the texture cache through picture_box and font into
 * build, and apply merges the result into the program's default theme. The cache pointer and the
 * cached font are file-level state shared by these methods, so the cache has to be set before
 * build or apply runs. A theme built earlier is not rebuilt when the cache changes; apply has to
 * run again.
 */
#include "ui/ui_theme.hpp"

#include <algorithm>
#include <filesystem>

#include "core/paths.hpp"
#include "engine/engine.hpp"
#include "ui/widgets/style_box_empty.hpp"
#include "ui/widgets/style_box_flat.hpp"
#include "ui/widgets/style_box_texture.hpp"

namespace tw {

using ui::StyleBox;
using ui::StyleBoxEmpty;
using ui::StyleBoxFlat;
using ui::StyleBoxPtr;
using ui::StyleBoxTexture;

namespace {
// Not owned: nothing here deletes the cache, so it has to outlive its use here or be replaced
// through set_texture_cache first.
gfx::TextureCache* g_cache = nullptr;
ui::FontPtr g_font;
// The cache g_font was made through, compared with g_cache to notice a change.
gfx::TextureCache* g_font_cache = nullptr;
// Needed beside the pointer comparison because null is a legal cache: at the first call both
// pointers may be null and equal while g_font is still empty.
bool g_font_loaded = false;

// A plain rounded box with the same content margin on all four sides; picture_box falls back to
// it.
std::shared_ptr<StyleBoxFlat> flat(Color c, float radius, float content) {
  auto b = std::make_shared<StyleBoxFlat>(c, radius);
  b->set_content_margin_all(content);
  return b;
}
}  // namespace

void UITheme::set_texture_cache(gfx::TextureCache* cache) {
  // The font's pages belong to the cache it was made through; a new cache (even one at the
  // same address) needs the font made again.
  g_cache = cache;
  g_font_loaded = false;
  g_font.reset();
}
gfx::TextureCache* UITheme::texture_cache() { return g_cache; }

ui::FontPtr UITheme::font() {
  // Loaded once per cache: a font's pages live in the cache it was loaded through.
  if (!g_font_loaded || g_font_cache != g_cache) {
    // Without a cache nothing could draw the packaged font's pages, and the canvas would draw
    // with the built-in font: measure with that one too, so both agree.
    g_font = std::make_shared<BitmapFont>(g_cache ? BitmapFont::load_or_builtin(res_path(FONT_PATH), g_cache)
                                                  : BitmapFont::builtin(nullptr));
    g_font_cache = g_cache;
    g_font_loaded = true;
  }
  return g_font;
}

// Alpha is kept, so a translucent colour stays as translucent as it was. With amount 0.15 a
// channel of 0.8 becomes 0.68. The result is not clamped: an amount above 1 would give negative
// channels.
Color UITheme::darkened(Color c, float amount) {
  float k = 1.0f - amount;
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// Each call makes a new box, so changing one result does not affect another made from the same
// path. The picture is looked up now, not when drawing: a file that appears later is seen only by
// a later call.
StyleBoxPtr UITheme::picture_box(const std::string& path, float corner_margin, Color fallback, float content_margin) {
  if (g_cache) {
    std::error_code ec;
    std::string full = res_path(path);
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing, which leads to the fallback.
    if (std::filesystem::is_regular_file(full, ec)) {
      gfx::Texture t = g_cache->load(full);
      if (t.valid() && !t.placeholder) {
        auto b = std::make_shared<StyleBoxTexture>(t, corner_margin);
        b->set_content_margin(ui::SideLeft, content_margin);
        b->set_content_margin(ui::SideRight, content_margin);
        // Top and bottom get three quarters of the side margin: the default 8 gives 8 at the sides
        // and 6 above and below. The plain fallback uses 8 all round, so the same control needs 4
        // pixels more height without its picture.
        b->set_content_margin(ui::SideTop, content_margin * 0.75f);
        b->set_content_margin(ui::SideBottom, content_margin * 0.75f);
        return b;
      }
    }
  }
  return flat(fallback, 6, content_margin);
}

void UITheme::apply(bool contrast, Engine* engine) {
  auto t = build(contrast);
  // Both forms of the theme set the same entries and differ only in values, so switching contrast
  // leaves no entry that belongs to just one form.
  ui::Theme::project_default()->merge(*t);
  if (engine) {
    ui::FontPtr f = font();
    // A font whose pages are not in the engine's cache cannot draw; the engine keeps its own.
    if (f && f->valid() && f->page_texture(0) != gfx::kNoTexture && texture_cache() == &engine->textures())
      engine->set_default_font(f);
  }
}

// Sets high_contrast at once, even if the caller never merges the returned theme, so building a
// theme just to inspect it also changes what readers of that flag see.
std::shared_ptr<ui::Theme> UITheme::build(bool contrast) {
  high_contrast = contrast;
  auto t = std::make_shared<ui::Theme>();
  const Color ink = contrast ? Color::black() : INK;
  // High contrast turns the light text of the primary and danger buttons black as well, not only
  // the ink.
  const Color white_text = contrast ? Color::black() : Color::white();

  t->set_default_font(font());
  t->set_default_font_size(FONT_BODY);

  for (const char* type : {"Label", "Button", "LineEdit", "TextEdit", "RichTextLabel", "CheckBox", "CheckButton",
                           "OptionButton", "TabBar", "ItemList", "PopupMenu"})
    t->set_color(type, "font_color", ink);
  t->set_color("RichTextLabel", "default_color", ink);
  for (const char* n : {"font_hover_color", "font_pressed_color", "font_focus_color"}) t->set_color("Button", n, ink);
  t->set_color("Button", "font_disabled_color", with_alpha(ink, 0.45f));
  t->set_color("PopupMenu", "font_disabled_color", with_alpha(ink, 0.45f));
  for (const char* type : {"LineEdit", "TextEdit"}) {
    t->set_color(type, "font_placeholder_color", with_alpha(ink, 0.45f));
    t->set_color(type, "caret_color", ink);
    t->set_color(type, "selection_color", with_alpha(SAGE, 0.35f));
  }

  // Panels.
  auto panel = picture_box("assets/ui/panel.png", 8, PAPER, 10);
  // The cast below is valid only for a picture box, so the plain fallback skips the brightening.
  // Factors of 1.05 lift the picture slightly and leave its alpha alone.
  if (contrast && panel->is_picture()) {
    auto bright = panel->clone();
    static_cast<StyleBoxTexture&>(*bright).set_modulate({1.05f, 1.05f, 1.05f, 1.0f});
    panel = bright;
  }
  t->set_stylebox("PanelContainer", "panel", panel);
  t->set_stylebox("Panel", "panel", panel);

  // Buttons.
  auto normal = picture_box("assets/ui/button.png", 8, CREAM);
  t->set_stylebox("Button", "normal", normal);
  // Hover uses the same picture and fallback as normal, and the font colours match too, so a plain
  // button looks the same under the pointer.
  t->set_stylebox("Button", "hover", picture_box("assets/ui/button.png", 8, CREAM));
  t->set_stylebox("Button", "pressed", picture_box("assets/ui/button_pressed.png", 8, SAND));
  // An empty box, so keyboard or click focus draws no frame of its own.
  t->set_stylebox("Button", "focus", std::make_shared<StyleBoxEmpty>());
  // Fading happens on a copy because the normal box has already been handed to the theme; changing
  // it directly would fade enabled buttons too. With the plain fallback the copy stays unfaded,
  // and only the font colour shows the disabled state.
  auto disabled = normal->clone();
  if (disabled->is_picture()) static_cast<StyleBoxTexture&>(*disabled).set_modulate(with_alpha(Color::white(), 0.55f));
  t->set_stylebox("Button", "disabled", disabled);
  t->set_constant("Button", "h_separation", 6);
  // Read by Button::icon_max_width when a button has no limit of its own: a 48 by 24 icon is then
  // drawn at 32 by 16.
  t->set_constant("Button", "icon_max_width", 32);

  // Only what differs from Button is set below. The disabled box, icon limit and separation are
  // left to the base type named here.
  t->set_type_variation("PrimaryButton", "Button");
  t->set_stylebox("PrimaryButton", "normal", picture_box("assets/ui/button_primary.png", 8, SAGE));
  t->set_stylebox("PrimaryButton", "hover", picture_box("assets/ui/button_primary.png", 8, SAGE));
  t->set_stylebox("PrimaryButton", "pressed", picture_box("assets/ui/button_primary_pressed.png", 8, darkened(SAGE, 0.15f)));
  for (const char* n : {"font_color", "font_hover_color", "font_pressed_color"}) t->set_color("PrimaryButton", n, white_text);

  t->set_type_variation("DangerButton", "Button");
  t->set_stylebox("DangerButton", "normal", picture_box("assets/ui/button_danger.png", 8, ROSE));
  t->set_stylebox("DangerButton", "hover", picture_box("assets/ui/button_danger.png", 8, ROSE));
  t->set_stylebox("DangerButton", "pressed", picture_box("assets/ui/button_danger.png", 8, darkened(ROSE, 0.15f)));
  t->set_color("DangerButton", "font_color", white_text);

  // Panel container variations.
  t->set_type_variation("HudPill", "PanelContainer");
  t->set_stylebox("HudPill", "panel", picture_box("assets/ui/panel_dark.png", 8, with_alpha(PLUM, 0.8f), 6));
  t->set_type_variation("Slot", "PanelContainer");
  // A content margin of 3 becomes 2.25 above and below when the slot picture is used, which keeps
  // small slots mostly free for their icon.
  t->set_stylebox("Slot", "panel", picture_box("assets/ui/slot.png", 4, CREAM, 3));

  // Label variations.
  t->set_type_variation("HudLabel", "Label");
  // Fixed white in both forms, unlike the ink colours above.
  t->set_color("HudLabel", "font_color", Color::white());
  t->set_color("HudLabel", "font_outline_color", with_alpha(PLUM, 0.9f));
  t->set_constant("HudLabel", "outline_size", 0);
  t->set_type_variation("TitleLabel", "Label");
  t->set_font_size("TitleLabel", "font_size", FONT_TITLE);
  t->set_type_variation("SmallLabel", "Label");
  t->set_font_size("SmallLabel", "font_size", FONT_SMALL);
  t->set_color("SmallLabel", "font_color", contrast ? Color::black() : INK_SOFT);

  // Text fields.
  for (const char* type : {"LineEdit", "TextEdit"}) {
    // One box serves both normal and focus, so the border and the 8 pixel margin stay put and the
    // text does not move when the field gains focus.
    auto field = std::make_shared<StyleBoxFlat>(Color::white(), 6);
    field->set_border(2, INK_SOFT);
    field->set_content_margin_all(8);
    t->set_stylebox(type, "normal", field);
    t->set_stylebox(type, "focus", field);
  }

  // Progress bars.
  t->set_stylebox("ProgressBar", "background", std::make_shared<StyleBoxFlat>(SAND, 4));
  t->set_stylebox("ProgressBar", "fill", std::make_shared<StyleBoxFlat>(SAGE, 4));
  t->set_color("ProgressBar", "font_color", ink);

  // Tabs: no box around the pages.
  t->set_stylebox("TabBar", "tab_unselected", picture_box("assets/ui/tab.png", 8, CREAM));
  t->set_stylebox("TabBar", "tab_hovered", picture_box("assets/ui/tab.png", 8, CREAM));
  t->set_stylebox("TabBar", "tab_selected", picture_box("assets/ui/tab_active.png", 8, PAPER));
  t->set_stylebox("TabContainer", "panel", std::make_shared<StyleBoxEmpty>());
  t->set_color("TabBar", "font_selected_color", ink);
  t->set_color("TabBar", "font_hovered_color", ink);
  t->set_color("TabBar", "font_unselected_color", with_alpha(ink, 0.7f));

  // Vertical scroll bars: a grabber and no track.
  auto grab = std::make_shared<StyleBoxFlat>(with_alpha(INK_SOFT, 0.5f), 3);
  grab->set_content_margin(ui::SideLeft, 3);
  grab->set_content_margin(ui::SideRight, 3);
  for (const char* n : {"grabber", "grabber_highlight", "grabber_pressed"}) t->set_stylebox("VScrollBar", n, grab);
  t->set_stylebox("VScrollBar", "scroll", std::make_shared<StyleBoxEmpty>());

  // Sliders, switches, the option list and tooltips in the same palette.
  t->set_stylebox("Slider", "slider", std::make_shared<StyleBoxFlat>(SAND, 3));
  t->set_stylebox("Slider", "grabber_area", std::make_shared<StyleBoxFlat>(SAGE, 3));
  t->set_color("Slider", "grabber_color", PAPER);
  t->set_color("Slider", "grabber_border_color", contrast ? Color::black() : INK_SOFT);
  // The knob is white in both forms; the darker off track in high contrast makes it stand out more
  // than on SAND.
  t->set_color("CheckButton", "track_off_color", contrast ? INK_SOFT : SAND);
  t->set_color("CheckButton", "track_on_color", SAGE);
  t->set_color("CheckButton", "knob_color", Color::white());
  auto popup = std::make_shared<StyleBoxFlat>(PAPER, 6);
  popup->set_border(2, INK_SOFT);
  popup->set_content_margin_all(4);
  t->set_stylebox("PopupMenu", "panel", popup);
  t->set_stylebox("PopupMenu", "hover", std::make_shared<StyleBoxFlat>(CREAM, 4));
  // The tooltip is a dark box with white text whatever the contrast setting. Change this colour
  // and that of TooltipLabel together, or the text may become unreadable.
  auto tip = std::make_shared<StyleBoxFlat>(with_alpha(PLUM, 0.92f), 4);
  tip->set_content_margin_all(5);
  t->set_stylebox("TooltipPanel", "panel", tip);
  t->set_type_variation("TooltipPanel", "PanelContainer");
  t->set_color("TooltipLabel", "font_color", Color::white());
  t->set_font_size("TooltipLabel", "font_size", FONT_SMALL);
  return t;
}

}  // namespace tw
