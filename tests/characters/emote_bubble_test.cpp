/*
 * Runs an emote bubble in a headless engine and follows its scale, opacity, visibility and sound
 * as time is advanced by hand. The fixture adds settings and a silent audio device to the shared
 * look services, then makes the bubble from them, so the services must be filled in first. Each
 * test calls show_emote and reads the bubble at chosen moments of its life of at most 2.5 seconds.
 */
#include "characters/emote_bubble.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/scene/sprite.hpp"
#include "look_fixture.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;
using looktest::LookTest;

class EmoteBubbleTest : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's settings
    // directory.
    dir = fs::temp_directory_path() / ("tansy_emote_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    settings = std::make_unique<Settings>(dir.string(), "A");
    settings->load();
    audio.start();
    services.settings = settings.get();
    services.audio = &audio;
    bubble = h.root()->make_child<EmoteBubble>(services);
  }
  void TearDown() override { fs::remove_all(dir); }
  bool played(const std::string& sound) {
    // The sound may land on any voice, so all of them are searched by sound name.
    for (int v = 0; v < Audio::kVoices; ++v)
      if (audio.player(Audio::Player::Voice0, v).sound == sound) return true;
    return false;
  }

  fs::path dir;
  std::unique_ptr<Settings> settings;
  audio::SilentAudioDevice device;
  // Declared after device because members are built in order and the audio keeps to the device it
  // is given.
  Audio audio{device};
  EmoteBubble* bubble = nullptr;
};

TEST_F(EmoteBubbleTest, PopsInHoldsFadesAndHidesWithItsSound) {
  EXPECT_FALSE(bubble->visible());
  EXPECT_EQ(bubble->z_index(), 30);
  EXPECT_EQ(bubble->bubble()->texture().id, picture("assets/ui/bubble.png"));
  bubble->show_emote("heart");
  EXPECT_TRUE(bubble->visible());
  EXPECT_EQ(bubble->icon()->texture().id, picture("assets/ui/icons/heart.png"));
  EXPECT_EQ(bubble->scale(), (Vec2{0.2f, 0.2f}));
  EXPECT_TRUE(played("emote_pop"));
  // The pop-in is over by 0.15 s. The later checks fall at 2.15 s (still opaque), 2.3 s (fading)
  // and 2.5 s (hidden).
  h.advance(0.15);
  EXPECT_NEAR(bubble->scale().x, 1.0f, 1e-4f);
  h.advance(2.0);
  EXPECT_TRUE(bubble->visible());
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f);
  h.advance(0.15);
  EXPECT_LT(bubble->modulate().a, 1.0f);
  h.advance(0.2);
  EXPECT_FALSE(bubble->visible());
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f) << "full opacity again for the next emote";
}

TEST_F(EmoteBubbleTest, ReducedMotionShowsAtFullSizeAtOnce) {
  ASSERT_TRUE(settings->set_value("reduced_motion", true));
  bubble->show_emote("laugh");
  EXPECT_EQ(bubble->scale(), (Vec2{1.0f, 1.0f}));
  h.step();
  EXPECT_EQ(bubble->scale(), (Vec2{1.0f, 1.0f}));
  h.advance(2.5);
  EXPECT_FALSE(bubble->visible());
}

// The earlier emote's timing must not cut the new one short.
TEST_F(EmoteBubbleTest, ASecondEmoteShowsAtOnceAndGetsItsOwnFullTime) {
  bubble->show_emote("heart");
  h.advance(2.0);
  bubble->show_emote("laugh");
  EXPECT_EQ(bubble->icon()->texture().id, picture("assets/ui/icons/laugh.png"));
  EXPECT_EQ(bubble->scale(), (Vec2{0.2f, 0.2f}));
  // This is 2.6 s after the first emote and 0.6 s into the second. The checks below come at 2.2 s
  // and 2.55 s of the second one's own time.
  h.advance(0.6);  // past the first one's end
  EXPECT_TRUE(bubble->visible());
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f);
  h.advance(1.6);
  EXPECT_TRUE(bubble->visible());
  h.advance(0.35);
  EXPECT_FALSE(bubble->visible());
}

TEST_F(EmoteBubbleTest, AnEmoteNameThatIsNotAPlainFileNameShowsTheMissingPicture) {
  bubble->show_emote("../../characters/hat/hat_01");
  EXPECT_TRUE(bubble->visible());
  // Joined to the icons folder, this name would climb to a hat picture that really exists, so a
  // different texture shows that the path was not followed.
  EXPECT_NE(bubble->icon()->texture().id, picture("assets/characters/hat/hat_01.png"));
  EXPECT_EQ(bubble->icon()->texture().width, 16);
  EXPECT_EQ(bubble->emote(), "../../characters/hat/hat_01");
}

}  // namespace
}  // namespace tw
