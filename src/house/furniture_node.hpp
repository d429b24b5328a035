#pragma once
// One placed piece of a room: its picture by rotation standing on the bottom centre of its
// footprint, a solid body for object-layer pieces, and its use in place (the stove cooks,
// seats and beds take the player, any piece is picked up while decorating). A bed also
// lays its sleepers side by side and draws its quilt over them while slept in.
#include <string>

#include "characters/rest_piece.hpp"
#include "core/defs/furniture.hpp"
#include "core/json.hpp"
#include "world/interactable.hpp"

namespace tw {

class AreaView;
class SpotNode;
class Sprite;
class StaticBody;
struct GameServices;

class FurnitureNode : public Interactable, public RestPiece {
 public:
  static constexpr int TILE = 16;
  static constexpr int QUILT_DEPTH = 3;  // above the sleepers (depth 2)

  explicit FurnitureNode(GameServices& services);

  // Takes a copy of the room-object record; a piece of unknown type draws nothing.
  void setup(const Json& record, AreaView* area);

  Json data = Json::object();              // "id", "type", "x", "y", "rot"
  const FurnitureDefinition* fdef = nullptr;  // null for an unknown type
  Ref<AreaView> area;

  std::string id() const { return jstr(data, "id"); }
  std::string type() const { return jstr(data, "type"); }
  int64_t rot() const;
  // Cells covered for the rotation (1 x 1 without a definition).
  Vec2i footprint() const;
  Rect2i cells() const;

  Sprite* sprite() const { return _sprite; }
  StaticBody* body() const { return _body; }
  Sprite* quilt() const { return _quilt; }
  // The picture shown and whether it is mirrored.
  std::string picture_path() const;
  bool mirrored() const { return rot() >= 2; }

  // The first messy-bed spot of the room, if any.
  SpotNode* messy_bed_spot() const;
  bool local_sleeps_here() const;
  bool partner_sleeps_here() const;
  bool in_use() const;
  // Hides the piece at once and frees it at the end of the frame.
  void retire();

  // RestPiece
  Node2D* rest_node() override { return this; }
  const Json& rest_record() const override { return data; }
  Vec2i rest_footprint() const override { return footprint(); }
  Pose sleep_pose(int side) const override;
  int sleeper_side(bool local) const override;

  // Interactable
  std::string get_prompt() const override;
  std::string get_icon() const override;
  bool can_interact() const override;
  void interact(PlayerCharacter& player) override;

  void process(double dt) override;

 private:
  std::string item_name() const;
  void update_quilt();

  GameServices& _s;
  Sprite* _sprite = nullptr;
  StaticBody* _body = nullptr;
  Sprite* _quilt = nullptr;
};

}  // namespace tw
