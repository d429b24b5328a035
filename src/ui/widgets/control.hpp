#pragma once
// The retained-mode interface control: a rectangle with anchors, a minimum size, size flags
// for containers, pivot and scale, mouse filter, tooltip, keyboard focus and theme lookup.
// Layout runs on demand: any change marks the outermost control, which lays out its whole
// subtree before its transform is next read (drawing and input both read it).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/signal.hpp"
#include "engine/anim/tween.hpp"
#include "engine/scene/node2d.hpp"
#include "ui/widgets/theme.hpp"

namespace tw {
class Engine;
class DeviceServices;
}  // namespace tw

namespace tw::ui {

class GuiContext;

// The type a theme type falls back to ("OptionButton" -> "Button"); nullptr at the end.
const char* theme_base_type_of(const char* type);

enum class MouseFilter : uint8_t {
  Stop,    // takes pointer events here; nothing behind sees them
  Pass,    // takes them and lets them go on to what lies behind
  Ignore,  // never sees them
};

// Container size flags (bits). Without Fill a child keeps its minimum and is placed at the
// start (or centre, or end) of its cell.
enum SizeFlags : uint8_t {
  SizeShrinkBegin = 0,
  SizeFill = 1,
  SizeExpand = 2,
  SizeExpandFill = 3,
  SizeShrinkCenter = 4,
  SizeShrinkEnd = 8,
};

enum class FocusMode : uint8_t { None, Click, All };
enum class GrowDirection : uint8_t { Begin, End, Both };

enum class LayoutPreset : uint8_t {
  TopLeft, TopRight, BottomLeft, BottomRight,
  CenterLeft, CenterTop, CenterRight, CenterBottom, Center,
  LeftWide, TopWide, RightWide, BottomWide, VCenterWide, HCenterWide,
  FullRect,
};

class Control : public CanvasItem {
 public:
  explicit Control(std::string name = "Control");
  ~Control() override;

  // The theme type this control looks items up under ("Button", "Label", ...).
  virtual const char* theme_type() const { return "Control"; }
  std::string text() const override { return {}; }

  // --- geometry (in the parent's coordinates) ---
  Vec2 position() const { return _pos; }
  // Non-finite values are ignored.
  void set_position(Vec2 p);
  Vec2 size() const { return _size; }
  // Never smaller than the combined minimum size.
  void set_size(Vec2 s);
  Rect2 rect() const { return {_pos, _size}; }
  void set_rect(const Rect2& r) {
    set_position(r.pos);
    set_size(r.size);
  }
  Vec2 scale() const { return _scale; }
  void set_scale(Vec2 s) { _scale = s; }
  Vec2 pivot_offset() const { return _pivot; }
  void set_pivot_offset(Vec2 p) { _pivot = p; }
  float rotation() const { return _rotation; }
  void set_rotation(float r) { _rotation = r; }
  // The rectangle in the coordinates of the control's canvas layer (axis-aligned bounds).
  Rect2 global_rect() const;
  Vec2 global_position() const { return global_rect().pos; }

  Transform2D local_transform() const override;

  // --- anchors (fractions of the parent's rectangle) and offsets from them ---
  float anchor(Side s) const { return _anchor[s]; }
  float offset(Side s) const { return _offset[s]; }
  void set_anchor(Side s, float v);
  void set_offset(Side s, float v);
  void set_anchors_preset(LayoutPreset p);
  // Anchors of the preset and offsets that put the control there at its current size
  // (FullRect and the wide presets fill, less the margin).
  void set_anchors_and_offsets_preset(LayoutPreset p, float margin = 0.0f);
  GrowDirection h_grow() const { return _grow_h; }
  GrowDirection v_grow() const { return _grow_v; }
  void set_h_grow(GrowDirection g) { _grow_h = g; queue_layout(); }
  void set_v_grow(GrowDirection g) { _grow_v = g; queue_layout(); }

  // --- minimum size ---
  Vec2 custom_minimum_size() const { return _custom_min; }
  void set_custom_minimum_size(Vec2 s);
  // What the content needs (text, children, style margins); containers and widgets override.
  virtual Vec2 get_minimum_size() const { return {}; }
  // The larger of the custom and content minimums, per axis.
  Vec2 combined_minimum_size() const;
  // Call when what get_minimum_size answers may have changed.
  void update_minimum_size();

