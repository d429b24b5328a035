/*
 * Parses small font descriptions from strings and checks the metrics, scaling, fallbacks and line
 * wrapping that text drawing relies on. Widths add up from the xadvance values and kerning, times
 * a whole-number scale, so each expected number can be checked against the font text or the
 * built-in font's 6 px per character. The last test feeds random text to the parser and only asks
 * that it survives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/text/bitmap_font.hpp"

namespace tw {
namespace {

// A font with glyphs 4 px wide advancing 5, lines of 9, drawn at size 8; "AV" kerns by -1.
const char* kFnt = R"(info face="tiny" size=8 bold=0
common lineHeight=9 base=7 scaleW=64 scaleH=64 pages=1 packed=0
page id=0 file="tiny.png"
chars count=5
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=15
char id=65 x=0 y=0 width=4 height=7 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15
char id=86 x=5 y=0 width=4 height=7 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15
char id=63 x=10 y=0 width=4 height=7 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15
char id=66 x=15 y=0 width=4 height=7 xoffset=1 yoffset=1 xadvance=5 page=0 chnl=15
kernings count=1
kerning first=65 second=86 amount=-1
)";

TEST(BitmapFont, ParsesTheTextFormatAndMeasuresWithKerningAndScale) {
  BitmapFont f;
  ASSERT_TRUE(f.parse(kFnt));
  EXPECT_EQ(f.base_size(), 8);
  EXPECT_EQ(f.page_files(), std::vector<std::string>{"tiny.png"});
  // 5 + 5 for "AB", 5 + 5 - 1 for the kerned "AV", and 5 + 3 + 5 with a space between.
  EXPECT_FLOAT_EQ(f.line_width("AB", 8), 10);
  EXPECT_FLOAT_EQ(f.line_width("AV", 8), 9);
  EXPECT_FLOAT_EQ(f.line_width("A A", 8), 13);
  EXPECT_FLOAT_EQ(f.line_width("AAA\nA", 8), 15) << "the widest line";
  // Only whole multiples: 12 rounds to 2x, 11 to 1x, 24 to 3x; tiny sizes stay 1x.
  struct Case {
    int size, scale;
  };
  // The size is divided by the base size 8 and rounded: 12 / 8 = 1.5 goes up to 2, 11 / 8 = 1.375
  // down to 1. The floor of 1 keeps zero and negative sizes from making text vanish.
  for (Case c : {Case{8, 1}, {11, 1}, {12, 2}, {16, 2}, {24, 3}, {1, 1}, {0, 1}, {-5, 1}})
    EXPECT_EQ(f.scale_for(c.size), c.scale) << c.size;
  EXPECT_FLOAT_EQ(f.line_width("AB", 16), 20);
  // Two lines of 9 at scale 2 make 36.
  EXPECT_EQ(f.measure("A\nB", 16), Vec2(10, 36));
  // Unknown characters use "?".
  EXPECT_FLOAT_EQ(f.line_width("Z", 8), 5);
  std::vector<PlacedGlyph> g;
  f.layout_line("AB", {10, 20}, 16, g);
  ASSERT_EQ(g.size(), 2u);
  // B starts after A's scaled advance, 5 * 2, plus its own xoffset of 1 * 2. Its yoffset counts
  // from the y passed in, which is the top of the line. The source rectangle below stays unscaled.
  EXPECT_EQ(g[1].dst, Rect2(10 + 10 + 2, 20 + 2, 8, 14));
  EXPECT_EQ(g[1].src, Rect2(15, 0, 4, 7));
}

TEST(BitmapFont, BrokenFontFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"no chars", "info size=8\ncommon lineHeight=9 base=7\n"},
      {"no common", "char id=65 x=0 y=0 width=4 height=7 xadvance=5\n"},
  };
  for (const Case& c : cases) {
    BitmapFont f;
    std::string err;
    EXPECT_FALSE(f.parse(c.text, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
    EXPECT_FALSE(f.valid()) << c.what;
  }
  // Numbers that are not numbers read as 0, absurd ones are capped; the font still loads.
  BitmapFont f;
  EXPECT_TRUE(f.parse("common lineHeight=abc base=99999999999\nchar id=65 width=-3 xadvance=5\n"));
  // The line height was read as 0, yet the font must report a positive one, or lines of text would
  // lie on top of each other.
  EXPECT_GT(f.line_height(8), 0);
}

TEST(BitmapFont, MissingFileFallsBackToTheBuiltInFontWithAWarning) {
  std::vector<std::string> warnings;
  auto old = log::set_sink([&](log::Level lv, const std::string& m) {
    if (lv == log::Level::Warning) warnings.push_back(m);
  });
  gfx::TextureCache cache;
  BitmapFont f = BitmapFont::load_or_builtin("assets/ui/fonts/does_not_exist.fnt", &cache);
  // Put back before the first check: the sink refers to the local warnings vector and must not
  // outlive it.
  log::set_sink(old);
  EXPECT_TRUE(f.valid());
  EXPECT_TRUE(f.is_builtin());
  EXPECT_NE(f.page_texture(0), gfx::kNoTexture);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("does_not_exist.fnt"), std::string::npos);
  // The built-in font knows the marks the interface uses.
  for (const char* mark : {"\xE2\x80\xA6", "\xC2\xB7", "\xE2\x80\xA2"}) {
    auto cps = utf8_decode(mark);
    ASSERT_EQ(cps.size(), 1u);
    // Unknown characters get the glyph of "?", so a different glyph proves that the mark is really
    // in the font.
    EXPECT_NE(f.glyph(cps[0]), f.glyph('?')) << mark;
  }
}

TEST(BitmapFont, WrapsAtSpacesAndBreaksWordsLongerThanTheLine) {
  BitmapFont f = BitmapFont::builtin();  // 6 px per character at size 8
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  // A line may fill the width exactly: 11 characters are 66 px and fit into 66, but not into 60.
  // Spaces are dropped only at a break, so leading ones stay, and empty text still gives one line.
  const Case cases[] = {
      {"hello world", 66, {"hello world"}},
      {"hello world", 60, {"hello", "world"}},
      {"hello   world", 40, {"hello", "world"}},  // spaces at the break are dropped
      {"a bb ccc", 30, {"a bb", "ccc"}},
      {"abcdefghij", 30, {"abcde", "fghij"}},  // too long for any line
      {"one\ntwo three", 300, {"one", "two three"}},
      {"", 50, {""}},
      {"  indented", 300, {"  indented"}},
      {"x", 1, {"x"}},  // at least one character per line
  };
  for (const Case& c : cases) EXPECT_EQ(f.wrap(c.text, c.width, 8), c.lines) << "'" << c.text << "' at " << c.width;
  // A long chat line wraps to 112 px: no line wider, nothing lost.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  // Three words are 14 characters or 84 px, and a fourth would make 19 * 6 = 114, so the 40 words
  // take 14 lines.
  auto lines = f.wrap(text, 112, 8);
  std::string joined;
  for (auto& l : lines) {
    EXPECT_LE(f.line_width(l, 8), 112.0f);
    joined += l + " ";
  }
  // Adding one space per line restores the text only if each break, and the end, dropped exactly
  // one.
  EXPECT_EQ(joined, text);
  EXPECT_EQ(f.measure_wrapped(text, 112, 8).y, float(lines.size() * 10));
}

TEST(BitmapFont, GarbageNeverCrashesTheReader) {
  uint32_t seed = 12345;
  auto next = [&] {
    // Unsigned overflow wraps, so the sequence is the same on every run and a failing round can be
    // repeated. The top byte is used because the low bits of such a generator repeat quickly.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  const std::string words[] = {"char", "common", "page", "kerning", "id=", "x=", "width=", "xadvance=", "=", "\"",
                               " ", "\n", "-99999999999999", "65", "lineHeight="};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int n = int(next() % 40);
    // About a third of the pieces are single random bytes, zero included; the others are words the
    // parser knows, which get it past the first checks. The 15 is the length of the word list and
    // must change with it.
    for (int i = 0; i < n; ++i) text += (next() % 3 == 0) ? std::string(1, char(next())) : words[next() % 15];
    BitmapFont f;
    std::string err;
    // Either result is fine. A font that does load is also used for wrapping and measuring, where
    // odd widths and advances could do harm.
    if (f.parse(text, &err)) {
      (void)f.wrap("some text to wrap", 20, 8);
      (void)f.line_width(text, 16);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace tw
