/*
 * Checks the platform layer at its edges: GL output read back as pixels, translation of key,
 * modifier and finger ids, and a window that cannot open. The drawing tests create a headless
 * context first and skip if that fails, so a machine without GL reports a skip and not a failure.
 * The input tests are plain table lookups and need no context. Pixels are compared as packed
 * 0xRRGGBBAA values, so opaque red reads 0xFF0000FF.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <vector>

#include "engine/gfx/image.hpp"
#include "engine/gfx/draw_list.hpp"
#include "engine/platform/display.hpp"
#include "engine/platform/dom_keys.hpp"
#include "engine/platform/egl_headless.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/platform/smoke.hpp"

using namespace tw;
using namespace tw::platform;

TEST(PlatformSmoke, DrawsFramesAndWritesACapture) {
  {
    // The probe lives in its own block, so it is destroyed before the smoke run starts; it serves
    // just to decide whether to skip.
    HeadlessGl probe;
    if (!probe.create()) GTEST_SKIP() << "no headless GL here: " << probe.error();
  }
  const auto file = std::filesystem::temp_directory_path() / "tansy_smoke_capture.png";
  // A capture left by an earlier run would let the load below pass even if this run wrote nothing.
  std::filesystem::remove(file);
  ASSERT_EQ(run_platform_smoke(3, file.string()), 0);
  gfx::Image img;
  ASSERT_TRUE(gfx::load_png(file.string(), img));
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 360);
  EXPECT_EQ(img.pixel(2, 2), 0x1E283CFFu);  // clear colour in the corner
  std::filesystem::remove(file);
}

// Scancodes are USB HID usage codes.
TEST(PlatformInput, ScancodesMapToPhysicalKeys) {
  // The rows take both ends of each run of codes: letters go from 4 to 29, and digits from 30 for
  // 1 to 38 for 9, with 0 coming last at 39. Codes such as -1 and 9999 must give None instead of
  // reaching past a table.
  struct Case {
    int scancode;
    Key key;
  } cases[] = {
      {4, Key::A},       {29, Key::Z},     {30, Key::Num1},      {38, Key::Num9},      {39, Key::Num0},
      {40, Key::Enter},  {41, Key::Escape}, {42, Key::Backspace}, {43, Key::Tab},       {44, Key::Space},
      {58, Key::F1},     {69, Key::F12},   {79, Key::Right},     {80, Key::Left},      {81, Key::Down},
      {82, Key::Up},     {225, Key::LeftShift}, {224, Key::LeftCtrl}, {88, Key::KpEnter}, {0, Key::None},
      {9999, Key::None}, {-1, Key::None},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_scancode(c.scancode), c.key) << "scancode " << c.scancode;
  // KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT | KMOD_RGUI
  EXPECT_EQ(mods_from_sdl(0x0001 | 0x0080 | 0x0100 | 0x0800), ModShift | ModCtrl | ModAlt | ModMeta);
  EXPECT_EQ(mods_from_sdl(0x1000 | 0x2000), ModNone);  // num and caps lock are not modifiers
}

// The browser names keys by position too (KeyboardEvent.code): a French AZERTY "A" is "KeyQ".
TEST(PlatformInput, BrowserKeyCodesMapToPhysicalKeys) {
  // The match is exact and case-sensitive: "keya" gives None although "KeyA" is known, and so do
  // the empty string and F13, one past the last function key tested.
  struct Case {
    const char* code;
    Key key;
  } cases[] = {
      {"KeyA", Key::A},          {"KeyZ", Key::Z},          {"KeyQ", Key::Q},           {"Digit0", Key::Num0},
      {"Digit9", Key::Num9},     {"F1", Key::F1},           {"F12", Key::F12},          {"ArrowLeft", Key::Left},
      {"ArrowDown", Key::Down},  {"Space", Key::Space},     {"Enter", Key::Enter},      {"NumpadEnter", Key::KpEnter},
      {"ShiftRight", Key::RightShift}, {"ControlLeft", Key::LeftCtrl}, {"MetaLeft", Key::LeftMeta},
      {"Quote", Key::Apostrophe}, {"Backquote", Key::Grave}, {"Slash", Key::Slash},    {"Equal", Key::Equals},
      {"", Key::None},           {"F13", Key::None},        {"keya", Key::None},        {"Unidentified", Key::None},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_dom_code(c.code), c.key) << "code " << c.code;
}

// An index belongs to a finger until it lifts. With 900, 901 and 902 on 0, 1 and 2, lifting 900
// frees 0 for 903 while the other two keep their numbers, so a drag in progress does not jump to
// another index.
TEST(PlatformInput, FingersTakeTheLowestFreeIndex) {
  FingerSlots f;
  EXPECT_EQ(f.press(900), 0);
  EXPECT_EQ(f.press(901), 1);
  EXPECT_EQ(f.press(900), 0);  // a repeated down keeps its index
  EXPECT_EQ(f.press(902), 2);
  EXPECT_EQ(f.release(900), 0);
  EXPECT_EQ(f.find(900), -1);
  EXPECT_EQ(f.press(903), 0);  // reuses the freed slot
  EXPECT_EQ(f.release(777), -1);
  // 901, 902 and 903 are down; releasing the unknown 777 must not lower the count.
  EXPECT_EQ(f.down(), 3);
  f.release(902);
  f.release(901);
  f.release(903);
  EXPECT_EQ(f.down(), 0);
  EXPECT_EQ(f.press(1), 0);
}

TEST(PlatformWindow, NoDisplayGivesAClearErrorNotACrash) {
  // The dummy video driver has no GL: the same as a machine without a display.
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // Copied before setenv, which may invalidate the text that getenv points to.
  const std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlWindow w;
  const bool opened = w.open({});
  // Restored before the checks so that later tests in this process see the earlier driver. A
  // variable that was unset is removed again, since an empty value is not the same as none.
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(w.error().empty());
  std::vector<InputEvent> events;
  // After a failed open these calls must still be harmless, and the clipboard must give back its
  // text without a working video driver.
  w.poll_events(events);
  w.swap();
  w.clipboard_set("hello");
  EXPECT_EQ(w.clipboard_get(), "hello");
}

TEST(PlatformDisplay, HeadlessDisplayDrawsAtTheAskedSize) {
  Display d;
  EXPECT_FALSE(d.is_open());
  d.renderer().begin_frame(4, 4, gfx::Color::white());  // before open: harmless
  WindowOptions opts;
  opts.width = 48;
  opts.height = 20;
  if (!d.open(opts, true)) GTEST_SKIP() << "no headless GL here: " << d.error();
  EXPECT_TRUE(d.headless());
  EXPECT_EQ(d.width(), 48);
  EXPECT_EQ(d.height(), 20);
  gfx::TextureCache cache;
  d.renderer().set_textures(&cache);
  gfx::DrawList dl;
  // Red covers x 0 to 23 of 48, so column 0 reads red and column 47 keeps the black clear colour.
  dl.rect({0, 0, 24, 20}, gfx::Color::rgba8(255, 0, 0));
  d.renderer().begin_frame(d.width(), d.height(), gfx::Color::black());
  d.renderer().submit(dl);
  d.renderer().end_frame();
  gfx::Image img;
  ASSERT_TRUE(d.renderer().read_pixels(img));
  EXPECT_EQ(img.pixel(0, 19), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(47, 0), 0x000000FFu);
  std::vector<InputEvent> events;
  d.poll_events(events);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(d.quit_requested());
  d.present();
  d.device().clipboard_set("x");
  EXPECT_EQ(d.device().clipboard_get(), "x");
  // Opening again replaces the old context cleanly.
  ASSERT_TRUE(d.open(opts, true));
  d.close();
  EXPECT_FALSE(d.is_open());
}
