// Every widget of the kit drawn once through the real GLES2 renderer off-screen and compared
// with the picture kept under tests/ui/golden (TANSY_UPDATE_GOLDEN=1 writes it anew). The
// compared picture uses the plain fallbacks and the built-in font, so new art never moves it;
// TANSY_GALLERY_ART=1 draws with the packaged art instead, only to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/gfx/image.hpp"
#include "engine/harness.hpp"
#include "engine/platform/egl_headless.hpp"
#include "engine/platform/gles_renderer.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui_render/golden.hpp"

namespace tw {
namespace {

using namespace ui;

// A small round coin, so icons are more than the magenta stand-in.
gfx::Image coin_image() {
  gfx::Image img(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The middle of columns 0 to 7 is 3.5, which keeps the coin symmetric. In the top row, x = 3
      // gives 12.5 and is painted, while x = 2 gives 14.5 and is left out.
      float dx = float(x) - 3.5f, dy = float(y) - 3.5f;
      float d = dx * dx + dy * dy;
      if (d <= 14) img.set_pixel(x, y, 232, 182, 76);
      // Pixels this near the middle also pass the test above, so the lighter face has to be
      // painted after the rim.
      if (d <= 5) img.set_pixel(x, y, 250, 220, 120);
    }
  return img;
}

void build_gallery(Node* root, gfx::Texture coin) {
  auto* back = root->add(std::make_unique<ColorRect>(Color::rgba8(0xa8, 0xc8, 0x9a)));
  back->set_anchors_preset(LayoutPreset::FullRect);
  auto* card = root->add(UIKit::panel());
  card->set_position({8, 6});
  // With 8 on the left, a width of 624 leaves 8 on the right of the 640 wide window. The height of
  // 0 lets the card grow with its rows.
  card->set_custom_minimum_size({624, 0});
  auto* col = card->add(UIKit::vbox(6));

  auto* head = col->add(UIKit::hbox(8));
  head->add(UIKit::label("Widget gallery", "TitleLabel"));
  // Takes up the free width of the row and so pushes the clock pill to the right end.
  head->add(UIKit::spacer());
  auto* pill = head->add(UIKit::panel("HudPill"));
  auto* pill_row = pill->add(UIKit::hbox(4));
  pill_row->add(UIKit::icon(coin, 16));
  auto* clock = pill_row->add(UIKit::label("12:30", "HudLabel"));
  // The theme's own outline width for HUD labels is 0, so the outline would not be drawn without
  // this.
  clock->add_theme_constant_override("outline_size", 4);

  auto* buttons = col->add(UIKit::hbox(6));
  buttons->add(UIKit::button("Plain", [] {}));
  buttons->add(UIKit::button("Primary", [] {}, "PrimaryButton"));
  buttons->add(UIKit::button("Danger", [] {}, "DangerButton"));
  auto* off = buttons->add(UIKit::button("Off", [] {}));
  off->set_disabled(true);
  auto* with_icon = buttons->add(UIKit::button("Coins", [] {}));
  with_icon->set_icon(coin);
  auto* ib = buttons->add(UIKit::icon_button("", [] {}, "Coins", 44));
  // The button is made with an empty icon name and handed the coin directly, so the picture needs
  // no art file.
  ib->set_icon(coin);
  auto* flat = buttons->add(UIKit::button("Flat", [] {}));
  flat->set_flat(true);

  col->add(UIKit::wrap_label("A wrapped paragraph breaks at word boundaries to the width it is given, "
                             "so long sentences stay readable.",
                             "SmallLabel", 300));

  auto* values = col->add(UIKit::hbox(10));
  auto* bar = values->add(UIKit::progress(0.6, 1.0, 10));
  bar->set_custom_minimum_size({120, 10});
  // Keeps the bar at its height of 10, centred in the row, where it would otherwise stretch to its
  // taller neighbours.
  bar->set_v_size_flags(SizeShrinkCenter);
  auto* slider = values->add(std::make_unique<Slider>());
  slider->set_range(0, 1, 0.05);
  slider->set_value(0.5);
  slider->set_custom_minimum_size({140, 24});
  auto* on = values->add(std::make_unique<Switch>("On"));
  on->set_pressed(true);
  values->add(std::make_unique<Switch>("Off"));

  auto* fields = col->add(UIKit::hbox(6));
  auto* name = fields->add(std::make_unique<LineEdit>());
  name->set_text("Tansy");
  name->set_custom_minimum_size({150, 44});
  auto* empty = fields->add(std::make_unique<LineEdit>());
  empty->set_placeholder("Your name");
  empty->set_custom_minimum_size({150, 44});
  auto* secret = fields->add(std::make_unique<LineEdit>());
  secret->set_secret(true);
  secret->set_text("secret");
  secret->set_custom_minimum_size({130, 44});
  auto* pick = fields->add(std::make_unique<OptionButton>());
  pick->add_item("Month");
  // The first entry serves as a caption that can't be picked, so the choice below is index 1.
  pick->set_item_disabled(0, true);
  pick->add_item("March");
  pick->select(1);
  pick->set_custom_minimum_size({130, 44});

  auto* bottom = col->add(UIKit::hbox(8));
  auto* tabs = bottom->add(std::make_unique<TabBar>());
  tabs->add_tab("Today");
  tabs->add_tab("This week");
  tabs->set_v_size_flags(SizeShrinkCenter);
  auto* note = bottom->add(std::make_unique<TextEdit>());
  note->set_text("Two lines\nof a note");
  note->set_custom_minimum_size({160, 60});
  auto* slots = bottom->add(UIKit::hbox(4));
  // One slot each for a positive, a zero and a negative count.
  for (int count : {3, 0, -1}) {
    auto* slot = slots->add(UIKit::item_slot("coin", count, 40));
    // Finds the picture by the child's name. If there is none, the slot is left as it is and only
    // the golden comparison would show it.
    auto* pic = dynamic_cast<TextureRect*>(slot->find_child("Icon"));
    if (pic) pic->set_texture(coin);
  }
}

// Draws what build() makes, with the plain look (or the packaged art), and compares it with
// tests/ui/golden/<name>.png.
void check_golden(const std::string& name, const std::function<void(Harness&, gfx::Texture)>& build) {
  // The GL context has to exist before the renderer and outlive it. Locals are destroyed in
  // reverse order, so this one stays first.
  platform::HeadlessGl gl;
  if (!gl.create()) GTEST_SKIP() << "no headless GL here: " << gl.error();
  platform::GlesRenderer renderer(true);
  ASSERT_TRUE(renderer.ok()) << renderer.error();

  namespace fs = std::filesystem;
  const char* art = std::getenv("TANSY_GALLERY_ART");
  const bool with_art = art && std::string(art) == "1";
  const std::string old_root = resource_root();
  testing::TempDir empty_root;
  // An empty folder as the resource root means no picture or font is found, which forces the plain
  // look. The old root is put back before the folder is deleted.
  if (!with_art) set_resource_root(empty_root.path.string());
  gfx::TextureCache cache;
  gfx::Image got;
  {
    // The inner block ends the harness while the renderer and the cache it points to are still
    // alive. The pixels are kept in got, outside the block.
    Harness h({640, 360}, &cache);
    h.engine().set_renderer(&renderer);
    h.engine().set_clear_color(Color::black());
    auto quiet = log::set_sink([](log::Level, const std::string&) {});
    // Has to come before build(), which loads the theme's pictures through this cache.
    UITheme::set_texture_cache(&cache);
    Theme::set_project_default(UITheme::build(false));
    UIKit::Services s;
    s.textures = &cache;
    UIKit::set_services(s);
    gfx::Texture coin = cache.create(coin_image(), "coin");
    build(h, coin);
    h.step(3);
    // The pixels are read only if the frame was rendered. The result is kept and not asserted
    // here, because a failed assertion returns at once and would leave the theme, services, log
    // sink and resource root changed for later tests.
    bool drawn = h.engine().render() && renderer.read_pixels(got);
    Theme::set_project_default(nullptr);
    UIKit::set_services({});
    UITheme::set_texture_cache(nullptr);
    log::set_sink(quiet);
    set_resource_root(old_root);
    ASSERT_TRUE(drawn);
  }
  if (with_art) {
    // Art pictures go to the temp folder and are never compared, so the test ends as skipped and
    // not as passed.
    fs::path out = fs::temp_directory_path() / ("tansy_ui_" + name + "_art.png");
    gfx::save_png(got, out.string());
    GTEST_SKIP() << "drawn with the packaged art to " << out;
  }
  expect_golden(name, got);
}

TEST(UiGallery, MatchesTheGoldenPicture) {
  check_golden("gallery", [](Harness& h, gfx::Texture coin) { build_gallery(h.root(), coin); });
}

// The overlay: an open picker list that scrolls (clipped to its box) and a tooltip, on a
// scaled root.
TEST(UiGallery, OverlayMatchesTheGoldenPicture) {
  check_golden("overlay", [](Harness& h, gfx::Texture coin) {
    auto* back = h.root()->add(std::make_unique<ColorRect>(Color::rgba8(0xa8, 0xc8, 0x9a)));
    back->set_anchors_preset(LayoutPreset::FullRect);
    // Positions under this root are scaled by 1.25, so the card placed at 16 lands on pixel 20.
    auto* root = h.root()->add(UIKit::scaled_root(1.25));
    auto* card = root->add(UIKit::panel());
    card->set_position({16, 16});
    auto* row = card->add(UIKit::hbox(8));
    auto* year = row->add(std::make_unique<OptionButton>());
    year->add_item("Year");
    year->set_item_disabled(0, true);
    // This makes 127 years, 128 entries with the caption, far more than fit in a window 360 high,
    // so the list has to scroll.
    for (int y = 2026; y >= 1900; --y) year->add_item(std::to_string(y));
    year->set_custom_minimum_size({96, 44});
    year->select(0);
    auto* tip = row->add(UIKit::icon_button("", [] {}, "Energy. A nap in bed fills it up.", 44));
    tip->set_icon(coin);
    // Lays out the tree first, because the pointer is aimed at the button's place on screen.
    h.step();
    h.send(InputEvent::mouse(InputEvent::Type::MouseMove, tip->global_rect().center()));
    // Lets the pointer rest on the button long enough for its tooltip. The list is opened
    // afterwards without moving the pointer, so both are up when check_golden draws.
    h.advance(0.6);
    year->show_popup();
  });
}

}  // namespace
}  // namespace tw