  // --- container hints ---
  uint8_t h_size_flags() const { return _flags_h; }
  uint8_t v_size_flags() const { return _flags_v; }
  void set_h_size_flags(uint8_t f);
  void set_v_size_flags(uint8_t f);
  float stretch_ratio() const { return _stretch; }
  void set_stretch_ratio(float r);

  // --- visibility (also noticed when changed through CanvasItem) ---
  void set_visible(bool v);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }

  // --- pointer, tooltip, focus ---
  MouseFilter mouse_filter() const { return _filter; }
  void set_mouse_filter(MouseFilter f) { _filter = f; }
  const std::string& tooltip() const { return _tooltip; }
  void set_tooltip(std::string t) { _tooltip = std::move(t); }
  // Nearest non-empty tooltip of this control or its control ancestors.
  std::string effective_tooltip() const;
  // Makes the control that shows a tooltip's text. The kit installs it; without one no
  // tooltip shows.
  using TooltipFactory = std::function<std::unique_ptr<Control>(const std::string& text)>;
  static void set_tooltip_factory(TooltipFactory make);
  static const TooltipFactory& tooltip_factory();
  FocusMode focus_mode() const { return _focus_mode; }
  void set_focus_mode(FocusMode m);
  // Before the control is in a tree, the focus comes when it enters one.
  void grab_focus();
  void release_focus();
  bool has_focus() const;
  bool is_hovered() const;
  // Clips drawing and pointer hits of the children to this rectangle.
  bool clip_contents() const { return _clip; }
  void set_clip_contents(bool on) { _clip = on; }
  bool has_point(Vec2 local) const { return Rect2{{0, 0}, _size}.has_point(local); }
  // Window pixels to this control's local coordinates.
  Vec2 screen_to_local(Vec2 screen) const;
  // Whether the window point lands on this control, inside every clipping ancestor.
  bool hit(Vec2 screen) const;

  // --- theme ---
  const std::shared_ptr<Theme>& theme() const { return _theme; }
  void set_theme(std::shared_ptr<Theme> t);
  const std::string& theme_type_variation() const { return _variation; }
  void set_theme_type_variation(std::string v);
  Color theme_color(std::string_view name) const;
  int theme_constant(std::string_view name) const;
  // The item "font_size", else the theme's default size, else 16.
  int theme_font_size(std::string_view name = "font_size") const;
  // The item "font", else the theme's default font, else nullptr (draw with the canvas font).
  FontPtr theme_font(std::string_view name = "font") const;
  StyleBoxPtr theme_stylebox(std::string_view name) const;
  bool has_theme_color(std::string_view name) const;
  bool has_theme_stylebox(std::string_view name) const;
  void add_theme_color_override(const std::string& name, Color c);
  void add_theme_constant_override(const std::string& name, int v);
  void add_theme_font_size_override(const std::string& name, int v);
  void add_theme_font_override(const std::string& name, FontPtr f);
  void add_theme_stylebox_override(const std::string& name, StyleBoxPtr s);
  void remove_theme_overrides();
  // A font for measuring: the theme font, else the built-in one (same metrics as the canvas's).
  const BitmapFont& measure_font() const;

  // --- layout ---
  void queue_layout();
  // Lays out the whole subtree of the outermost control now.
  void layout_now();
  // The control at the top of this one's chain of control parents.
  Control* top_control();
  Control* parent_control() const;
  Vec2 parent_size() const { return _parent_size; }

  // Places a child in r following its size flags (containers use it).
  static void fit_child_in_rect(Control* child, const Rect2& r);
  // visible_only: also without the ones queued to be freed.
  std::vector<Control*> control_children(bool visible_only = false) const;

  // --- signals ---
  Signal<> resized;
  Signal<> minimum_size_changed;
  Signal<> focus_entered;
  Signal<> focus_exited;
  Signal<> mouse_entered;
  Signal<> mouse_exited;
  // Every pointer or key event this control receives, with the pointer in local coordinates.
  Signal<const InputEvent&, Vec2> gui_event;

