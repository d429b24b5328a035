#pragma once
// The mark on the garden tile in front of the player: it offers to till the tile or to plant
// a fruit tree there, and takes focus only when it has something to offer.
#include <string>

#include "core/task.hpp"
#include "core/defs/common.hpp"
#include "world/interactable.hpp"

namespace tw {

class FarmPlots;
struct GameServices;

class GardenCursor : public Interactable {
 public:
  static constexpr float REACH = 24.0f;
  static constexpr int DEPTH = -5;
  static constexpr double FOLLOW_SECONDS = 0.1;

  GardenCursor(GameServices& services, FarmPlots* farm);

  Cell cell{-1, -1};
  // "", "till", "full", "tree" or "both".
  std::string mode;

  // Moves to the tile the player faces (at most every 0.1 s).
  void follow(PlayerCharacter& player, double dt);
  // The mode the cursor would have on that tile.
  std::string mode_for(Cell tile) const;
  void till(PlayerCharacter& player);

  Vec2 stand_point() const override;
  std::string get_prompt() const override;
  std::string get_icon() const override;
  bool can_interact() const override;
  void interact(PlayerCharacter& player) override;
  void set_focused(bool on) override;
  void draw(Canvas& canvas) override;

 private:
  static Task<void> till_task(Ref<GardenCursor> self, Cell at);

  GameServices& _s;
  Ref<FarmPlots> _farm;
  double _wait = 0.0;
};

}  // namespace tw
