#pragma once
// Internal: season and slot weather for one world, with the balance values and season
// records looked up once. The crop catch-up asks it up to 2000 slots per evaluation.
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/rules/rules_context.hpp"

namespace tw::rules_detail {

class SlotWeather {
 public:
  SlotWeather(const GameData& gd, const RulesContext& ctx);

  double slot_seconds() const { return _S; }
  const std::string& season_at(double t) const;
  const std::string& weather_for_slot(int64_t slot) const;
  bool waters(int64_t slot) const;

 private:
  struct Season {
    std::string id;
    const SeasonDefinition* def = nullptr;
    std::vector<bool> waters;  // per weight entry
  };
  const Season& season_for(double t) const;
  // The weight entry the slot's roll falls in; -1 for the "sunny" fallback; -2 when overridden.
  int pick(int64_t slot, const Season** season) const;

  const RulesContext& _ctx;
  double _S = 3600.0;
  bool _cycle_turns = false;
  double _length = 0.0;
  std::vector<Season> _seasons;  // the override alone, or the cycle in order
  bool _override_waters = false;
  bool _sunny_waters = false;
  std::string _sunny = "sunny";
};

}  // namespace tw::rules_detail
