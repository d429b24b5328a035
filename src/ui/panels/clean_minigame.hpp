#pragma once
// The small touch game that cleans a messy spot: swipe, tap, hold or drag the dishes to the
// sink as the spot's type says. Won, it closes and the spot sends the cleaning; closed early
// it sends nothing.
#include <optional>
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class SpotNode;

class CleanMinigame : public GamePanel {
 public:
  static constexpr float SWIPE_PX = 70.0f;
  static constexpr double HOLD_SECONDS = 1.2;
  static constexpr float SINK_MARGIN = 10.0f;
  static constexpr double CLOSE_AFTER = 0.25;
  static constexpr float MAX_TURN = 0.08f;
  static constexpr int VIBRATE_MS = 30;
  static constexpr uint64_t HOLD_SOUND_EVERY = 20;
  static constexpr Vec2 STAGE_SIZE{320, 150};
  static constexpr float ART_SIZE = 96.0f;
  static constexpr Vec2 ART_AT{112, 20};
  static constexpr Vec2 DISHES_AT{40, 30};
  static constexpr float SINK_SIZE = 72.0f;
  static constexpr Vec2 SINK_AT{220, 40};

  CleanMinigame() : GamePanel("CleanMinigame") {}

  std::string gesture = "swipe";
  int64_t needed = 3;
  double progress = 0.0;
  std::optional<Vec2> _last;
  float _dist = 0.0f;
  bool _holding = false;
  bool _dragging = false;
  bool _done = false;

  ui::Control* stage = nullptr;
  ui::TextureRect* art = nullptr;
  ui::TextureRect* sink = nullptr;
  ui::ProgressBar* bar = nullptr;
  ui::Label* hint = nullptr;

  // The spot being cleaned (none once it is gone).
  SpotNode* spot() const;

  // Touches on the stage, in stage pixels.
  void on_press(Vec2 at);
  void on_release(Vec2 at);
  void on_drag(Vec2 at, Vec2 motion);

  static std::string hint_for(const std::string& gesture);

 protected:
  void setup() override;
  void build() override;
  void process(double dt) override;

 private:
  void _bump(double gain);
  void finish();
  Json def() const;

  Ref<SpotNode> _spot;
};

}  // namespace tw
