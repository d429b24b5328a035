#pragma once
// Editable text as code points with a caret and a selection anchor: what the text fields
// share. Positions are code point indices 0..length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::ui {

class TextBuffer {
 public:
  std::string text() const;
  const std::vector<uint32_t>& code_points() const { return _cps; }
  size_t length() const { return _cps.size(); }
  // Replaces everything, cut to max_len code points (0: no limit); caret at the end.
  void set_text(const std::string& s, size_t max_len = 0);

  size_t caret() const { return _caret; }
  size_t anchor() const { return _anchor; }
  bool has_selection() const { return _anchor != _caret; }
  size_t sel_begin() const { return _anchor < _caret ? _anchor : _caret; }
  size_t sel_end() const { return _anchor < _caret ? _caret : _anchor; }
  std::string selected() const;
  void select_all();
  // extend: keep the anchor, so the selection grows or shrinks.
  void move_to(size_t pos, bool extend);
  size_t word_left(size_t from) const;
  size_t word_right(size_t from) const;

  // Replaces the selection with s; keeps within max_len by dropping what does not fit.
  // Answers whether the text changed.
  bool insert(const std::vector<uint32_t>& s, size_t max_len = 0);
  bool erase_selection();
  bool backspace(bool word = false);
  bool erase_forward(bool word = false);

  // Drops control characters; line breaks become blanks unless keep_newlines.
  static std::vector<uint32_t> clean(const std::string& typed, bool keep_newlines);

 private:
  std::vector<uint32_t> _cps;
  size_t _caret = 0, _anchor = 0;
};

}  // namespace tw::ui
