#pragma once
// The base of every in-game panel: a modal card over a dimmed world with a header (icon,
// title, the panel's own controls, a close button) and a body that the panel fills from the
// world mirror. Whatever the panel watches queues one rebuild of the body at the end of the
// frame, however many signals fire. During a timed task the panel hides (it stays open, so
// the world keeps ignoring movement and taps) while the player's character does the work.
//
// A panel is built once when the HUD adds it and never reused. Code that awaits a server
// answer before calling end_task holds a Ref to the panel across the wait: the panel may be
// gone by then.
#include <string>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/scene/node.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/widgets.hpp"

namespace tw {

class GameUI;

class GamePanel : public ui::Control {
 public:
  static constexpr Vec2 DEFAULT_MAX_SIZE{560, 300};
  // The card keeps this much of the root free around it (both sides together).
  static constexpr Vec2 MARGIN{24, 20};
  static constexpr float DIM_ALPHA = 0.45f;
  static constexpr double OPEN_SECONDS = 0.12;
  static constexpr float OPEN_SCALE = 0.96f;
  static constexpr float BODY_MIN_HEIGHT = 60.0f;

  explicit GamePanel(std::string name = "GamePanel");
  ~GamePanel() override;

  // The arguments it was opened with, and the HUD that opened it (none in tests of a panel).
  Json args = Json::object();
  Ref<GameUI> ui;

  ui::PanelContainer* card = nullptr;
  ui::HBoxContainer* header = nullptr;
  ui::VBoxContainer* body = nullptr;

  std::string title_text;
  std::string title_icon;
  Vec2 max_size = DEFAULT_MAX_SIZE;
  bool scrollable = true;

  // Once, when the panel closes.
  Signal<> closed;

  // Any emission of the signal queues a refresh; the connection ends with the panel.
  template <class... A>
  void watch(Signal<A...>& signal) {
    signal.connect(_watches, [this](const A&...) { queue_refresh(); });
  }
  // One refresh at the end of the frame, however often it is asked for.
  void queue_refresh();
  // Empties the body and builds it again; the header stays.
  void refresh();
  bool refresh_queued() const { return _refresh_queued; }

  // Hides the panel while the player's character works for `seconds` with the effect.
  void begin_task(const std::string& fx, double seconds);
  // After the answer came: shows the panel again and refreshes (reopen), else closes it.
  // Nothing once the panel has left or is leaving.
  void end_task(bool reopen = false);
  bool in_task() const { return _in_task; }

  // Plays "ui_close", emits closed and removes the panel at the end of the frame.
  void close();
  bool closing() const { return _closing; }

  // A body row: the icon at 28 px (when valid), the title and a wrapped small subtitle.
  // Panels append their buttons to the row it answers.
  ui::HBoxContainer* row(gfx::Texture icon, const std::string& title, const std::string& subtitle = "");
  // A small heading in ink.
  ui::Label* section(const std::string& text);

  // The card's size for a root of that size.
  Vec2 card_size_for(Vec2 parent) const;

 protected:
  // Title, icon, size, scrolling and watches.
  virtual void setup() {}
  // Fills the body; runs at the start and on every refresh.
  virtual void build() {}
  // Controls between the title and the close button.
  virtual void extra_header(ui::HBoxContainer* /*row*/) {}

  void on_ready() override;
  void arrange() override;
  void unhandled_input(const InputEvent& ev) override;

 private:
  bool on_screen() const { return is_inside_tree() && !_closing && !is_queued_for_deletion(); }

  ui::ColorRect* _dimmer = nullptr;
  bool _refresh_queued = false;
  bool _closing = false;
  bool _in_task = false;
  ConnectionScope _watches;
};

}  // namespace tw
