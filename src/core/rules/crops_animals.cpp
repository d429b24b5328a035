/*
 * Works out the state of a stored crop, animal or meter at a given time, from its timestamps and
 * the balance values, and leaves the stored record unchanged. Crops are replayed watering by
 * watering, with rain looked up slot by slot. Animals are judged by the time since they were fed,
 * watered and collected. Energy, food, synergy and happiness change at straight-line rates.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/rules/game_rules.hpp"
#include "core/rules/rules_data.hpp"
#include "core/rules/slot_weather.hpp"

namespace tw {

using namespace rules_detail;

namespace {

// A stored time: a number, else none (null, absent or mistyped).
std::optional<double> opt_time(const Json& rec, const char* key) {
  const Json& v = jget(rec, key);
  if (!v.is_number()) return std::nullopt;
  double d = to_num(v, 0.0);
  return d;
}

Json time_or_null(const std::optional<double>& t) { return t ? Json(*t) : Json(); }

// Limits the slots looked at in one evaluation, over all waterings together. With 3600-second
// slots it covers about 83 days; after that the crop is judged as if no more rain fell.
constexpr int kMaxRainLooks = 2000;

}  // namespace

EvaluatedCrop GameRules::crop_eval(const GameData& gd, const Json& crop, const RulesContext& ctx,
                                   double now) {
  const CropDefinition* def = find_crop(gd, jstr(crop, "crop"));
  if (!def) return crop;

  const int64_t req = def->water_required;
  const double growth = std::max<double>(0.0, static_cast<double>(def->growth_seconds));
  // Without a water requirement the crop never waits for water: it ripens over its growth
  // time from planting. Without a growth time each watering carries it for no time at all.
  const bool needs_water = req > 0;
  // Seconds one watering lasts: 7200 seconds of growth with 3 waterings give 2400 each.
  const double d = needs_water ? growth / static_cast<double>(req) : growth;
  const SlotWeather sky(gd, ctx);
  const double S = sky.slot_seconds();
  const double wilt = bal_num(gd, "crops.wilt_after_seconds", 0.0);
  const double die = bal_num(gd, "crops.die_after_seconds", 0.0);

  int64_t wc = jint(crop, "water_count", 0);
  std::optional<double> lw = opt_time(crop, "last_watered_at");
  const double planted = opt_time(crop, "planted_at").value_or(now);
  int64_t wilted = jint(crop, "wilted", 0);
  bool dead = false;
  std::optional<double> thirsty_since;
  int steps = 0;

  if (needs_water) {
    while (wc < req && steps < kMaxRainLooks) {
      const double thirsty = lw ? *lw + d : planted;
      if (thirsty > now) break;
      std::optional<double> rain;
      // The slot in which thirst began may have started earlier, so its rain counts from the
      // thirst: with 3600-second slots and thirst at 5000, slot 1 waters at 5000 and slot 2 at
      // 7200.
      for (int64_t slot = slot_of(thirsty, S);
           static_cast<double>(slot) * S <= now && steps < kMaxRainLooks; ++slot) {
        ++steps;
        if (sky.waters(slot)) {
          rain = std::max(thirsty, static_cast<double>(slot) * S);
          break;
        }
      }
      if (!rain) break;
      // Rain after the limit does not revive the crop; rain exactly at the limit still counts.
      // thirsty_since stays empty here, so the output has no deadlines for such a crop.
      if (die > 0.0 && *rain - thirsty > die) {
        dead = true;
        break;
      }
      if (wilt > 0.0 && *rain - thirsty > wilt) ++wilted;
      lw = rain;
      ++wc;
    }
    if (!dead && wc < req) {
      const double t2 = lw ? *lw + d : planted;
      if (t2 <= now) {
        thirsty_since = t2;
        if (die > 0.0 && now - t2 > die) dead = true;
      }
    }
  }

  // A record that claims its waterings but lost its watering time counts from planting.
  const double base = lw.value_or(planted);
  std::optional<double> ready_at;
  double progress = 0.0;
  if (needs_water) {
    if (wc >= req) ready_at = base + d;
    if (wc > 0) {
      // Waterings before the last count in full, the last one by its elapsed part, at most d. With
      // growth 7200, 3 waterings needed, 2 given and 600 seconds since the second: (2400 + 600) /
      // 7200 = 0.42, which is stage 1.
      progress = growth > 0.0
                     ? std::min(1.0, (static_cast<double>(wc - 1) * d +
                                      std::min(d, std::max(0.0, now - base))) /
                                         growth)
                     : std::min(1.0, static_cast<double>(wc) / static_cast<double>(req));
    }
  } else {
    ready_at = planted + growth;
    progress = growth > 0.0 ? std::clamp((now - planted) / growth, 0.0, 1.0) : 1.0;
  }

  // Stage 3 is kept for ready crops, so full progress alone stops at 2.
  int64_t stage = std::min<int64_t>(2, static_cast<int64_t>(std::floor(progress * 3.0)));
  std::string status;
  if (dead) {
    status = "dead";
  } else if (ready_at && now >= *ready_at) {
    status = "ready";
    stage = 3;
  } else if (needs_water && (!lw || (wc < req && now >= *lw + d))) {
    status = "thirsty";
  } else {
    status = "growing";
  }

  std::optional<double> wilts_at, dies_at;
  if (thirsty_since && wilt > 0.0) wilts_at = *thirsty_since + wilt;
  if (thirsty_since && die > 0.0) dies_at = *thirsty_since + die;
  int64_t yield = std::max<int64_t>(1, def->harvest_quantity - wilted);

  const Json& left_v = crop.is_object() && crop.contains("left_qty") ? crop["left_qty"]
                                                                       : jget(crop, "left");
  Json out = crop.is_object() ? crop : Json::object();
  // A partly harvested crop is ready whatever the replay found, even death, and its yield is what
  // is left.
  if (left_v.is_number()) {
    status = "ready";
    stage = 3;
    yield = to_int(left_v);
    out["left"] = yield;
  } else {
    out.erase("left");
  }

  out["water_count"] = wc;
  out["water_required"] = req;
  out["last_watered_at"] = time_or_null(lw);
  out["ready_at"] = time_or_null(ready_at);
  out["status"] = status;
  out["stage"] = stage;
  out["progress"] = progress;
  out["wilted"] = wilted;
  out["thirsty_since"] = time_or_null(thirsty_since);
  out["wilts_at"] = time_or_null(wilts_at);
  out["dies_at"] = time_or_null(dies_at);
  out["yield"] = yield;
  return out;
}

int64_t GameRules::animal_base_happiness(const GameData& gd, const Json& a, double now) {
  const double at = opt_time(a, "happiness_at").value_or(now);
  const double hours = std::max(0.0, now - at) / 3600.0;
  // Only whole points are lost: at 2 per hour, 1.4 hours cost floor(2.8) = 2, so 70 becomes 68.
  const double decayed =
      jnum(a, "happiness", 70.0) - std::floor(bal_num(gd, "animals.happiness_decay_per_hour", 2.0) * hours);
  // The minimum is applied last, so one set above 100 wins over the cap.
  const double h = std::max(bal_num(gd, "animals.happiness_min", 30.0), std::min(100.0, decayed));
  return static_cast<int64_t>(std::clamp(h, -1e18, 1e18));  // a huge minimum from data stays convertible
}

AnimalStatus GameRules::animal_status(const GameData& gd, const Json& a, double now) {
  const AnimalDefinition* def = find_animal(gd, jstr(a, "species"));
  AnimalStatus s;
  s.kind = def ? def->kind : "livestock";
  s.needs_water = def ? def->needs_water : false;
  const bool is_pet = s.kind == "pet";
  const double F = bal_num(gd, "animals.feed_interval_seconds", 21600.0);
  const double W = bal_num(gd, "animals.water_interval_seconds", 21600.0);

  const double born = opt_time(a, "born_at").value_or(now);
  const auto fed_at = opt_time(a, "fed_at");
  const auto watered_at = opt_time(a, "watered_at");
  const auto collected = opt_time(a, "last_collected_at");
  const auto pet_at = opt_time(a, "last_pet_at");
  const auto next_product = opt_time(a, "next_product_at");

  // Fed and watered count since the last collection, toward the next product; hungry and thirsty
  // go by the clock. An animal can be fed and hungry at once.
  s.fed = fed_at && (!collected || *fed_at > *collected);
  s.watered = !s.needs_water || (watered_at && (!collected || *watered_at > *collected));
  s.hungry = !fed_at || now - *fed_at > F;
  s.thirsty = s.needs_water && (!watered_at || now - *watered_at > W);

  // The worse of the two needs decides: fed 10 hours ago but watered 40 hours ago gives 144000
  // seconds, above the default 129600, so sick. A record with no feeding counts from birth.
  const double since_fed = now - fed_at.value_or(born);
  const double neglect =
      std::max(since_fed, s.needs_water ? now - watered_at.value_or(born) : 0.0);
  s.sick = neglect > bal_num(gd, "animals.sick_after_seconds", 129600.0);
  const double death = bal_num(gd, "animals.death_after_seconds", 0.0);
  // A limit of 0 turns death off. Pets die from hunger alone, while thirst can still make them
  // sick.
  s.dead = death > 0.0 && (is_pet ? since_fed > death : neglect > death);

  // Guards alone get a strength; others keep 0. A sick guard has 1. Otherwise it is the full level
  // up to two feed intervals after a meal, then two less, but at least 1: level 5 drops to 3.
  if (def && def->guard) {
    const int64_t level = jint(a, "level", 1);
    if (s.sick)
      s.strength = 1;
    else if (fed_at && now - *fed_at <= 2.0 * F)
      s.strength = level;
    else
      s.strength = std::max<int64_t>(1, level - 2);
  }

  // Livestock can be fed again right after a collection even when not hungry, since the next
  // product needs it; a pet only when hungry.
  s.can_feed = is_pet ? s.hungry : (!s.fed || s.hungry);
  s.can_water = s.needs_water && (!s.watered || s.thirsty);
  s.can_pet = !pet_at || now - *pet_at >= bal_num(gd, "animals.pet_cooldown_seconds", 1800.0);
  s.product_ready = !is_pet && s.fed && s.watered && !s.sick && next_product && now >= *next_product;
  return s;
}

Json AnimalStatus::to_json() const {
  Json j = Json::object();
  j["kind"] = kind;
  j["needs_water"] = needs_water;
  j["fed"] = fed;
  j["watered"] = watered;
  j["hungry"] = hungry;
  j["thirsty"] = thirsty;
  j["sick"] = sick;
  j["dead"] = dead;
  j["strength"] = strength;
  j["can_feed"] = can_feed;
  j["can_water"] = can_water;
  j["can_pet"] = can_pet;
  j["product_ready"] = product_ready;
  return j;
}

int64_t GameRules::synergy_now(const GameData& gd, int64_t synergy, double synergy_at, double now) {
  // Whole points only: at 12 per day, 3 hours give 1.5 and cost 1.
  const double decay = std::floor(bal_num(gd, "synergy.decay_per_day", 12.0) *
                                  std::max(0.0, now - synergy_at) / 86400.0);
  const double v = std::clamp(static_cast<double>(synergy) - decay, 0.0, 100.0);
  return std::isfinite(v) ? static_cast<int64_t>(v) : 0;
}

double GameRules::reward_mult(const GameData& gd, int64_t synergy, int64_t members) {
  if (members < 2) return 1.0;
  const double lo = bal_num(gd, "synergy.min_multiplier", 0.6);
  // Synergy 0 earns the minimum and 100 the full reward: with 0.6, synergy 50 gives 0.8. The
  // result is rounded to thousandths.
  const double x = lo + (1.0 - lo) * static_cast<double>(synergy) / 100.0;
  return std::floor(x / 0.001 + 0.5) * 0.001;
}

int64_t GameRules::xp_threshold(const GameData& gd, int64_t level) {
  const int64_t B = bal_int(gd, "xp.level_base", 50);
  const int64_t G = bal_int(gd, "xp.level_growth", 25);
  // Levels far beyond play would overflow the products; they saturate instead.
  const int64_t n = std::clamp<int64_t>(level, -3000000000LL, 3000000000LL) - 1;
  // Each level costs level_growth more than the one before: with the defaults, level 4 has n = 3
  // and steps = 3, so 150 + 75 = 225. The clamp above keeps n * (n - 1) near 9.0e18, under the
  // 64-bit limit of about 9.22e18.
  const int64_t steps = n * (n - 1) / 2;
  int64_t base = 0, growth = 0, sum = 0;
  if (__builtin_mul_overflow(n, B, &base) || __builtin_mul_overflow(G, steps, &growth) ||
      __builtin_add_overflow(base, growth, &sum)) {
    // Only the sign of this estimate is used, to pick the end to saturate at.
    const double approx = static_cast<double>(n) * static_cast<double>(B) +
                          static_cast<double>(G) * static_cast<double>(steps);
    return approx < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return sum;
}

double GameRules::energy_now(const GameData& gd, double energy, double energy_at, double now) {
  const double M = bal_num(gd, "energy.max", 100.0);
  // The grace time is taken off first: with the defaults, 7500 seconds away count as 7200, which
  // refill 25 of 100 points.
  const double away = std::max(0.0, now - energy_at - bal_num(gd, "energy.grace_seconds", 300.0));
  const double hours = bal_num(gd, "energy.refill_offline_hours", 8.0);
  // No refill time configured: energy does not refill while away.
  const double rate = hours > 0.0 ? M / (hours * 3600.0) : 0.0;
  return std::max(0.0, std::min(M, energy + away * rate));
}

double GameRules::energy_speed(const GameData& gd, double energy) {
  const double T = bal_num(gd, "energy.tired_below", 50.0);
  const double m = bal_num(gd, "energy.min_speed", 0.6);
  if (energy >= T || T <= 0.0) return 1.0;
  // With the defaults, energy 25 gives 0.6 + 0.4 * 0.5 = 0.8.
  return m + (1.0 - m) * std::clamp(energy / T, 0.0, 1.0);
}

double GameRules::hunger_mult(const GameData& gd, double food) {
  const double T = bal_num(gd, "hunger.hungry_below", 25.0);
  if (food >= T || T <= 0.0) return 1.0;
  const double X = bal_num(gd, "hunger.starving_drain_mult", 2.5);
  // Food 10 with the defaults gives 1 + 1.5 * 0.6 = 1.9; no food gives the full 2.5.
  return 1.0 + (X - 1.0) * std::clamp(1.0 - food / T, 0.0, 1.0);
}

double GameRules::energy_drain(const GameData& gd, double seconds, double food) {
  const double minutes = bal_num(gd, "energy.drain_minutes", 120.0);
  if (!(minutes > 0.0)) return 0.0;  // no drain time configured: energy does not drain
  // An amount of energy, not a new level: with the defaults, 72 seconds at full food cost 1 point
  // of 100, and 2.5 at no food.
  return seconds * bal_num(gd, "energy.max", 100.0) / (minutes * 60.0) * hunger_mult(gd, food);
}

double GameRules::food_drain(const GameData& gd, double seconds) {
  const double minutes = bal_num(gd, "hunger.empty_minutes", 180.0);
  if (!(minutes > 0.0)) return 0.0;  // no empty time configured: food does not drain
  return seconds * bal_num(gd, "hunger.max", 100.0) / (minutes * 60.0);
}

int64_t GameRules::tree_cap(const GameData& gd, bool has_orchard) {
  return has_orchard ? bal_int(gd, "crops.orchard_max_trees", 3) : bal_int(gd, "crops.tree_cap", 3);
}

}  // namespace tw
