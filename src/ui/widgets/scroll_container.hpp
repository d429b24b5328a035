#pragma once
// A vertical scroller: one content child as wide as the scroller, scrolled by touch drags, the
// mouse wheel and its grabber; content and hits are clipped to the scroller.
#include <string>

#include "ui/widgets/container.hpp"

namespace tw::ui {

class ScrollContainer : public Container {
 public:
  static constexpr float kDragThreshold = 8.0f;
  static constexpr float kWheelStep = 48.0f;
  static constexpr float kBarWidth = 6.0f;

  explicit ScrollContainer(std::string name = "Scroll");
  const char* theme_type() const override { return "ScrollContainer"; }

  float scroll() const { return _scroll; }
  void set_scroll(float y);
  float max_scroll() const;
  Control* content() const;
  // Scrolls so that a descendant is in view.
  void ensure_control_visible(Control* c);
  bool follow_focus() const { return _follow_focus; }
  void set_follow_focus(bool on) { _follow_focus = on; }
  bool dragging() const { return _dragging; }
  bool bar_visible() const { return max_scroll() > 0.5f; }

  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  void draw_after(Canvas& canvas);

  // A press somewhere inside (maybe on a child): remembered as a possible drag start.
  void note_press(const InputEvent& ev) override;
  // A captured finger moved: true when it is far enough to scroll instead.
  bool claims_drag(const InputEvent& ev) override;

 protected:
  bool scroll_wheel(const InputEvent& ev) override;
  void descendant_focused(Control* c) override {
    if (_follow_focus) ensure_control_visible(c);
  }
  void arrange() override;
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_capture_lost() override { _dragging = _bar_drag = false; _tracking = false; }

 private:
  Rect2 grabber_rect() const;
  float _scroll = 0.0f;
  bool _follow_focus = false;
  bool _tracking = false, _dragging = false, _bar_drag = false;
  int _finger = 0;
  Vec2 _press_local;
  float _press_scroll = 0.0f;
  void ensure_marker();
  Ref<Node> _end_marker;
  bool _clipping = false;
};

}  // namespace tw::ui
