#pragma once
// The decorating mode of the HUD: a half-transparent ghost of the chosen piece (or farm
// building) over a footprint box, green where the shared placement rules and a path check
// allow it and red with the reason where they do not, and the bar that moves, turns, places,
// moves or puts it away. Only the ghost and the bar are local: the world changes through the
// answers of the game actions.
#include <functional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/rules/garden_state.hpp"
#include "engine/math.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

namespace ui {
class Button;
class HBoxContainer;
class Label;
class PanelContainer;
}  // namespace ui

class AreaView;
class GameUI;
class Sprite;
struct FurnitureDefinition;

// The ghost: the half-transparent picture with the footprint box over it, so the colour
// reads even where the picture covers the whole footprint.
class DecorGhost : public Node2D {
 public:
  static constexpr int DEPTH = 50;
  static constexpr float PICTURE_ALPHA = 0.75f;
  DecorGhost();
  Rect2 box;  // local pixels
  bool valid = false;
  Sprite* picture = nullptr;
};

class DecorController : public Node {
 public:
  static constexpr int WALL_ROW = 2;
  // The farm's building bounds, as the server checks them.
  static constexpr int64_t MIN_X = 1, MIN_Y = 0, MAX_RIGHT = 35, MAX_BOTTOM = 21;
  static constexpr float BAR_WIDTH = 420.0f;

  explicit DecorController(GameUI& hud);
  ~DecorController() override;

  bool active = false;
  Ref<AreaView> area;
  std::string mode = "idle";  // "idle", "placing", "moving" or "building"
  std::string building;
  std::string item;
  std::string object_id;
  Cell cell{1, 3};
  int64_t rot = 0;
  bool valid = false;
  // The last check's error code ("" when valid).
  std::string error;

  Ref<DecorGhost> ghost;
  Ref<ui::PanelContainer> bar;
  ui::Label* info = nullptr;
  ui::HBoxContainer* buttons = nullptr;

  void start(AreaView* where, const std::string& place_item = "");
  void stop();
  void begin_place(const std::string& type);
  // A placed piece's record ({"id", "type", "x", "y", "rot"}).
  void select_existing(const Json& record);
  // A "feature_structures" entry of the area.
  void select_building(const Json& entry);
  bool tap(Vec2 world_point);

  // The bar's actions.
  void nudge(int64_t dx, int64_t dy);
  void rotate();
  void confirm();
  void put_away();
  void ask_help();
  void cancel() { set_mode("idle"); }

  // Re-checks the ghost where it stands and redraws it and the bar.
  void update_ghost();
  // The error of a building at `at` ("" when it may stand there).
  std::string building_error(Cell at) const;
  // The error of the current piece at `at` with rotation `r`, the path check included.
  std::string piece_error(Cell at, int64_t r) const;

 private:
  void set_mode(const std::string& m);
  void build_bar();
  void rebuild_buttons();
  void place_bar();
  void set_info(const std::string& text);
  const FurnitureDefinition* piece_def() const;
  const Json* building_entry() const;
  const Json& area_raw() const;
  std::string player_text(const std::string& code) const;
  std::string partner_name() const;
  bool partner_online() const;

  GameUI& _hud;
  bool _busy = false;
};

}  // namespace tw
