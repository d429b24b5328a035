#pragma once
// A piece of furniture the player can sit or sleep on (seats and beds of the rooms). The
// player's character reads the piece's record, its footprint and, for a bed, where each
// sleeper lies.
#include "core/json.hpp"
#include "core/defs/common.hpp"
#include "engine/math.hpp"

namespace tw {

class Node2D;

class RestPiece {
 public:
  struct Pose {
    Vec2 pos;           // in the coordinates of the piece's parent
    float rot = 0.0f;  // radians
  };

  virtual ~RestPiece() = default;
  // The piece in the area; its position is the bottom centre of its footprint.
  virtual Node2D* rest_node() = 0;
  // The room object record: "id", "type", "x", "y", "rot".
  virtual const Json& rest_record() const = 0;
  // Its footprint in cells for its rotation (1 x 1 without a definition).
  virtual Vec2i rest_footprint() const = 0;
  // Where a sleeper on that side (-1, 0 the middle, +1) lies, and how it is turned.
  virtual Pose sleep_pose(int side) const = 0;
  // The side of the local player (local) or of the partner.
  virtual int sleeper_side(bool local) const = 0;
};

}  // namespace tw
