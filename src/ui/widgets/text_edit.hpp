#pragma once
// A multi-line text field that wraps at word boundaries.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ui/widgets/text_field.hpp"

namespace tw::ui {

class TextEdit : public TextField {
 public:
  explicit TextEdit(std::string name = "TextEdit");
  const char* theme_type() const override { return "TextEdit"; }
  struct VisualLine {
    size_t begin, end;  // code point range, without the line break
  };
  // The text broken at word boundaries to the inside width.
  std::vector<VisualLine> visual_lines() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 protected:
  void on_enter() override { insert_text_at_caret("\n"); }
  bool on_vertical(int dir, bool extend) override;
  size_t index_at(Vec2 local) const override;
  bool multiline() const override { return true; }

 private:
  Rect2 inner() const;
  std::pair<size_t, float> line_and_x(size_t index, const std::vector<VisualLine>& lines) const;
  mutable float _vscroll = 0;
};

}  // namespace tw::ui