 protected:
  friend class GuiContext;
  void on_enter_tree() override;
  void on_exit_tree() override;
  void gui_input(const InputEvent& ev) override;

  // Handling of an event that reached this control (pointer inside it, or captured by it, or
  // a key while it has the focus). Set ev.handled to stop it.
  virtual void on_gui_input(const InputEvent& /*ev*/, Vec2 /*local*/) {}
  // Places the children; by default each by its anchors.
  virtual void arrange();
  virtual void on_resized() {}
  virtual void on_focus_changed(bool /*focused*/) {}
  virtual void on_hover_changed(bool /*hovered*/) {}
  // The pointer this control held was taken away (a scroller started dragging) or ended
  // without a release here.
  virtual void on_capture_lost() {}
  // After every layout pass; a control whose minimum depends on its width asks again here.
  virtual void after_layout() {}
  // The space the anchors measure in, given the parent's size (a scaled root divides it).
  virtual Vec2 anchor_space(Vec2 parent) const { return parent; }

  // A control that scrolls what lies inside it overrides these; each is asked on the
  // ancestors of the control an event reached, nearest first.
  // A press landed inside, perhaps where a drag starts.
  virtual void note_press(const InputEvent& /*ev*/) {}
  // A pointer that a descendant holds moved: true takes the pointer over to scroll.
  virtual bool claims_drag(const InputEvent& /*ev*/) { return false; }
  // A wheel turn that nothing nearer used: true when it scrolled.
  virtual bool scroll_wheel(const InputEvent& /*ev*/) { return false; }
  // A descendant took the keyboard focus.
  virtual void descendant_focused(Control* /*c*/) {}

  // Keeps further events of this finger (-1: the mouse) coming here until the release.
  void capture_pointer(int finger);
  void release_pointer(int finger);
  GuiContext* gui() const;
  DeviceServices* device() const;
  Engine* engine() const;

  void set_size_internal(Vec2 s);
  void set_pos_internal(Vec2 p) { _pos = p; }

 private:
  struct Overrides {
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, int, std::less<>> constants;
    std::map<std::string, int, std::less<>> font_sizes;
    std::map<std::string, FontPtr, std::less<>> fonts;
    std::map<std::string, StyleBoxPtr, std::less<>> boxes;
  };
  template <class R, class F>
  R lookup(F&& get) const;
  void apply_anchors(Vec2 parent);
  void recompute_offsets();
  void layout_subtree();
  void ensure_layout();
  bool scan_visibility();
  void invalidate_min();

  Vec2 _pos, _size, _scale{1, 1}, _pivot;
  float _rotation = 0.0f;
  float _anchor[4] = {0, 0, 0, 0};
  float _offset[4] = {0, 0, 0, 0};
  GrowDirection _grow_h = GrowDirection::End, _grow_v = GrowDirection::End;
  Vec2 _custom_min;
  mutable Vec2 _min_cache;
  mutable bool _min_valid = false;
  mutable uint64_t _min_revision = 0;
  uint64_t _layout_revision = 0;
  Vec2 _parent_size;
  uint8_t _flags_h = SizeFill, _flags_v = SizeFill;
  float _stretch = 1.0f;
  MouseFilter _filter = MouseFilter::Stop;
  FocusMode _focus_mode = FocusMode::None;
  bool _focus_pending = false;
  std::string _tooltip;
  bool _clip = false;
  std::shared_ptr<Theme> _theme;
  std::string _variation;
  std::unique_ptr<Overrides> _over;
  // Layout bookkeeping (meaningful on the outermost control).
  bool _dirty = true;
  bool _laying_out = false;
  bool _last_visible = true;
  uint64_t _scan_frame = ~uint64_t(0);
  Vec2 _top_parent_size{-1, -1};
  mutable Node* _cached_parent = nullptr;
  mutable Control* _parent_control = nullptr;
};

// Tween accessors for controls (the engine's own ones speak to Node2D).
namespace control_props {
Prop<Vec2> position();
Prop<Vec2> scale();
Prop<Vec2> size();
}  // namespace control_props

}  // namespace tw::ui
