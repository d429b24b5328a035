// The game theme (plain fallbacks, pictures, high contrast, variations) and the widget
// builders (press feedback, icon sizes, slots, prices, clearing).
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/gfx/image.hpp"
#include "ui/widgets/style_box_flat.hpp"
#include "ui/widgets/style_box_texture.hpp"
#include "support/temp_dir.hpp"
#include "ui_fixture.hpp"

namespace tw::uitest {
namespace {

using namespace ui;

// Gives null for any other kind of box. The pointer owns nothing, so something else must keep the
// box alive while it is used.
const StyleBoxFlat* flat_of(const StyleBoxPtr& b) { return dynamic_cast<const StyleBoxFlat*>(b.get()); }

// One expected look. An empty variation means the plain type, and content_left is checked against
// the top margin as well as the left.
struct BoxCase {
  const char* type;
  const char* variation;
  const char* item;
  Color colour;
  float content_left;
};

TEST_F(UiTest, WithoutPicturesEveryBoxIsItsPlainRoundedFallback) {
  const BoxCase cases[] = {
      {"PanelContainer", "", "panel", UITheme::PAPER, 10},
      {"PanelContainer", "HudPill", "panel", with_alpha(UITheme::PLUM, 0.8f), 6},
      {"PanelContainer", "Slot", "panel", UITheme::CREAM, 3},
      {"Button", "", "normal", UITheme::CREAM, 8},
      {"Button", "", "hover", UITheme::CREAM, 8},
      {"Button", "", "pressed", UITheme::SAND, 8},
      {"Button", "", "disabled", UITheme::CREAM, 8},
      {"Button", "PrimaryButton", "normal", UITheme::SAGE, 8},
      {"Button", "PrimaryButton", "pressed", UITheme::darkened(UITheme::SAGE, 0.15f), 8},
      {"Button", "DangerButton", "normal", UITheme::ROSE, 8},
      {"Button", "DangerButton", "pressed", UITheme::darkened(UITheme::ROSE, 0.15f), 8},
      {"TabBar", "", "tab_selected", UITheme::PAPER, 8},
      {"TabBar", "", "tab_unselected", UITheme::CREAM, 8},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Control> ctl;
    // The type is a char pointer, so it is wrapped in a string to compare the letters and not the
    // addresses. Any name but the two tested here makes a PanelContainer.
    if (std::string(c.type) == "Button")
      ctl = std::make_unique<Button>("x");
    else if (std::string(c.type) == "TabBar")
      ctl = std::make_unique<TabBar>();
    else
      ctl = std::make_unique<PanelContainer>();
    ctl->set_theme_type_variation(c.variation);
    auto box = ctl->theme_stylebox(c.item);
    const StyleBoxFlat* f = flat_of(box);
    // Stops the test at the first box that is not flat, since the checks below read through the
    // pointer.
    ASSERT_NE(f, nullptr) << c.variation << " " << c.item;
    EXPECT_EQ(f->bg_color(), c.colour) << c.variation << " " << c.item;
    EXPECT_FLOAT_EQ(f->corner_radius(), 6) << c.variation << " " << c.item;
    EXPECT_FLOAT_EQ(f->content_margin(SideLeft), c.content_left) << c.variation << " " << c.item;
    EXPECT_FLOAT_EQ(f->content_margin(SideTop), c.content_left) << c.variation << " " << c.item;
  }
  // Fields, bars and the grabber are always plain.
  LineEdit edit;
  const StyleBoxFlat* field = flat_of(edit.theme_stylebox("normal"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->bg_color(), Color::white());
  EXPECT_FLOAT_EQ(field->border_width(), 2);
  EXPECT_EQ(field->border_color(), UITheme::INK_SOFT);
  ProgressBar bar;
  EXPECT_EQ(flat_of(bar.theme_stylebox("fill"))->bg_color(), UITheme::SAGE);
  EXPECT_EQ(flat_of(bar.theme_stylebox("background"))->bg_color(), UITheme::SAND);
  ScrollContainer sc;
  EXPECT_EQ(flat_of(sc.theme_stylebox("grabber"))->bg_color(), with_alpha(UITheme::INK_SOFT, 0.5f));
  // The cast gives null both for another kind of box and for no box at all, so this says only that
  // the scroll track is not flat.
  EXPECT_EQ(dynamic_cast<const StyleBoxFlat*>(sc.theme_stylebox("scroll").get()), nullptr);
}

TEST_F(UiTest, TextColoursPerVariationAndContrast) {
  struct Case {
    const char* variation;
    bool button;
    Color normal;
    Color contrast;
  };
  const Case cases[] = {
      {"", false, UITheme::INK, Color::black()},
      {"SmallLabel", false, UITheme::INK_SOFT, Color::black()},
      {"TitleLabel", false, UITheme::INK, Color::black()},
      {"HudLabel", false, Color::white(), Color::white()},
      {"", true, UITheme::INK, Color::black()},
      {"PrimaryButton", true, Color::white(), Color::black()},
      {"DangerButton", true, Color::white(), Color::black()},
  };
  for (bool contrast : {false, true}) {
    // Building a theme also sets the shared high_contrast flag, which the next line checks. The
    // controls are made after the switch, so each pass reads its own theme.
    Theme::set_project_default(UITheme::build(contrast));
    EXPECT_EQ(UITheme::high_contrast, contrast);
    for (const auto& c : cases) {
      std::unique_ptr<Control> ctl;
      if (c.button)
        ctl = std::make_unique<Button>("x");
      else
        ctl = std::make_unique<Label>("x");
      ctl->set_theme_type_variation(c.variation);
      EXPECT_EQ(ctl->theme_color("font_color"), contrast ? c.contrast : c.normal)
          << c.variation << (contrast ? " contrast" : "");
    }
  }
  // A variation without an item of its own falls back to its base type.
  Theme::set_project_default(UITheme::build(false));
  Button danger("x");
  danger.set_theme_type_variation("DangerButton");
  EXPECT_EQ(danger.theme_color("font_disabled_color"), with_alpha(UITheme::INK, 0.45f));
  EXPECT_EQ(danger.theme_constant("h_separation"), 6);
  Label hud("x");
  hud.set_theme_type_variation("HudLabel");
  EXPECT_EQ(hud.theme_color("font_outline_color"), with_alpha(UITheme::PLUM, 0.9f));
  // The theme gives HUD labels an outline colour but a width of 0, so an outline shows only where
  // a label sets its own width, as below.
  EXPECT_EQ(hud.theme_constant("outline_size"), 0);
  // Overrides beat the theme.
  hud.add_theme_constant_override("outline_size", 4);
  EXPECT_EQ(hud.theme_constant("outline_size"), 4);
}

TEST_F(UiTest, ApplyingTheThemeAgainSwitchesContrastForLiveControls) {
  // The label is made once and not touched again, so each new colour must reach it through the
  // theme and not through a rebuilt control.
  auto* label = add(UIKit::label("Hello"));
  UITheme::apply(true, &h.engine());
  EXPECT_EQ(label->theme_color("font_color"), Color::black());
  EXPECT_TRUE(UITheme::high_contrast);
  UITheme::apply(false, &h.engine());
  EXPECT_EQ(label->theme_color("font_color"), UITheme::INK);
  EXPECT_EQ(label->theme_font_size(), UITheme::FONT_BODY);
}

// Runs the theme against a resource folder of its own, with five real pictures and one broken one,
// so the results don't depend on the packaged art.
class PictureTheme : public UiTest {
 protected:
  void SetUp() override {
    // Has to come first: the base SetUp sets the theme's texture cache to null and would undo the
    // one set below.
    UiTest::SetUp();
    old_root = resource_root();
    std::filesystem::create_directories(dir / "assets/ui");
    // With slices of 8 on a side, a 24 pixel picture divides into three equal parts.
    gfx::Image img(24, 24, Color::rgba8(200, 180, 160));
    for (const char* name : {"panel", "button", "button_pressed", "button_primary", "slot"})
      ASSERT_TRUE(gfx::save_png(img, (dir / "assets/ui" / (std::string(name) + ".png")).string()));
    // A file that is no picture: treated as missing.
    std::ofstream((dir / "assets/ui/tab.png").string()) << "not a png";
    set_resource_root(dir.string());
    UITheme::set_texture_cache(&cache);
    log::set_sink([](log::Level, const std::string&) {});
  }
  void TearDown() override {
    log::set_sink(nullptr);
    // The theme keeps a plain pointer to the cache, which is a member of this fixture and dies
    // after TearDown, so the pointer is cleared here.
    UITheme::set_texture_cache(nullptr);
    set_resource_root(old_root);
    UiTest::TearDown();
  }
  std::string old_root;
  // Must stay above dir, which is filled from its path: members are initialised in the order they
  // are declared.
  tw::testing::TempDir temp;
  const std::filesystem::path dir = temp.path;
  gfx::TextureCache cache;
};

TEST_F(PictureTheme, PicturesBecomeNineSliceBoxesAndContrastBrightensPanels) {
  auto theme = UITheme::build(false);
  auto panel = theme->stylebox("PanelContainer", "panel");
  // Guards the cast below, whose result is used without a null check of its own.
  ASSERT_TRUE(panel->is_picture());
  auto* tex = dynamic_cast<const StyleBoxTexture*>(panel.get());
  EXPECT_FLOAT_EQ(tex->texture_margin(SideLeft), 8);
  EXPECT_FLOAT_EQ(tex->content_margin(SideLeft), 10);
  // The picture panel has a smaller margin at the top than at the left, where the plain fallback
  // has 10 on both.
  EXPECT_FLOAT_EQ(tex->content_margin(SideTop), 7.5f);
  EXPECT_EQ(tex->modulate(), Color::white());
  // No picture was written for the disabled state, so a picture here means the theme reuses
  // another button's, faded to 0.55.
  auto disabled = dynamic_cast<const StyleBoxTexture*>(theme->stylebox("Button", "disabled").get());
  ASSERT_NE(disabled, nullptr);
  EXPECT_FLOAT_EQ(disabled->modulate().a, 0.55f);
  EXPECT_FALSE(theme->stylebox("HudPill", "panel")->is_picture());  // panel_dark.png is absent
  EXPECT_FALSE(theme->stylebox("TabBar", "tab_unselected")->is_picture());  // not a picture
  EXPECT_TRUE(theme->stylebox("Slot", "panel")->is_picture());
  EXPECT_FLOAT_EQ(theme->stylebox("Slot", "panel")->content_margin(SideLeft), 3);

  auto bright = UITheme::build(true);
  auto* bp = dynamic_cast<const StyleBoxTexture*>(bright->stylebox("PanelContainer", "panel").get());
  ASSERT_NE(bp, nullptr);
  // A factor above 1 brightens the picture: its red of 200 comes out as 210.
  EXPECT_FLOAT_EQ(bp->modulate().r, 1.05f);
  EXPECT_FLOAT_EQ(bp->modulate().b, 1.05f);
}

TEST_F(PictureTheme, FontIsThePackagedOneWhenItIsAFontElseTheBuiltIn) {
  std::filesystem::create_directories(dir / "assets/ui/fonts");
  // The font description below names f.png as its page, so the picture has to be in the folder
  // before the font is loaded.
  ASSERT_TRUE(gfx::save_png(gfx::Image(8, 8, Color::white()), (dir / "assets/ui/fonts/f.png").string()));
  std::ofstream((dir / "assets/ui/fonts/pixel.fnt").string())
      << "info face=\"t\" size=8\ncommon lineHeight=9 base=7 scaleW=8 scaleH=8 pages=1\n"
      << "page id=0 file=\"f.png\"\nchar id=65 x=0 y=0 width=4 height=7 xoffset=0 yoffset=0 xadvance=5 page=0\n";
  // Setting the cache, even to the same pointer, also drops the font loaded before. Without that,
  // the changed file further down would go unseen, since font() keeps what it has loaded.
  UITheme::set_texture_cache(&cache);
  auto f = UITheme::font();
  ASSERT_TRUE(f && f->valid());
  EXPECT_FALSE(f->is_builtin());
  // The font has a line height of 9 at size 8, so size 16 doubles it to 18.
  EXPECT_EQ(f->line_height(16), 18);
  EXPECT_EQ(UITheme::font(), f);  // loaded once
  // Not a font: the built-in one.
  std::ofstream((dir / "assets/ui/fonts/pixel.fnt").string()) << "hello";
  UITheme::set_texture_cache(&cache);
  EXPECT_TRUE(UITheme::font()->is_builtin());
  // No picture cache: the built-in one, which is also what the canvas draws with.
  UITheme::set_texture_cache(nullptr);
  EXPECT_TRUE(UITheme::font()->is_builtin());
}

TEST_F(UiTest, ButtonWithAnActionTapsThenVibratesThenActs) {
  std::vector<std::string> calls;
  UIKit::Services s;
  // The hooks and the action write to one list, so the check below covers their order as well as
  // their number.
  s.sfx = [&](const std::string& name) { calls.push_back("sfx:" + name); };
  s.vibrate = [&](int ms) { calls.push_back("vibrate:" + std::to_string(ms)); };
  UIKit::set_services(s);
  auto* with = add(UIKit::button("Go", [&] { calls.push_back("act"); }));
  auto* without = add(UIKit::button("Quiet"));
  // Both buttons hang straight from the root with no row to place them, so this one is moved aside
  // to keep them from covering each other.
  without->set_position({200, 0});
  h.tap(centre(with));
  h.step();
  EXPECT_EQ(calls, (std::vector<std::string>{"sfx:ui_tap", "vibrate:10", "act"}));
  calls.clear();
  h.tap(centre(without));
  h.step();
  // A button made without an action gives no sound and no vibration either.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(with->focus_mode(), FocusMode::None);
  EXPECT_EQ(with->combined_minimum_size().y, UITheme::TOUCH_MIN);
}

TEST_F(UiTest, IconButtonIconIsAtMost55PercentOfItsSize) {
  gfx::TextureCache cache;
  log::set_sink([](log::Level, const std::string&) {});
  UIKit::Services s;
  s.textures = &cache;
  UIKit::set_services(s);
  struct Case {
    float size;
    float icon;
  };
  // Each icon is 0.55 of the button with the fraction gone: 46 gives 25.3, so 25, and 64 gives
  // 35.2, so 35.
  for (Case c : {Case{46, 25}, Case{44, 24}, Case{64, 35}, Case{40, 22}}) {
    auto b = UIKit::icon_button("no_such_icon", [] {}, "Tip", c.size);
    // The button is never added to the tree, so no frame lays it out and its size has to be worked
    // out by hand.
    b->layout_now();
    EXPECT_EQ(b->size(), Vec2(c.size, c.size));
    EXPECT_EQ(b->icon().width, 16);  // the magenta stand-in
    EXPECT_EQ(b->icon_draw_size(), Vec2(c.icon, c.icon)) << c.size;
    EXPECT_EQ(b->tooltip(), "Tip");
  }
  // A picture at its own size in a text button, never wider than 32.
  auto plain = UIKit::button("Hi", {}, "", "no_such_icon");
  EXPECT_EQ(plain->icon_draw_size(), Vec2(16, 16));
  log::set_sink(nullptr);
}

TEST_F(UiTest, PriceShowsTheCurrencyIconAndAmount) {
  auto coins = UIKit::price(120);
  auto stars = UIKit::price(3, "stars");
  EXPECT_EQ(coins->separation(), 2);
  // The row holds the icon first and the label second. The cast gives null if that order changes.
  auto* cl = dynamic_cast<Label*>(coins->child(1));
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(cl->text(), "120");
  EXPECT_EQ(cl->theme_type_variation(), "SmallLabel");
  EXPECT_EQ(static_cast<Control*>(coins->child(0))->custom_minimum_size(), Vec2(12, 12));
  EXPECT_EQ(dynamic_cast<Label*>(stars->child(1))->text(), "3");
}

TEST_F(UiTest, ClearRemovesChildrenAtTheEndOfTheFrame) {
  auto* box = add(UIKit::vbox());
  box->add(UIKit::label("a"));
  box->add(UIKit::label("b"));
  box->layout_now();
  UIKit::clear(box);
  // Cleared children stay in the list until the frame ends, so the label added next gets index 2,
  // not 0.
  EXPECT_EQ(box->child_count(), 2u);
  box->add(UIKit::label("new"));
  // Within the frame the leaving children already take no room.
  box->layout_now();
  // The height is that of the new label alone. Counting the two leaving ones would add their rows
  // and the gaps between.
  EXPECT_FLOAT_EQ(box->size().y, static_cast<Control*>(box->child(2))->size().y);
  // The end of this frame drops the two old labels, and the new one moves from index 2 to 0.
  h.step();
  ASSERT_EQ(box->child_count(), 1u);
  EXPECT_EQ(box->child(0)->text(), "new");
  EXPECT_FLOAT_EQ(box->size().y, static_cast<Control*>(box->child(0))->size().y);
}

}  // namespace
}  // namespace tw::uitest
