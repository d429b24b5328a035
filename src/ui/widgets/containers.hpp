#pragma once
// Containers: they size and place their children from the children's minimum sizes and size
// flags. Boxes, grid, flow, centre, margins, panel container, panel, vertical scroller, and
// the scaled interface root.
#include "ui/widgets/control.hpp"

namespace tw::ui {

class Container : public Control {
 public:
  explicit Container(std::string name = "Container") : Control(std::move(name)) { set_mouse_filter(MouseFilter::Pass); }
  const char* theme_type() const override { return "Container"; }
};

enum class BoxAlign : uint8_t { Begin, Center, End };

class BoxContainer : public Container {
 public:
  explicit BoxContainer(bool vertical, std::string name = "BoxContainer")
      : Container(std::move(name)), _vertical(vertical) {}
  const char* theme_type() const override { return _vertical ? "VBoxContainer" : "HBoxContainer"; }
  bool vertical() const { return _vertical; }
  // Space between children: the constant "separation" (an override when set here).
  int separation() const;
  void set_separation(int px) { add_theme_constant_override("separation", px); }
  BoxAlign alignment() const { return _align; }
  void set_alignment(BoxAlign a) {
    _align = a;
    queue_layout();
  }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;

 private:
  bool _vertical;
  BoxAlign _align = BoxAlign::Begin;
};

class HBoxContainer : public BoxContainer {
 public:
  explicit HBoxContainer(std::string name = "HBox") : BoxContainer(false, std::move(name)) {}
};
class VBoxContainer : public BoxContainer {
 public:
  explicit VBoxContainer(std::string name = "VBox") : BoxContainer(true, std::move(name)) {}
};

class GridContainer : public Container {
 public:
  explicit GridContainer(int columns = 1, std::string name = "Grid") : Container(std::move(name)) { set_columns(columns); }
  const char* theme_type() const override { return "GridContainer"; }
  int columns() const { return _columns; }
  void set_columns(int c) {
    _columns = c < 1 ? 1 : c;
    update_minimum_size();
  }
  // Constants "h_separation" and "v_separation".
  void set_separation(int h, int v) {
    add_theme_constant_override("h_separation", h);
    add_theme_constant_override("v_separation", v);
  }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;

 private:
  struct Measure {
    std::vector<float> colw, rowh;
    std::vector<bool> colx, rowx;
  };
  Measure measure() const;
  int _columns = 1;
};

// Children left to right, starting a new line when the next one would not fit.
class FlowContainer : public Container {
 public:
  explicit FlowContainer(std::string name = "Flow") : Container(std::move(name)) {}
  const char* theme_type() const override { return "HFlowContainer"; }
  void set_separation(int h, int v) {
    add_theme_constant_override("h_separation", h);
    add_theme_constant_override("v_separation", v);
  }
  // The height the children need at this width.
  float height_for_width(float width) const;
  Vec2 get_minimum_size() const override;
  int line_count() const { return _lines; }

 protected:
  void arrange() override;
  void after_layout() override;

 private:
  mutable float _laid_width = 0;
  int _lines = 0;
};

class CenterContainer : public Container {
 public:
  explicit CenterContainer(std::string name = "Center") : Container(std::move(name)) {}
  const char* theme_type() const override { return "CenterContainer"; }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;
};

// Constants "margin_left", "margin_top", "margin_right", "margin_bottom".
class MarginContainer : public Container {
 public:
  explicit MarginContainer(std::string name = "Margin") : Container(std::move(name)) {}
  const char* theme_type() const override { return "MarginContainer"; }
  void set_margins(int l, int t, int r, int b);
  void set_margin_all(int m) { set_margins(m, m, m, m); }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;
};

// Children fill the inside of the style box "panel".
class PanelContainer : public Container {
 public:
  explicit PanelContainer(std::string name = "PanelContainer") : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::Stop);
  }
  const char* theme_type() const override { return "PanelContainer"; }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  Rect2 content_rect() const;

 protected:
  void arrange() override;
};

// Draws the style box "panel"; children keep their anchors.
class Panel : public Control {
 public:
  explicit Panel(std::string name = "Panel") : Control(std::move(name)) {}
  const char* theme_type() const override { return "Panel"; }
  void draw(Canvas& canvas) override;
};

// A vertical scroller: one content child as wide as the scroller, scrolled by touch drags, the
// mouse wheel and its grabber; content and hits are clipped to the scroller.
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
  void note_press(const InputEvent& ev);
  // A captured finger moved: true when it is far enough to scroll instead.
  bool claims_drag(const InputEvent& ev);

 protected:
  friend class Control;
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

// The interface root: scaled by the player's interface size and sized to the parent (the
// viewport) divided by it, so children lay out in scaled units.
class ScaledRoot : public Control {
 public:
  static constexpr double kMinScale = 0.85;
  static constexpr double kMaxScale = 1.4;
  static double clamp_scale(double s);

  explicit ScaledRoot(std::string name = "UIRoot");
  const char* theme_type() const override { return "Control"; }
  double ui_scale() const { return _ui; }
  void set_ui_scale(double s);

 protected:
  Vec2 anchor_space(Vec2 parent) const override;

 private:
  double _ui = 1.0;
};

}  // namespace tw::ui
