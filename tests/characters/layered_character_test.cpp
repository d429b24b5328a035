/*
 * Checks how a character's look is built from an appearance record: which picture and tint each
 * layer gets, which sheet frame it shows and how the layers stack when drawn. A record goes in
 * through set_appearance, gaps are filled from the game data's defaults, and play with the
 * engine's steps then picks one frame shared by the layers. Most tests read the sprites directly,
 * while the last draws the figure and compares pixels with the sheets. Tables reuse one character,
 * so each row also shows that nothing of the previous record lingers.
 */
#include "characters/layered_character.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/software_renderer.hpp"
#include "engine/scene/sprite.hpp"
#include "look_fixture.hpp"

namespace tw {
namespace {

using looktest::LookTest;

class LayeredCharacterTest : public LookTest {
 protected:
  LayeredCharacter* make() { return h.root()->make_child<LayeredCharacter>(services); }
};

TEST_F(LayeredCharacterTest, PartsComeFromTheRecordThenTheDefaultsAndNullOrEmptyHides) {
  // The default hat is set before the character is made. Without it, a record with no hat and a
  // record that hides the hat would look the same.
  data.appearance.raw["defaults"]["hat"] = "hat_03";
  struct Case {
    const char* what;
    Json record;
    const char* hat;  // nullptr: no hat shows
  } cases[] = {
      {"record without a hat", Json{{"hair", "hair_04"}}, "hat_03"},
      {"empty hat", Json{{"hat", ""}}, nullptr},
      {"null hat", Json{{"hat", nullptr}}, nullptr},
      {"own hat", Json{{"hat", "hat_05"}}, "hat_05"},
      {"hat that is not a name", Json{{"hat", 3}}, nullptr},
      {"no record at all", Json(), "hat_03"},
  };
  LayeredCharacter* look = make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    look->set_appearance(c.record);
    // The record is handed back as it was given, without the defaults merged in.
    EXPECT_EQ(look->appearance(), c.record);
    Sprite* hat = look->layer("hat");
    // A layer with nothing to show is hidden, not removed, so the sprite must exist in every row.
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->visible(), c.hat != nullptr);
    if (c.hat) {
      EXPECT_EQ(hat->texture().id, picture(std::string("assets/characters/hat/") + c.hat + ".png"));
    }
    // The other layers keep to the defaults.
    EXPECT_EQ(look->layer("body")->texture().id, picture("assets/characters/body/skin_02.png"));
    EXPECT_TRUE(look->layer("body")->visible());
    EXPECT_FALSE(look->layer("accessory")->visible());
  }
  // The record's "skin" entry drives the layer called "body", while hair has the same name in both
  // places.
  look->set_appearance(Json{{"hair", "hair_04"}, {"skin", "skin_05"}});
  EXPECT_EQ(look->layer("hair")->texture().id, picture("assets/characters/hair/hair_04.png"));
  EXPECT_EQ(look->layer("body")->texture().id, picture("assets/characters/body/skin_05.png"));
}

TEST_F(LayeredCharacterTest, TintsComeFromTheColourTableAndAnUnknownColourLeavesTheLayerWhite) {
  struct Case {
    const char* layer;
    Json record;
    Color tint;
  } cases[] = {
      {"hair", Json{{"hair_color", "pink"}}, color_hex("f29bbf")},
      {"hair", Json{{"hair_color", "plaid"}}, Color::white()},
      {"hair", Json{{"hair_color", "sky"}}, Color::white()},  // a shirt colour, not a hair one
      {"hair", Json::object(), color_hex("6b4a32")},          // the default brown
      {"shirt", Json{{"shirt_color", "coral"}}, color_hex("f28b7c")},
      {"pants", Json{{"pants_color", nullptr}}, Color::white()},
      {"shoes", Json{{"shoes_color", 7}}, Color::white()},
      {"shoes", Json{{"shoes_color", "teal"}}, color_hex("3f8f8a")},
      {"body", Json{{"skin_color", "pink"}, {"hair_color", "pink"}}, Color::white()},
      {"eyes", Json{{"eyes_color", "black"}}, Color::white()},
  };
  // Each tinted layer looks its colour up in its own table. A missing entry falls back to the
  // default, but null, a number or an unknown name gives white, which leaves the sheet's colours
  // as they are because the tint multiplies them. Body and eyes take no tint from the record.
  LayeredCharacter* look = make();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layer) + " " + c.record.dump());
    look->set_appearance(c.record);
    EXPECT_EQ(look->layer(c.layer)->modulate(), c.tint);
  }
}

