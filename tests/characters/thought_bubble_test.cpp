/*
 * Checks how long a chat bubble stays, how it fades and how its box is sized, by showing texts and
 * moving the run clock. The second argument of show_text separates a finished text, which stays
 * for a time that depends on its length, from a live one, which shows typing dots and lasts ten
 * seconds after its latest update. Both lead to the same 0.3 s fade, and a blank finished text
 * starts that fade early. hide_time is a moment on the run clock, so the tests subtract now() to
 * get the time left.
 */
#include "characters/thought_bubble.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/text/bitmap_font.hpp"
#include "look_fixture.hpp"

namespace tw {
namespace {

using looktest::LookTest;

// The base fixture's SetUp has to run first: it provides the harness and the services the bubble
// is made from.
class ThoughtBubbleTest : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    h.step();  // the run clock is past zero
    bubble = h.root()->make_child<ThoughtBubble>(services);
  }
  double now() { return h.engine().run_time(); }
  ThoughtBubble* bubble = nullptr;
};

TEST_F(ThoughtBubbleTest, AFinalTextStaysLongerTheLongerItIsWithinItsBounds) {
  std::string accents;
  // Five and two characters both get the lower bound of 3.5 s, ten get 3.6 s, and a hundred are
  // capped at 8 s. The accented text must get the 3.6 s of ten characters, which shows that
  // characters and not bytes are counted.
  for (int i = 0; i < 10; ++i) accents += "\u00e9";  // ten characters in twenty bytes
  struct Case {
    std::string text;
    double seconds;
  } cases[] = {
      {"hello", 3.5}, {"hello you!", 3.6}, {std::string(100, 'a'), 8.0}, {accents, 3.6}, {"hi", 3.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bubble->show_text(c.text, true);
    EXPECT_TRUE(bubble->visible());
    EXPECT_NEAR(bubble->hide_time() - now(), c.seconds, 1e-9);
    EXPECT_EQ(bubble->shown_text(), c.text);
  }
  // The 5-character text, played out: shown until 3.5 s, then a 0.3 s fade.
  bubble->show_text("hello", true);
  // The three looks fall at 3.45 s, before the fade, at 3.65 s, inside it, and at 3.9 s, after its
  // end at 3.8 s.
  h.advance(3.45);
  EXPECT_TRUE(bubble->visible());
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f);
  h.advance(0.2);
  EXPECT_TRUE(bubble->visible());
  EXPECT_LT(bubble->modulate().a, 1.0f);
  h.advance(0.25);
  EXPECT_FALSE(bubble->visible());
  EXPECT_EQ(bubble->hide_time(), ThoughtBubble::NEVER);
}

TEST_F(ThoughtBubbleTest, ALiveTextShowsCyclingDotsAndGoesAfterTenSecondsWithoutAnUpdate) {
  bubble->show_text("hi", false);
  EXPECT_TRUE(bubble->typing());
  EXPECT_EQ(bubble->shown_text(), "hi \u00b7");
  EXPECT_NEAR(bubble->hide_time() - now(), 10.0, 1e-9);
  // Three changes a second, round and round.
  std::vector<std::string> seen{bubble->shown_text()};
  // Ninety frames are 1.5 s, time for four changes, so at least four entries with the first one
  // included leaves one change to spare.
  for (int i = 0; i < 90; ++i) {
    h.step();
    if (bubble->shown_text() != seen.back()) seen.push_back(bubble->shown_text());
  }
  ASSERT_GE(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i) {
    // Skips the three bytes of "hi " so that only the dots remain.
    std::string dots = seen[i].substr(3);
    EXPECT_TRUE(dots == "\u00b7" || dots == "\u00b7\u00b7" || dots == "\u00b7\u00b7\u00b7") << seen[i];
    EXPECT_NE(seen[i], seen[i - 1]);
  }
  // Updates keep it up; the last one counts.
  bubble->show_text("hi the", false);
  // The ten seconds count from the update. After 9.9 s the bubble is untouched; after 10.4 s the
  // fade, over at 10.3 s, has hidden it.
  h.advance(9.9);
  EXPECT_TRUE(bubble->visible());
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f);
  h.advance(0.5);
  EXPECT_FALSE(bubble->visible());
  EXPECT_FALSE(bubble->typing());

  // An empty live text: the ellipsis, no dots, also for ten seconds.
  bubble->show_text("", false);
  EXPECT_TRUE(bubble->visible());
  EXPECT_EQ(bubble->shown_text(), "\u2026");
  h.advance(1.0);
  EXPECT_EQ(bubble->shown_text(), "\u2026");
  // A wider tolerance than above, since advancing goes in whole frames of about 0.017 s.
  EXPECT_NEAR(bubble->hide_time() - now(), 9.0, 0.02);
}

