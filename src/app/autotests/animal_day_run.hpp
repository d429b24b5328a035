#pragma once
// An animal day on a fresh sandbox: buy a hen and a dog in town, see the hen in the pen and
// the dog follow the player, feed the dog from its care panel opened by a tap, carry the hen
// into the pen, feed, water, pet and collect from its care panel (opened from the trough's
// list), carry it out onto the grass and back, and a night with the fox and the dog;
// screenshots at each milestone.
#include <string>

#include "app/autotest.hpp"
#include "core/defs/common.hpp"

namespace tw {

class AnimalNode;
class AreaView;
class Node2D;
class WorldRoot;

class AnimalDayRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  Task<Json> debug(Json payload);
  AreaView* area() const;
  // Walks onto the cell: clicks while it is on screen, the arrow keys until it is.
  Task<bool> walk_to(Cell cell, double timeout = 30.0);
  // Stands on `stand`, turns by a short press of `face` and presses E.
  Task<bool> use_from(Cell stand, Key face, const std::string& what);
  // Stands beside the board at the cell and uses it.
  Task<bool> use_board(Cell board, const std::string& what);
  // Leaves by holding the key toward the exit until the area changes.
  Task<bool> leave_for(const std::string& to, Cell near_exit, Key toward);
  // The trough's list, then "Care" on the animal: its care panel.
  Task<bool> care_panel(const std::string& id);
  // Presses the care panel's button by name and waits for the panel to go.
  Task<bool> care(const std::string& button, const std::string& what);
  Task<bool> buy(const std::string& offer, const std::string& what);
  // Carries the held animal through the gate and puts it down inside the pen.
  Task<bool> put_in_pen(const std::string& id);
  Task<bool> toggle_gate(bool open);
  // Whether the point of the world shows on the screen clear of the HUD.
  bool on_open_screen(Vec2 world) const;
  // Waits (a little) until the dog does not stand under a point of the world.
  Task<void> clear_of_dog(Vec2 world);
  // A tap on a point of the world, once the dog is not in the way.
  Task<void> tap_world(Vec2 world);
  AnimalNode* pen_animal(const std::string& id) const;
  AnimalNode* dog() const;
  float from_player(const Node2D* n) const;

  WorldRoot* _root = nullptr;
};

}  // namespace tw
