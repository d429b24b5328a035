#pragma once
// A one-line text field, optionally hiding its text.
#include <cstddef>
#include <string>

#include "ui/widgets/text_field.hpp"

namespace tw::ui {

class LineEdit : public TextField {
 public:
  explicit LineEdit(std::string name = "LineEdit");
  const char* theme_type() const override { return "LineEdit"; }
  // Hidden text: every character drawn as the secret character.
  bool secret() const { return _secret; }
  void set_secret(bool on) { _secret = on; }
  // What is drawn (the text, or as many secret characters).
  std::string display_text() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<const std::string&> text_submitted;
  // Escape in the field: the focus goes.
  Signal<> cancelled;

 protected:
  void on_enter() override { text_submitted.emit(_buf.text()); }
  void on_escape() override;
  size_t index_at(Vec2 local) const override;
  bool can_copy() const override { return !_secret; }

 private:
  float x_of(size_t index) const;
  mutable float _hscroll = 0;
  bool _secret = false;
};

}  // namespace tw::ui
