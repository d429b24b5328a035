#pragma once
// One plot of the farm: its soil, its crop at the stage the shared crop evaluation gives, a
// badge while it needs water or has died, and the one use that fits its state.
#include <cstdint>
#include <string>

#include "core/json.hpp"
#include "core/task.hpp"
#include "core/defs/common.hpp"
#include "world/interactable.hpp"

namespace tw {

class AreaView;
class FarmPlots;
class Sprite;
struct GameServices;

class PlotNode : public Interactable {
 public:
  static constexpr int SOIL_DEPTH = -6;
  static constexpr float REACH = 22.0f;
  static constexpr float SWAY = 0.04f;
  static constexpr float SWAY_SPEED = 3.0f;
  static constexpr double DRYING_SECONDS = 6 * 3600.0;

  PlotNode(GameServices& services, int64_t index, Cell cell, AreaView* area, bool orchard);

  int64_t index = 0;
  Cell cell;
  bool orchard = false;
  std::string state = "tilled";
  Json crop;  // the last evaluation (empty without a crop)

  void refresh();
  void plant(const std::string& crop_id);

  std::string get_prompt() const override;
  std::string get_icon() const override;
  bool can_interact() const override { return true; }
  bool shows_prompt() const override { return true; }
  void interact(PlayerCharacter& player) override;

  Sprite* soil() const { return _soil; }
  Sprite* crop_sprite() const { return _crop; }
  Sprite* badge() const { return _badge; }
  // Thirsty and past its "wilts_at".
  bool wilting() const;
  AreaView* area() const;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  std::string crop_name(bool plural) const;
  static Task<void> water_task(Ref<PlotNode> self);
  static Task<void> harvest_task(Ref<PlotNode> self, Ref<PlayerCharacter> player);
  static Task<void> clear_task(Ref<PlotNode> self);

  GameServices& _s;
  Ref<AreaView> _area;
  Sprite* _soil = nullptr;
  Sprite* _crop = nullptr;
  Sprite* _badge = nullptr;
  float _sway = 0.0f;
};

}  // namespace tw
