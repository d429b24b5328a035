#pragma once
// A character's figure: eight sprite-sheet layers dressed and tinted from an appearance
// record and animated together in four facings. The player, the partner's avatar and the
// creator's preview each own one.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class Sprite;
struct GameServices;

class LayeredCharacter : public Node2D {
 public:
  // Drawing order, back to front, with the appearance key naming each layer's part and the
  // key naming its tint ("" for layers drawn as they are).
  static constexpr std::array<const char*, 8> LAYER_ORDER = {"body",  "eyes", "shoes", "pants",
                                                             "shirt", "hair", "hat",   "accessory"};
  static constexpr std::array<const char*, 8> APP_KEYS = {"skin",  "eyes", "shoes", "pants",
                                                          "shirt", "hair", "hat",   "accessory"};
  static constexpr std::array<const char*, 8> TINT_KEYS = {"", "", "shoes_color", "pants_color", "shirt_color",
                                                           "hair_color", "", ""};
  // Sheet rows, top to bottom.
  static constexpr std::array<const char*, 4> DIRS = {"down", "up", "left", "right"};
  static constexpr int COLUMNS = 12;
  static constexpr int ROWS = 4;

  struct Anim {
    std::vector<int> columns;
    double fps = 1.0;
  };
  // Every animation loops.
  static inline const std::map<std::string, Anim> ANIMS = {
      {"idle", {{0, 1}, 2.0}}, {"walk", {{2, 3, 4, 5}, 8.0}}, {"tool", {{6, 7}, 6.0}},
      {"sit", {{8}, 1.0}},     {"sleep", {{9}, 1.0}},         {"wave", {{10, 11}, 4.0}},
  };

  explicit LayeredCharacter(GameServices& services, std::string name = "LayeredCharacter");

  // Dresses the look; keys the record lacks come from the appearance data's defaults, and a
  // part that is null or "" hides its layer.
  void set_appearance(const Json& record);
  // Switches animation and facing. An unknown or empty facing keeps the current one; the
  // same or an unknown animation keeps running where it is.
  void play(const std::string& anim, const std::string& facing = "");

  const Json& appearance() const { return _appearance; }
  const std::string& anim() const { return _anim; }
  const std::string& facing() const { return _facing; }
  // Position in the current animation's columns.
  int column_index() const { return _index; }
  // The sheet frame every layer shows: row * COLUMNS + column.
  int frame() const;
  // The layer's sprite by layer name ("hair"), nullptr for an unknown name.
  Sprite* layer(const std::string& layer_name) const;

 protected:
  void process(double dt) override;

 private:
  const Anim& current() const;
  void apply_frame();

  GameServices& _services;
  std::array<Sprite*, LAYER_ORDER.size()> _layers{};
  Json _appearance = Json::object();
  std::string _anim = "idle";
  std::string _facing = "down";
  int _index = 0;
  double _timer = 0.0;
};

}  // namespace tw