TEST_F(ThoughtBubbleTest, AFinalBlankTextFadesAShowingBubbleOutAndANewTextBringsItBack) {
  bubble->show_text("see you", true);
  h.step();
  for (const char* blank : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + blank + "'");
    bubble->show_text(blank, true);
    EXPECT_FALSE(bubble->typing());
    EXPECT_EQ(bubble->shown_text(), "see you") << "the old text fades as it was";
    h.advance(0.15);
    EXPECT_TRUE(bubble->visible());
    // Half of the 0.3 s fade has passed, hence half opacity.
    EXPECT_NEAR(bubble->modulate().a, 0.5f, 0.05f);
    // Another blank text while fading does not start the fade again.
    bubble->show_text(blank, true);
    // 0.35 s after the first blank text the bubble is gone. Had the second one restarted the fade,
    // it would be only 0.2 s in and still visible.
    h.advance(0.2);
    EXPECT_FALSE(bubble->visible());
    bubble->show_text("see you", true);
    h.step();
  }
  // A new text in the middle of a fade shows at once at full opacity and keeps showing.
  bubble->show_text("", true);
  // Stops halfway through the fade. The second that follows the new text is long enough for a fade
  // still running to hide it.
  h.advance(0.15);
  bubble->show_text("wait!", true);
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f);
  h.advance(1.0);
  EXPECT_TRUE(bubble->visible());
  EXPECT_FLOAT_EQ(bubble->modulate().a, 1.0f);
  EXPECT_EQ(bubble->shown_text(), "wait!");
}

TEST_F(ThoughtBubbleTest, TheBoxFitsShortTextsAndWrapsLongOnesAt112PixelsAboveTheOrigin) {
  const BitmapFont& font = h.engine().default_font();
  bubble->show_text("ok", true);
  // The expected width is worked out from the font, so another font does not break the test: the
  // rounded-up line plus 2 px, at most 112. The box adds 10 px to the width and 6 px to the
  // height.
  float w = std::min(112.0f, std::ceil(font.line_width("ok", 8)) + 2.0f);
  EXPECT_FLOAT_EQ(bubble->text_width(), w);
  EXPECT_EQ(bubble->box().size.x, w + 10.0f);
  EXPECT_EQ(bubble->box().size.y, float(font.line_height(8)) + 6.0f);
  EXPECT_EQ(bubble->box().end().y, 0.0f) << "the box stands on the bubble's origin";
  EXPECT_EQ(bubble->box().center().x, 0.0f);

  std::string long_text;
  while (long_text.size() < 200) long_text += "word ";
  // Forty times "word " is already 200 characters, so the text ends in a space, and shown_text
  // must return that too.
  long_text.resize(200);
  bubble->show_text(long_text, true);
  EXPECT_FLOAT_EQ(bubble->text_width(), 112.0f);
  EXPECT_EQ(bubble->box().size.x, 122.0f);
  std::vector<std::string> lines = font.wrap(long_text, 112.0f, 8);
  ASSERT_GT(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_LE(font.line_width(line, 8), 112.0f) << line;
  EXPECT_EQ(bubble->box().size.y, float(lines.size() * size_t(font.line_height(8))) + 6.0f);
  EXPECT_EQ(bubble->box().end().y, 0.0f);
  EXPECT_EQ(bubble->shown_text(), long_text);
}

}  // namespace
}  // namespace tw
