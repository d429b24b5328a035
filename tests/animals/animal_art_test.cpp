/*
 * Checks how a species' manifest entry becomes an AnimalArt, and how the sprite built from one
 * changes animation. Broken manifests are given in memory, followed by one read of the packaged
 * file; the sprite test needs no services and passes an empty GameServices.
 */
#include "animals/animal_art.hpp"

#include <gtest/gtest.h>

#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {
namespace {

TEST(AnimalArt, EntriesTakeTheirDefaultsWhereTheManifestIsMissingOrMalformed) {
  struct Case {
    const char* what;
    Json manifest;
  };
  // Each case breaks one level further in: the document, its type, the entry, the entry's type,
  // then the fields, where a negative height counts as bad as well as a wrong type.
  const Case cases[] = {{"no manifest", Json()},
                        {"not a map", Json::array({1, 2})},
                        {"no entry", {{"cow", {{"frame_w", 32}}}}},
                        {"entry not a map", {{"butterfly", "wings"}}},
                        {"bad fields", {{"butterfly", {{"frame_w", "wide"}, {"frame_h", -3}, {"animations", 7}}}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnimalArt a = AnimalArt::from_manifest(c.manifest, "butterfly");
    EXPECT_EQ(a.file, "");
    EXPECT_EQ(a.frame_w, 16);
    EXPECT_EQ(a.frame_h, 16);
    EXPECT_EQ(a.animations, (std::map<std::string, std::vector<int>>{{"idle", {0}}}));
  }
  // A width of 8 differs from the default 16, so it shows that the entry was really read.
  const AnimalArt packaged = AnimalArt::load("butterfly");
  EXPECT_EQ(packaged.file, "assets/animals/butterfly.png");
  EXPECT_EQ(packaged.frame_w, 8);
}

TEST(AnimalArt, TheStripPlaysItsAnimationsAtTheirSpeedsAndKeepsTheCurrentOneForAMissingName) {
  const AnimalArt art = AnimalArt::from_entry(
      {{"frame_w", 24}, {"frame_h", 20}, {"animations", {{"idle", {0, 1}}, {"run", {2, 3}}, {"peck", {4}}}}});
  EXPECT_DOUBLE_EQ(AnimalArt::fps_of("idle"), 3.0);
  // The speed goes by name alone, so sleep has one although this strip lacks it.
  EXPECT_DOUBLE_EQ(AnimalArt::fps_of("sleep"), 3.0);
  EXPECT_DOUBLE_EQ(AnimalArt::fps_of("run"), 10.0);
  EXPECT_DOUBLE_EQ(AnimalArt::fps_of("walk"), 6.0);
  GameServices none;
  auto sp = AnimalArt::_frames(none, art);
  EXPECT_EQ(sp->animation(), "idle");
  EXPECT_TRUE(sp->is_playing());
  EXPECT_EQ(sp->frame_size(), Vec2(24, 20));
  sp->play("run");
  EXPECT_EQ(sp->animation(), "run");
  sp->play("sleep");
  EXPECT_EQ(sp->animation(), "run") << "the entry has no sleep";
}

}  // namespace
}  // namespace tw
