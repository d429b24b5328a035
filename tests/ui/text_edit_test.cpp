// Text fields: typing, caret and selection keys, length limits, secret text, clipboard,
// Enter and Escape, keys kept from the world, and the multi-line box.
#include <memory>

#include "ui_fixture.hpp"

namespace tw::uitest {
namespace {

using namespace ui;

// Each test starts with one empty LineEdit that already holds the focus. Keys go in as raw input
// events, so whether the field gets them depends on that focus.
class FieldTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    edit = add(std::make_unique<LineEdit>());
    edit->set_custom_minimum_size({200, 44});
    edit->set_position({10, 10});
    h.step();
    edit->grab_focus();
  }
  // Sends a whole press, down and up, then runs one frame. WorldCatcher counts only the downs, so
  // a key that reaches the world counts once.
  void key(Key k, uint8_t mods = ModNone) {
    h.send(InputEvent::key_down(k, mods));
    h.send(InputEvent::key_up(k, mods));
    h.step();
  }
  void type(const std::string& s) {
    h.type_text(s);
    h.step();
  }
  LineEdit* edit = nullptr;
};

TEST_F(FieldTest, TypingMovingAndDeleting) {
  type("hello");
  EXPECT_EQ(edit->text(), "hello");
  EXPECT_EQ(edit->caret(), 5u);
  // Two steps left put the caret at 3, between the two l's. Backspace takes the one before it and
  // Delete the one after, which leaves "heo".
  key(Key::Left);
  key(Key::Left);
  key(Key::Backspace);
  EXPECT_EQ(edit->text(), "helo");
  EXPECT_EQ(edit->caret(), 2u);
  key(Key::Delete);
  EXPECT_EQ(edit->text(), "heo");
  key(Key::Home);
  type(">");
  key(Key::End);
  type("<");
  EXPECT_EQ(edit->text(), ">heo<");
  // Word steps and word deletes.
  edit->set_text("one two three");
  // The jump to 8, the start of "three", counts on set_text having put the caret at the end. The
  // word delete then takes 4 to 8, "two" with its blank.
  key(Key::Left, ModCtrl);
  EXPECT_EQ(edit->caret(), 8u);
  key(Key::Backspace, ModCtrl);
  EXPECT_EQ(edit->text(), "one three");
}

TEST_F(FieldTest, SelectionIsReplacedByTyping) {
  type("good morning");
  // The caret ends at 0 with the whole text selected, so the Right below must jump to the
  // selection's far edge at 12 and not step to 1.
  key(Key::Home, ModShift);
  EXPECT_EQ(edit->selected_text(), "good morning");
  key(Key::Right);  // collapses to the end of the selection
  EXPECT_FALSE(edit->has_selection());
  EXPECT_EQ(edit->caret(), 12u);
  for (int i = 0; i < 7; ++i) key(Key::Left, ModShift);
  EXPECT_EQ(edit->selected_text(), "morning");
  type("night");
  EXPECT_EQ(edit->text(), "good night");
  key(Key::A, ModCtrl);
  key(Key::Backspace);
  EXPECT_EQ(edit->text(), "");
}

TEST_F(FieldTest, MaximumLengthHoldsForTypingPastingAndSetting) {
  edit->set_max_length(5);
  type("abcdefg");
  EXPECT_EQ(edit->text(), "abcde");
  h.engine().device().clipboard_set("XYZ");
  // The field is full, so a paste at the front must insert nothing. Pushing "de" out at the end
  // would also keep the length at 5, but would lose typed text.
  key(Key::Home);
  key(Key::V, ModCtrl);
  EXPECT_EQ(edit->text(), "abcde");
  key(Key::Backspace);  // nothing before the caret
  key(Key::End);
  // Two deletes leave "abc" with room for two, so only "XY" of the clipboard fits.
  key(Key::Backspace);
  key(Key::Backspace);
  key(Key::V, ModCtrl);
  EXPECT_EQ(edit->text(), "abcXY");
  edit->set_text("0123456789");
  EXPECT_EQ(edit->text(), "01234");
  // Characters, not bytes.
  edit->set_text("");
  // Six characters of two bytes each. The limit of 5 lets five through, which is ten bytes; a
  // limit on bytes would stop after two.
  type("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(edit->buffer().length(), 5u);
}

TEST_F(FieldTest, ControlCharactersAreDropped) {
  // The literal is split because a hex escape would swallow the "b" as another digit. Tab and line
  // break turn into blanks, while the other three control characters vanish.
  type("a\x01\x1b" "b\tc\nd\x7f");
  EXPECT_EQ(edit->text(), "ab c d");
}

TEST_F(FieldTest, SecretTextShowsBulletsAndNeverReachesTheClipboard) {
  edit->set_secret(true);
  type("hunter22");
  EXPECT_EQ(edit->text(), "hunter22");
  // All 24 blanks are replaced, so the expected text is just eight bullets of three bytes, one for
  // each character typed.
  EXPECT_EQ(edit->display_text(), std::string(8 * 3, ' ').replace(0, 24, [] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "\xE2\x80\xA2";
    return s;
  }()));
  h.engine().device().clipboard_set("before");
  key(Key::A, ModCtrl);
  key(Key::C, ModCtrl);
  key(Key::X, ModCtrl);
  EXPECT_EQ(h.engine().device().clipboard_get(), "before");
  EXPECT_EQ(edit->text(), "hunter22");
  edit->set_secret(false);
  // Copies without selecting again: the selection from Ctrl+A has to outlast the refused copy and
  // cut.
  key(Key::C, ModCtrl);
  EXPECT_EQ(h.engine().device().clipboard_get(), "hunter22");
}

