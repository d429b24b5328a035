/*
 * Edits a vector of code points around a caret and an anchor, with the selection being the
 * half-open span between them. Insertions and both erase directions remove a selection first, and
 * every edit leaves caret and anchor together. UTF-8 appears only at the borders, when text is
 * read in or handed out.
 */
#include "ui/widgets/text_buffer.hpp"

#include <algorithm>

#include "engine/text/bitmap_font.hpp"

namespace tw::ui {

namespace {
bool is_space(uint32_t c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::string TextBuffer::text() const { return utf8_encode(_cps); }

void TextBuffer::set_text(const std::string& s, size_t max_len) {
  _cps = utf8_decode(s);
  if (max_len > 0 && _cps.size() > max_len) _cps.resize(max_len);
  _caret = _anchor = _cps.size();
}

std::string TextBuffer::selected() const {
  if (!has_selection()) return {};
  return utf8_encode(std::vector<uint32_t>(_cps.begin() + long(sel_begin()), _cps.begin() + long(sel_end())));
}

void TextBuffer::select_all() {
  _anchor = 0;
  _caret = _cps.size();
}

// Positions past the end are cut to the length, which keeps the caret valid for the iterator
// arithmetic in the edits.
void TextBuffer::move_to(size_t pos, bool extend) {
  _caret = std::min(pos, _cps.size());
  if (!extend) _anchor = _caret;
}

// Skips blanks first, then the word before them: in "foo bar" followed by two blanks, 9 goes to 7
// and then to 4.
size_t TextBuffer::word_left(size_t from) const {
  size_t i = std::min(from, _cps.size());
  while (i > 0 && is_space(_cps[i - 1])) --i;
  while (i > 0 && !is_space(_cps[i - 1])) --i;
  return i;
}

// The mirror image: it stops after a word, so in "foo bar" 0 goes to 3, and 3 goes to 7.
size_t TextBuffer::word_right(size_t from) const {
  size_t i = std::min(from, _cps.size());
  while (i < _cps.size() && is_space(_cps[i])) ++i;
  while (i < _cps.size() && !is_space(_cps[i])) ++i;
  return i;
}

bool TextBuffer::erase_selection() {
  if (!has_selection()) return false;
  size_t a = sel_begin(), b = sel_end();
  _cps.erase(_cps.begin() + long(a), _cps.begin() + long(b));
  _caret = _anchor = a;
  return true;
}

// The selection goes first so that its room counts: with a limit of 5 and "ell" selected in
// "hello", inserting "abcd" leaves "ho", has room for 3 and gives "habco". Even if nothing fits,
// the erased selection counts as a change.
bool TextBuffer::insert(const std::vector<uint32_t>& s, size_t max_len) {
  bool changed = erase_selection();
  std::vector<uint32_t> add = s;
  if (max_len > 0) {
    size_t room = _cps.size() >= max_len ? 0 : max_len - _cps.size();
    if (add.size() > room) add.resize(room);
  }
  if (add.empty()) return changed;
  _cps.insert(_cps.begin() + long(_caret), add.begin(), add.end());
  _caret += add.size();
  _anchor = _caret;
  return true;
}

bool TextBuffer::backspace(bool word) {
  if (erase_selection()) return true;
  if (_caret == 0) return false;
  size_t from = word ? word_left(_caret) : _caret - 1;
  _cps.erase(_cps.begin() + long(from), _cps.begin() + long(_caret));
  _caret = _anchor = from;
  return true;
}

bool TextBuffer::erase_forward(bool word) {
  if (erase_selection()) return true;
  if (_caret >= _cps.size()) return false;
  size_t to = word ? word_right(_caret) : _caret + 1;
  _cps.erase(_cps.begin() + long(_caret), _cps.begin() + long(to));
  _anchor = _caret;
  return true;
}

std::vector<uint32_t> TextBuffer::clean(const std::string& typed, bool keep_newlines) {
  std::vector<uint32_t> out;
  for (uint32_t c : utf8_decode(typed)) {
    // Dropping the carriage return makes a CR LF pair count as one line break.
    if (c == '\r') continue;
    if (c == '\n' || c == '\t') {
      if (keep_newlines && c == '\n')
        out.push_back('\n');
      else
        out.push_back(' ');
      continue;
    }
    // The control codes below blank, DEL and the block from 0x80 to 0x9F.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace tw::ui
