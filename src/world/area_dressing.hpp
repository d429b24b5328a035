#pragma once
// What an area shows on top of its painted tiles: structure pictures and decor, the house
// with its variant, boards, exits with their detectors and doorway boards, the farm's
// feature pieces (fence ring and gate, flower patches, feature buildings), the storm-damage
// look, the night glows and the butterflies, and which world changes rebuild what.
#include <map>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"
#include "animals/animal_random.hpp"
#include "core/signal.hpp"
#include "engine/math.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class AnimalNode;
class AreaView;
class BoardInteractable;
class FenceGate;
class Sprite;
struct GameServices;

class AreaDressing {
 public:
  static constexpr float LAMP_GLOW = 1.2f;
  static constexpr Vec2 SCAFFOLD_OVERHANG{6.0f, 0.0f};

  AreaDressing(AreaView& area, GameServices& services);
  ~AreaDressing();

  // Structures, decor, boards, exits, the first feature build, glows, wildlife and the
  // change wiring, once.
  void setup();

  // Throws the previous feature build away and builds the features the world has now.
  void rebuild_features();
  // Damaged pictures and repair scaffolds from the world's damage records.
  void storm_look();
  void update_glow_visibility();

  void add_dynamic_glow(Vec2 point, float strength = 1.0f);
  void clear_dynamic_glows();

  // The pets in this area follow the animal list (outdoor areas only).
  void sync_pets();
  const std::map<std::string, Ref<AnimalNode>>& pets() const { return _pets; }
  // Seeds every pet the area makes.
  AnimalRandomPtr pet_rng = std::make_shared<AnimalRandom>();

  // The house variant's picture name for the built features.
  std::string house_picture() const;
  // The package path of a structure picture.
  static std::string picture_path(const std::string& name);
  static bool picture_exists(const std::string& name);

  struct Glow {
    Ref<Sprite> sprite;
    bool dynamic = false;
  };
  struct Repair {
    Ref<Sprite> sprite;
    std::string picture;
  };

  Sprite* house() const;
  Cell house_cell() const { return _house_cell; }
  const std::map<std::string, Repair>& repairs() const { return _repairs; }
  const std::vector<Glow>& glows() const { return _glows; }
  // The nodes of the last feature build.
  const std::vector<Ref<Node>>& feature_nodes() const { return _feature_nodes; }
  FenceGate* gate() const;

 private:
  Sprite* picture(Node* into, const std::string& name, const std::string& node_name);
  void set_picture(Sprite* sprite, const std::string& name);
  void build_structures();
  void build_boards();
  void build_exits();
  void build_feature_buildings();
  void build_house_variant();
  void build_anchors();
  void build_wildlife();
  void add_glow(Vec2 point, float strength, bool dynamic);
  BoardInteractable* board(const std::string& action, const std::string& target, const std::string& label);
  std::string area_label(const std::string& area_id);

  AreaView& _a;
  GameServices& _s;
  Ref<Sprite> _house;
  Cell _house_cell;
  int64_t _house_h = 1;
  std::map<std::string, Repair> _repairs;
  std::vector<Ref<Node>> _feature_nodes;
  Ref<FenceGate> _gate;
  std::vector<Glow> _glows;
  std::map<std::string, Ref<AnimalNode>> _pets;
  ConnectionScope _links;
};

}  // namespace tw
