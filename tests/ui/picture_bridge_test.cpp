// One picture path for the world and the interface: GameData loads through the engine's
// texture source, and a widget and a sprite draw the very same engine texture from it.
#include <unistd.h>

#include <filesystem>

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/engine_textures.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/scene/sprite.hpp"
#include "ui_fixture.hpp"

namespace tw::uitest {
namespace {

using namespace ui;
namespace fs = std::filesystem;

// Sets up a temporary resource folder with two real PNG files and a renderer that records draw
// commands instead of showing them. Tests can then compare texture ids between GameData, widgets
// and sprites, and count the quads a frame produced.
class PictureBridge : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    old_root = resource_root();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("tansy_picture_bridge_" + std::to_string(::getpid()));
    fs::create_directories(dir / "assets/sprites/items");
    fs::create_directories(dir / "assets/ui/icons");
    // The uneven 3 by 5 size makes swapped or substituted dimensions show up in the checks.
    ASSERT_TRUE(gfx::save_png(gfx::Image(3, 5, Color::rgba8(200, 40, 40)),
                              (dir / "assets/sprites/items/apple.png").string()));
    ASSERT_TRUE(gfx::save_png(gfx::Image(4, 4, Color::rgba8(230, 180, 70)), (dir / "assets/ui/icons/coin.png").string()));
    set_resource_root(dir.string());
    // set_sink returns the sink it replaces, which TearDown puts back.
    quiet = log::set_sink([](log::Level, const std::string&) {});
    data.set_texture_source(&source);
    h.engine().set_renderer(&rec);
  }
  void TearDown() override {
    // The recorder is a member of this class and is destroyed before the engine held by the base
    // class, so the engine must let go of it first.
    h.engine().set_renderer(nullptr);
    log::set_sink(quiet);
    set_resource_root(old_root);
    fs::remove_all(dir);
    UiTest::TearDown();
  }
  // Draws one frame; the quads that drew texture id.
  std::vector<gfx::QuadCmd> quads_of(gfx::TextureId id) {
    // The step comes before the render so that nodes added or freed by the test are settled in the
    // frame that is recorded.
    h.step();
    EXPECT_TRUE(h.engine().render());
    std::vector<gfx::QuadCmd> out;
    for (const auto& c : rec.commands())
      if (c.kind == gfx::DrawCmd::Kind::Quad && c.quad.texture == id) out.push_back(c.quad);
    return out;
  }
  int quad_count() {
    h.step();
    EXPECT_TRUE(h.engine().render());
    return rec.last_quad_count();
  }
  Sprite* sprite_at(Vec2 at, gfx::Texture t) {
    auto* s = h.root()->make_child<Sprite>();
    // With centring off the position is the top left corner, which can be compared directly with a
    // quad's first corner.
    s->set_centered(false);
    s->set_position(at);
    s->set_texture(t);
    return s;
  }

  gfx::TextureCache& cache() { return h.engine().textures(); }
  // Built from the base class's engine, which exists before any member here. It is declared ahead
  // of data, which keeps a pointer to it, so it also outlives data.
  EngineTextureSource source{h.engine().textures()};
  GameData data;
  gfx::RecordingRenderer rec;
  std::string old_root;
  fs::path dir;
  log::Sink quiet;
};

TEST_F(PictureBridge, AGameDataPictureDrawsInAWidgetAndASpriteAsOneTexture) {
  // With a cache at hand as well: the kit must still take GameData's pictures.
  UIKit::connect(&cache(), &data, nullptr, nullptr);
  gfx::Texture apple = EngineTextureSource::handle(data.icon("apple"));
  ASSERT_TRUE(apple.valid());
  EXPECT_EQ(apple.width, 3);
  EXPECT_EQ(apple.height, 5);

  // Equal ids mean the same texture, not merely the same pixels.
  EXPECT_EQ(UIKit::item_icon("apple").id, apple.id);
  EXPECT_EQ(UIKit::icon(data.icon("apple"))->texture().id, apple.id);
  EXPECT_EQ(UIKit::ui_icon("coin").id, EngineTextureSource::handle(data.ui_icon("coin")).id);
  // A missing picture is GameData's placeholder, not a second magenta square of the cache.
  gfx::Texture missing = UIKit::item_icon("no_such_item");
  EXPECT_EQ(missing.id, EngineTextureSource::handle(data.icon("no_such_item")).id);
  // The placeholder is 16 wide, unlike either file written in SetUp, so it cannot be confused with
  // them.
  EXPECT_EQ(missing.width, 16);
  // Nothing was loaded a second time from its path.
  for (const char* p :
       {"assets/sprites/items/apple.png", "assets/ui/icons/coin.png", "assets/sprites/items/no_such_item.png"})
    EXPECT_FALSE(cache().has(res_path(p))) << p;

  auto* pic = add(UIKit::icon(UIKit::item_icon("apple"), 30));
  pic->set_position({10, 10});
  pic->set_stretch_mode(StretchMode::Scale);
  sprite_at({100, 100}, apple);
  auto drawn = quads_of(apple.id);
  ASSERT_EQ(drawn.size(), 2u);
  for (const auto& q : drawn) {
    // The widget scales the picture to its own size, but the source rectangle must still be the
    // whole 3 by 5 image, as for the sprite.
    EXPECT_EQ(q.src.w, 3);
    EXPECT_EQ(q.src.h, 5);
  }
  // The widget was added first and is drawn first, so its quad at x 10 precedes the sprite's at x
  // 100.
  EXPECT_FLOAT_EQ(drawn[0].corners[0].x, 10);
  EXPECT_FLOAT_EQ(drawn[1].corners[0].x, 100);
}

TEST_F(PictureBridge, SolidPicturesAnswerTheSameInAWidgetAndASprite) {
  // Taken before any picture is added, as the baseline that a frame with empty pictures has to
  // match.
  const int empty = quad_count();
  struct Case {
    int w, h;
    bool made;
  };
  // A size with zero or less on either side yields a null picture and an invalid handle; both the
  // widget and the sprite must accept these and draw nothing.
  for (Case c : {Case{2, 3, true}, Case{0, 0, false}, Case{0, 4, false}, Case{4, 0, false}, Case{-1, -1, false}}) {
    TexturePtr t = source.solid(c.w, c.h, 0.2f, 0.6f, 0.4f, 1.0f);
    gfx::Texture g = EngineTextureSource::handle(t);
    EXPECT_EQ(t != nullptr, c.made) << c.w << "x" << c.h;
    EXPECT_EQ(g.valid(), c.made) << c.w << "x" << c.h;
    auto* pic = add(UIKit::icon(t, 12));
    Sprite* s = sprite_at({200, 200}, g);
    EXPECT_EQ(pic->texture().id, s->texture().id);
    if (c.made) {
      EXPECT_EQ(g.width, c.w);
      EXPECT_EQ(g.height, c.h);
      EXPECT_EQ(quads_of(g.id).size(), 2u);
    } else {
      EXPECT_EQ(quad_count(), empty) << c.w << "x" << c.h << ": nothing to draw in either";
    }
    // Both nodes have to be gone before the next case. Otherwise the two quads of the 2 by 3
    // picture would still be drawn and the count would be 2 above the baseline.
    pic->queue_free();
    s->queue_free();
    h.step();
  }
}

}  // namespace
}  // namespace tw::uitest
