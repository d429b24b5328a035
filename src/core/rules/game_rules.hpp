#pragma once
// The stateless rules shared by client and server: hash, time, seasons and weather; crops,
// animals, energy, food, synergy and levels; garden and furniture placement. Every answer is
// a pure function of the arguments, the balance values and the definitions, so both sides
// compute the same world. Placement checks answer an error code, or "" when the thing fits.
#include <cstdint>
#include <string>

#include "core/json.hpp"
#include "core/rules/game_time.hpp"
#include "core/rules/garden_state.hpp"
#include "core/rules/rules_context.hpp"

namespace tw {

class GameData;
struct AreaDefinition;

// A stored crop record judged at a given time: a copy of the record with "water_count",
// "water_required", "last_watered_at", "ready_at", "status" ("growing", "thirsty", "ready",
// "dead"), "stage" (0-3), "progress" (0-1), "wilted", "thirsty_since", "wilts_at",
// "dies_at", "yield" and, while a partial harvest is pending, "left".
using EvaluatedCrop = Json;

struct AnimalStatus {
  std::string kind = "livestock";
  bool needs_water = false;
  bool fed = false;
  bool watered = false;
  bool hungry = false;
  bool thirsty = false;
  bool sick = false;
  bool dead = false;
  int64_t strength = 0;
  bool can_feed = false;
  bool can_water = false;
  bool can_pet = false;
  bool product_ready = false;

  Json to_json() const;
};

struct GameRules {
  // ---- hash, time, seasons, weather ----

  // 64-bit arithmetic throughout; non-negative inputs answer in [0, 2^31).
  static int64_t hash32(int64_t a, int64_t b);
  static std::string season_at(const GameData& gd, const RulesContext& ctx, double t);
  // Balance weather.slot_seconds; a value below 1 falls back to 3600 (it divides time).
  static int64_t slot_seconds(const GameData& gd);
  static std::string weather_for_slot(const GameData& gd, const RulesContext& ctx, int64_t slot);
  static std::string weather_at(const GameData& gd, const RulesContext& ctx, double t);
  static bool weather_waters(const GameData& gd, const std::string& weather_id);
  static int64_t day_number(const RulesContext& ctx, double t);
  static bool fox_visited(const GameData& gd, const RulesContext& ctx, int64_t day);
  static GameTime game_time(const GameData& gd, double clock_epoch, double now);
  static bool shops_open(const GameData& gd, double clock_epoch, double now);

  // ---- crops, animals, energy, food, synergy, levels ----

  // The record itself, unchanged, when its crop id is unknown.
  static EvaluatedCrop crop_eval(const GameData& gd, const Json& crop, const RulesContext& ctx,
                                 double now);
  static int64_t animal_base_happiness(const GameData& gd, const Json& animal, double now);
  static AnimalStatus animal_status(const GameData& gd, const Json& animal, double now);
  static int64_t synergy_now(const GameData& gd, int64_t synergy, double synergy_at, double now);
  static double reward_mult(const GameData& gd, int64_t synergy, int64_t members);
  static int64_t xp_threshold(const GameData& gd, int64_t level);
  static double energy_now(const GameData& gd, double energy, double energy_at, double now);
  static double energy_speed(const GameData& gd, double energy);
  static double energy_drain(const GameData& gd, double seconds, double food = 100.0);
  static double hunger_mult(const GameData& gd, double food);
  static double food_drain(const GameData& gd, double seconds);
  static int64_t tree_cap(const GameData& gd, bool has_orchard);

  // ---- garden and furniture placement ----

  static int64_t cell_id(int64_t x, int64_t y);
  static Cell cell_xy(int64_t id);
  // `fs` is one "feature_structures" entry of an area file.
  static Cell building_origin(const Json& fs, const Json& building_pos);
  static Rect building_rect(const Json& fs, const Json& building_pos);
  // `raw` is the area file's map; "" outside the layout or without a tile.
  static std::string legend_tile(const Json& raw, int64_t x, int64_t y);
  // purpose: "till", "tree", "building", "animal", "spot", "obstacle", "object" or "floor".
  static std::string garden_blocked(const GameData& gd, const Json& raw, const GardenState& g,
                                    const Rect& r, const std::string& purpose,
                                    const std::string& ignore = "");
  static Rect obstacle_rect(const GameData& gd, const Json& obstacle);
  static bool garden_ring_clear(const GameData& gd, const Json& raw, const GardenState& g,
                                const Rect& r);
  static std::string animal_spot_error(const GameData& gd, const Json& raw, const GardenState& g,
                                       Cell cell);
  static bool in_pen(const Json& raw, Cell cell);
  static std::string validate_placement(const GameData& gd, const AreaDefinition& area,
                                        const Json& objects, const std::string& type, int64_t x,
                                        int64_t y, int64_t rot, const std::string& exclude_id = "",
                                        const Json& features = json_empty_object(),
                                        const GardenState& garden = GardenState());
  static bool tile_free(const GameData& gd, const Json& raw, const Json& objects, int64_t x,
                        int64_t y);
  static bool spot_reachable(const GameData& gd, const Json& raw, const Json& objects, int64_t x,
                             int64_t y);
};

}  // namespace tw