TEST_F(FieldTest, EnterSubmitsAndEscapeCancelsWithoutReachingTheWorld) {
  std::vector<std::string> sent;
  int cancels = 0;
  edit->text_submitted.connect([&](const std::string& s) { sent.push_back(s); });
  edit->cancelled.connect([&] { ++cancels; });
  type("hi there");
  key(Key::Enter);
  key(Key::KpEnter);
  // Both Enter keys report the same text, so submitting neither clears the field nor gives up the
  // focus.
  EXPECT_EQ(sent, (std::vector<std::string>{"hi there", "hi there"}));
  EXPECT_TRUE(edit->has_focus());
  key(Key::W);  // movement keys stay in the field while typing
  EXPECT_EQ(world->keys(), 0);
  key(Key::Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(edit->has_focus());
  EXPECT_EQ(world->keys(), 0);
  // Without the focus keys and text go to the world, and the field stays as it was.
  key(Key::W);
  type("zzz");
  // Only the W counts. The typed "zzz" arrives as text events, which WorldCatcher records but
  // keys() leaves out.
  EXPECT_EQ(world->keys(), 1);
  EXPECT_EQ(edit->text(), "hi there");
}

TEST_F(FieldTest, TapPlacesTheCaret) {
  edit->set_text("abcdef");
  Rect2 r = edit->global_rect();
  const BitmapFont& f = edit->measure_font();
  float left = edit->theme_stylebox("normal")->content_margin(SideLeft);
  // The text starts after the left margin, and one pixel past "abc" is nearest the gap before "d".
  // The 16 has to match the font size the field draws with.
  float x = r.pos.x + left + f.line_width("abc", 16) + 1;
  h.tap({x, r.center().y});
  h.step();
  EXPECT_EQ(edit->caret(), 3u);
}

TEST_F(FieldTest, TextChangedReportsEveryEdit) {
  std::vector<std::string> seen;
  edit->text_changed.connect([&](const std::string& s) { seen.push_back(s); });
  type("ab");
  key(Key::Backspace);
  key(Key::Left);  // no edit
  // "ab" is typed in one go and reported once, with the text as it stands after the edit.
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "a"}));
}

class BoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    box = add(std::make_unique<TextEdit>());
    box->set_custom_minimum_size({140, 60});
    box->set_position({10, 10});
    h.step();
    box->grab_focus();
  }
  // Sends no key up, unlike the helper of FieldTest.
  void key(Key k, uint8_t mods = ModNone) {
    h.send(InputEvent::key_down(k, mods));
    h.step();
  }
  TextEdit* box = nullptr;
};

TEST_F(BoxTest, EnterBreaksTheLineAndLongTextWrapsAtWords) {
  h.type_text("first");
  h.step();
  key(Key::Enter);
  h.type_text("second line here");
  h.step();
  EXPECT_EQ(box->text(), "first\nsecond line here");
  auto lines = box->visual_lines();
  ASSERT_GE(lines.size(), 3u);
  const auto& cps = box->buffer().code_points();
  EXPECT_EQ(lines[0].begin, 0u);
  EXPECT_EQ(lines[0].end, 5u);  // the line break itself belongs to no line
  EXPECT_EQ(lines[1].begin, 6u);
  // Follows the width given in SetUp: 140 less 16 leaves 124 for the text.
  float inner = 140 - 16;
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Line bounds count code points, not bytes, with the end left out, so the slice is cut before
    // encoding.
    std::string s = utf8_encode(std::vector<uint32_t>(cps.begin() + long(lines[i].begin), cps.begin() + long(lines[i].end)));
    EXPECT_LE(box->measure_font().line_width(s, 16), inner) << s;
    // Wrapped lines break after a blank, never inside a word.
    if (i > 0 && i + 1 < lines.size()) {
      // The first line ends at the typed break and the last at the end of the text, so only the
      // lines between must end in a blank.
      EXPECT_EQ(cps[lines[i].end - 1], uint32_t(' ')) << s;
    }
    joined += s;
  }
  // Only the line break is missing, 21 characters out of 22: wrapping keeps its blanks inside the
  // lines.
  EXPECT_EQ(joined, "firstsecond line here");
  EXPECT_EQ(lines.back().end, box->buffer().length());
}

TEST_F(BoxTest, UpAndDownMoveBetweenLines) {
  box->set_text("abc\ndefgh\nabc");
  // The lines start at 0, 4 and 10. Column 1 is therefore 1, 5 and 11, and the end is 13.
  box->set_caret(5);  // after "d"
  key(Key::Up);
  EXPECT_EQ(box->caret(), 1u);
  key(Key::Down);
  key(Key::Down);
  EXPECT_EQ(box->caret(), 11u);  // after the "a" below
  key(Key::Down);               // no line below: to the end
  EXPECT_EQ(box->caret(), box->buffer().length());
  key(Key::Home);
  EXPECT_EQ(box->caret(), 10u);
}

TEST_F(BoxTest, PasteKeepsLineBreaksAndTheLimit) {
  box->set_max_length(8);
  h.engine().device().clipboard_set("ab\ncd\r\nefghij");
  key(Key::V, ModCtrl);
  // The carriage return is dropped before the limit counts. "ab", "cd" and two breaks make 6,
  // which leaves room for "ef"; counting it would leave room for "e" alone.
  EXPECT_EQ(box->text(), "ab\ncd\nef");
}

}  // namespace
}  // namespace tw::uitest
