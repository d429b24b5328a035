#pragma once
// The first-steps banner: ten steps from walking to buying in town, each waiting for one game
// event that the object or panel reports after the server accepted the action. Progress lives
// in the player's settings, so it survives restarts and is shared by every world on the
// profile. One tutorial comes with each world scene, on screen layer 11 above the HUD.
#include <optional>
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

namespace ui {
class Label;
class PanelContainer;
}  // namespace ui

struct GameServices;

class Tutorial : public CanvasLayer {
 public:
  static constexpr int LAYER = 11;
  static constexpr double TIMEOUT_SECONDS = 8.0;
  static constexpr double DIM_AFTER_SECONDS = 7.0;
  static constexpr double DIM_SECONDS = 1.0;
  static constexpr float DIM_ALPHA = 0.55f;
  static constexpr float MOVED_PX = 40.0f;
  static constexpr float MAX_WIDTH = 420.0f;
  static constexpr float SIDE_MARGIN = 40.0f;
  static constexpr float BOTTOM_OFFSET = 150.0f;
  static constexpr float LABEL_MIN_WIDTH = 330.0f;

  struct Step {
    const char* id;
    const char* text;
    const char* desktop_text;    // empty: the same as text
    const char* partner_suffix;  // empty: none; %s is the partner's name
    const char* event;
  };
  static const std::vector<Step>& STEPS();

  // The live tutorial; set when one starts, so callers check it is alive.
  static inline Ref<Tutorial> instance;
  // Hands the event to the live tutorial; nothing without one.
  static void notify_event(const std::string& event);

  explicit Tutorial(GameServices& services);
  ~Tutorial() override;

  void on_area(const std::string& area_key);
  void handle_event(const std::string& name);
  void finish();

  int step() const { return _step; }
  bool done() const;
  // The text the banner shows for the current step ("" when there is none).
  std::string step_text() const;

  ui::PanelContainer* banner() const;
  ui::Label* label() const;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  void advance();
  void show_step();
  void place_banner();
  double now() const;

  GameServices& _s;
  Ref<ui::PanelContainer> _banner;
  Ref<ui::Label> _label;
  int _step = 0;
  bool _finished = false;
  std::optional<Vec2> _origin;
  double _shown_at = 0.0;
  double _finish_at = -1.0;
  ConnectionScope _links;
};

}  // namespace tw