TEST_F(LayeredCharacterTest, NamesThatAreNotPlainFileNamesShowTheMissingPictureWithoutLookingAnywhere) {
  std::vector<std::string> logged;
  // The sink writes into the local list, so the previous sink has to be put back before this test
  // returns.
  auto prev = log::set_sink([&](log::Level, const std::string& m) { logged.push_back(m); });
  LayeredCharacter* look = make();
  look->set_appearance(Json{{"hair", "../body/skin_01"}});
  Sprite* hair = look->layer("hair");
  EXPECT_TRUE(hair->visible());
  // Taken from the hair folder, "../body/skin_01" would reach a real picture, so getting any other
  // texture shows that the name was refused.
  EXPECT_NE(hair->texture().id, picture("assets/characters/body/skin_01.png"));
  EXPECT_EQ(hair->texture().width, 16) << "the missing-picture square";
  for (const auto& m : logged) EXPECT_EQ(m.find(".."), std::string::npos) << m;
  // A plain name without a picture is a missing picture too, shown whole rather than as a
  // sliver of a frame grid.
  look->set_appearance(Json{{"hair", "hair_99"}});
  log::set_sink(prev);
  EXPECT_EQ(hair->texture().width, 16);
  // A character sheet is cut into a grid of frames. The 16-pixel square has to become a single
  // frame, or only a thin strip of it would be drawn.
  EXPECT_EQ(hair->hframes(), 1);
  EXPECT_EQ(hair->local_rect().size, (Vec2{16, 16}));
}

TEST_F(LayeredCharacterTest, PlaySwitchesWhatChangedAndEveryLayerShowsRowTimesTwelvePlusColumn) {
  LayeredCharacter* look = make();
  EXPECT_EQ(look->anim(), "idle");
  EXPECT_EQ(look->facing(), "down");
  EXPECT_EQ(look->frame(), 0);
  look->play("walk", "left");
  // The step limit makes an animation that does not move fail at the next check instead of looping
  // for ever.
  for (int i = 0; i < 60 && look->column_index() != 2; ++i) h.step();
  ASSERT_EQ(look->column_index(), 2);
  // column_index is the place within the animation, not the sheet column. Place 2 of walk is sheet
  // column 4 and left is row 2, so the frame is 2 * 12 + 4 = 28.
  EXPECT_EQ(look->frame(), 28);
  for (const char* name : LayeredCharacter::LAYER_ORDER)
    if (look->layer(name)->visible()) {
      EXPECT_EQ(look->layer(name)->frame(), 28) << name;
    }

  struct Step {
    const char* anim;
    const char* facing;
    const char* want_anim;
    const char* want_facing;
    int want_index;
    int want_frame;
  } steps[] = {
      {"walk", "", "walk", "left", 2, 28},         // the same walk keeps its place
      {"dance", "up", "walk", "up", 2, 16},        // an unknown animation only turns
      {"walk", "sideways", "walk", "up", 2, 16},   // an unknown facing keeps the current one
      {"idle", "right", "idle", "right", 0, 36},   // a new animation starts at its first column
      {"sleep", "", "sleep", "right", 0, 45},
  };
  // Rows build on each other, and no time passes between them, so a column can change only through
  // play. Facing up is row 1 and right is row 3: walk gives 12 + 4 = 16, idle 36 + 0 and sleep 36
  // + 9 = 45.
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.anim) + " / " + s.facing);
    look->play(s.anim, s.facing);
    EXPECT_EQ(look->anim(), s.want_anim);
    EXPECT_EQ(look->facing(), s.want_facing);
    EXPECT_EQ(look->column_index(), s.want_index);
    EXPECT_EQ(look->frame(), s.want_frame);
    EXPECT_EQ(look->layer("body")->frame(), s.want_frame);
  }
}

TEST_F(LayeredCharacterTest, AnimationsLoopAtTheirRateOneColumnAFrameAtMost) {
  LayeredCharacter* look = make();
  look->play("walk", "down");
  // Seven frames make 7 * 8 / 60 = 0.93 of a column and eight make 1.07, so the change falls on
  // the eighth.
  h.step(7, 1.0 / 60.0);  // 8 per second: a column every 7.5 frames
  EXPECT_EQ(look->column_index(), 0);
  h.step(1, 1.0 / 60.0);
  EXPECT_EQ(look->column_index(), 1);
  // Long frames still move one column each.
  for (int want : {2, 3, 0, 1}) {
    // Two seconds are worth 16 columns, four full rounds of this four-column walk. Without the
    // limit of one column a frame the index would stay at 1 instead of going to 2, 3, 0 and 1.
    h.step(1, 2.0);
    EXPECT_EQ(look->column_index(), want);
  }
  look->play("sit");
  h.step(1, 5.0);
  // The facing is still down, row 0, so the frame number equals the sheet column of sit.
  EXPECT_EQ(look->frame(), 8) << "a one-column animation stays on its column";
}

