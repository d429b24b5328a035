#pragma once
// The game's look: the palette, three font sizes, the touch size, the pixel font and the
// theme with its named variations ("PrimaryButton", "DangerButton", "TitleLabel",
// "SmallLabel", "HudLabel", "HudPill", "Slot"), in a normal and a high-contrast form.
// Class-level only; never instantiated.
#include <memory>
#include <string>

#include "engine/gfx/texture.hpp"
#include "engine/math.hpp"
#include "ui/widgets/theme.hpp"

namespace tw {

class Engine;

class UITheme {
 public:
  UITheme() = delete;

  static constexpr Color INK = Color::rgba8(0x4a, 0x3b, 0x47);
  static constexpr Color INK_SOFT = Color::rgba8(0x7d, 0x68, 0x78);
  static constexpr Color CREAM = Color::rgba8(0xfb, 0xf4, 0xe9);
  static constexpr Color PAPER = Color::rgba8(0xff, 0xfa, 0xf2);
  static constexpr Color SAGE = Color::rgba8(0x7f, 0xa3, 0x7a);
  static constexpr Color ROSE = Color::rgba8(0xd9, 0x8c, 0x8c);
  static constexpr Color GOLD = Color::rgba8(0xe8, 0xb6, 0x4c);
  static constexpr Color PLUM = Color::rgba8(0x2b, 0x1d, 0x2e);
  // The pressed button and progress track colour.
  static constexpr Color SAND = Color::rgba8(0xe8, 0xd9, 0xc4);

  static constexpr int FONT_SMALL = 12;
  static constexpr int FONT_BODY = 16;
  static constexpr int FONT_TITLE = 24;
  static constexpr float TOUCH_MIN = 44.0f;
  static constexpr const char* FONT_PATH = "assets/ui/fonts/pixel.fnt";

  // The contrast flag of the last built theme (the day and night tint reads it).
  static inline bool high_contrast = false;

  // The UI font: the packaged pixel font, loaded once (per texture cache), or the engine's
  // built-in font when the file is missing or broken, or when no texture cache is set.
  static ui::FontPtr font();
  // A new theme; sets high_contrast.
  static std::shared_ptr<ui::Theme> build(bool contrast = false);
  // Builds the theme, merges it into the program's default theme and gives the engine the
  // font (when an engine is given): what applying the theme at start and on a contrast
  // change does.
  static void apply(bool contrast, Engine* engine = nullptr);

  // Where pictures and the font's pages are made; without one every box is its plain
  // fallback and the font only measures (drawing then uses the canvas's font).
  static void set_texture_cache(gfx::TextureCache* cache);
  static gfx::TextureCache* texture_cache();

  // A nine-slice box of the packaged picture when it exists, else a plain box of the fallback
  // colour with corner radius 6.
  static ui::StyleBoxPtr picture_box(const std::string& path, float corner_margin, Color fallback,
                                     float content_margin = 8.0f);
  // Each channel times (1 - amount).
  static Color darkened(Color c, float amount);
};

}  // namespace tw
