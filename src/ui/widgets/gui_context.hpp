#pragma once
// Per scene tree interface state: keyboard focus, pointer captures, hover, tooltips and the
// overlay layer that popups and tooltips draw on.
#include <string>
#include <unordered_map>

#include "engine/math.hpp"
#include "engine/scene/node.hpp"
#include "ui/widgets/control.hpp"

namespace tw {
class SceneTree;
}  // namespace tw

namespace tw::ui {

class GuiContext {
 public:
  static constexpr int kOverlayLayer = 128;
  static constexpr int kBackstopLayer = -1024;
  static constexpr double kTooltipDelay = 0.5;
  // The viewport size a tree without an engine lays out in.
  static constexpr Vec2 kFallbackViewport{640, 360};

  // The context of a tree (made on first use); nullptr for nullptr.
  static GuiContext* of(SceneTree* tree);

  Control* focus() const { return _focus.get(); }
  void set_focus(Control* c);
  Control* hovered() const { return _hover.get(); }
  void set_hovered(Control* c);
  // The control that took this finger's press; nullptr when none, or when it has gone.
  Control* captor(int finger) const;
  // Whether a control took this finger's press (even one that has gone since).
  bool has_capture(int finger) const;
  void set_captor(int finger, Control* c);
  void release_captor(int finger, Control* c);
  // Hands a captured pointer to another control (a scroller taking a drag).
  void steal_capture(int finger, Control* to);

  // The layer that popups and the tooltip live on (made when first needed).
  Node* overlay();
  // The overlay and the backstop behind everything, made at the first pointer event.
  void ensure_layers();
  Vec2 viewport_size() const;
  double now() const;

  // Tooltip state, for tests and the overlay.
  const std::string& tooltip_text() const { return _tip_text; }
  bool tooltip_shown() const { return _tip_shown; }

  // Called once a frame by the overlay.
  void tick();
  // A pointer event no control stopped (seen by the backstop).
  void unhandled(const InputEvent& ev);
  // A press reached some control (which might be none that takes focus).
  void note_press(Control* hit);

  SceneTree* tree() const { return _tree; }

 private:
  explicit GuiContext(SceneTree* tree) : _tree(tree) {}
  void show_tooltip(const std::string& text, Vec2 at);
  void hide_tooltip();

  SceneTree* _tree;
  Ref<Control> _focus;
  Ref<Control> _hover;
  std::unordered_map<int, Ref<Control>> _captors;
  Ref<Node> _overlay;
  Ref<Node> _backstop;
  Ref<Control> _tip_panel;
  std::string _tip_text;
  bool _tip_shown = false;
  double _hover_since = 0.0;
};

}  // namespace tw::ui
