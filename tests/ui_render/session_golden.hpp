#pragma once
// A session drawn through the real GLES2 renderer off-screen after `open` has set it up, and
// compared with its picture under tests/ui/golden. The plain fallbacks and the built-in font
// keep new art from moving it; TANSY_GALLERY_ART=1 draws with the packaged art instead, only
// to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/paths.hpp"
#include "engine/platform/egl_headless.hpp"
#include "engine/platform/gles_renderer.hpp"
#include "ui/session_fixture.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui_render/golden.hpp"

namespace tw {

// docs: the session's game data (the small sandbox set by default).
inline void check_session_golden(const std::string& name, const std::function<void(uitest::Session&)>& open,
                                 std::map<std::string, Json> docs = sandbox_test::docs()) {
  platform::HeadlessGl gl;
  if (!gl.create()) GTEST_SKIP() << "no headless GL here: " << gl.error();
  platform::GlesRenderer renderer(true);
  ASSERT_TRUE(renderer.ok()) << renderer.error();

  namespace fs = std::filesystem;
  const char* art = std::getenv("TANSY_GALLERY_ART");
  const bool with_art = art && std::string(art) == "1";
  const std::string old_root = resource_root();
  fs::path empty_root = fs::temp_directory_path() / ("tansy_screens_root_" + std::to_string(::getpid()));
  if (!with_art) {
    fs::create_directories(empty_root);
    set_resource_root(empty_root.string());
  }
  gfx::TextureCache cache;
  gfx::Image got;
  bool drawn = false;
  {
    uitest::Session s({}, std::move(docs), "", &cache);
    s.h.engine().set_renderer(&renderer);
    s.h.engine().set_clear_color(Color::black());
    UITheme::set_texture_cache(&cache);
    if (with_art) {
      UITheme::apply(false, &s.h.engine());
      UIKit::connect(&cache, &s.data, s.audio.get(), s.settings.get());
    } else {
      ui::Theme::set_project_default(UITheme::build(false));
      UIKit::Services k;
      k.textures = &cache;
      UIKit::set_services(k);
    }
    open(s);
    s.h.step(3);
    drawn = s.h.engine().render() && renderer.read_pixels(got);
    UITheme::set_texture_cache(nullptr);
  }
  set_resource_root(old_root);
  fs::remove_all(empty_root);
  ASSERT_TRUE(drawn);
  if (with_art) {
    fs::path out = fs::temp_directory_path() / ("tansy_ui_" + name + "_art.png");
    gfx::save_png(got, out.string());
    GTEST_SKIP() << "drawn with the packaged art to " << out;
  }
  expect_golden(name, got);
}

}  // namespace tw