// Draws a dressed figure with the software renderer and checks, for each layer, a pixel where
// it lies over an opaque lower layer and under no higher one: the sheet's pixel times the
// layer's tint.
TEST_F(LayeredCharacterTest, LayersStackInOrderAndDrawTheirTintedFrame) {
  gfx::SoftwareRenderer renderer;
  h.engine().set_renderer(&renderer);
  h.engine().set_clear_color(Color::black());
  LayeredCharacter* look = make();
  const Vec2 origin{48, 44};
  look->set_position(origin);
  // Several layers get different tints, so a tint applied to the wrong layer changes the colours
  // compared below. The hat is hidden to leave the hair uncovered.
  Json record = {{"skin", "skin_03"},      {"hair", "hair_07"},        {"hair_color", "pink"},
                 {"shirt", "shirt_05"},    {"shirt_color", "mint"},    {"pants", "pants_02"},
                 {"pants_color", "berry"}, {"shoes", "shoes_02"},      {"shoes_color", "red"},
                 {"hat", ""},              {"accessory", "accessory_02"}};
  look->set_appearance(record);
  look->play("idle", "down");
  // A step of zero length lets the engine run without adding animation time, so the figure stays
  // on frame 0, which the sheet pixels below rely on.
  h.step(1, 0.0);
  const std::string shot = res_path("build-art/characters/dressed_look.png");
  std::filesystem::create_directories(std::filesystem::path(shot).parent_path());
  ASSERT_TRUE(h.capture(shot));
  const gfx::Image& frame = renderer.frame();

  // The layers' sheets, back to front, and where frame 0 lands on screen.
  std::vector<gfx::Image> sheets(LayeredCharacter::LAYER_ORDER.size());
  for (size_t i = 0; i < sheets.size(); ++i) {
    Sprite* s = look->layer(LayeredCharacter::LAYER_ORDER[i]);
    // Hidden layers keep an empty image, which the loops below take as "not drawn".
    if (s->visible()) {
      const gfx::Image* img = h.engine().textures().image(s->texture().id);
      ASSERT_NE(img, nullptr);
      sheets[i] = *img;
    }
  }
  // The 16 x 32 frame is centred on the position across and ends 4 pixels below it. For (48, 44)
  // it covers x 40 to 55 and y 16 to 47, inside the 96 x 64 view.
  const int left = int(origin.x) - 8, top = int(origin.y) - 12 - 16;
  // Pixels are packed with red in the top byte and alpha in the lowest, as the shifts further down
  // also assume.
  auto alpha = [](uint32_t p) { return p & 0xFF; };
  int checked = 0;
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].empty()) continue;
    SCOPED_TRACE(LayeredCharacter::LAYER_ORDER[i]);
    Color tint = look->layer(LayeredCharacter::LAYER_ORDER[i])->modulate();
    bool found = false;
    for (int y = 0; y < 32 && !found; ++y)
      for (int x = 0; x < 16 && !found; ++x) {
        if (alpha(sheets[i].pixel(x, y)) != 255) continue;
        // The backmost layer has nothing beneath it, so it is excused from lying over another one.
        bool covered = false, over_another = i == 0;
        for (size_t j = i + 1; j < sheets.size(); ++j)
          if (!sheets[j].empty() && alpha(sheets[j].pixel(x, y)) != 0) covered = true;
        for (size_t j = 0; j < i; ++j)
          if (!sheets[j].empty() && alpha(sheets[j].pixel(x, y)) == 255) over_another = true;
        // Even a faint pixel above would blend into the result, so it rules the spot out. An
        // opaque pixel below is required because it would show instead if the order were wrong.
        if (covered || !over_another) continue;
        found = true;
        uint32_t src = sheets[i].pixel(x, y), got = frame.pixel(left + x, top + y);
        // Each channel is scaled by its tint: a sheet value of 200 under a tint of 0.5 should come
        // out near 100. The tolerance of 2 leaves room for rounding.
        float want[3] = {float(src >> 24) * tint.r, float((src >> 16) & 0xFF) * tint.g,
                         float((src >> 8) & 0xFF) * tint.b};
        float have[3] = {float(got >> 24), float((got >> 16) & 0xFF), float((got >> 8) & 0xFF)};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(have[c], want[c], 2.0f) << "at " << x << "," << y;
      }
    if (found) ++checked;
  }
  EXPECT_GE(checked, 5) << "most layers have a pixel of their own";
  // The renderer is a local and is destroyed before the fixture's engine, so the engine must let
  // go of it here.
  h.engine().set_renderer(nullptr);
}

}  // namespace
}  // namespace tw
