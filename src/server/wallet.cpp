// Wallet, experience, levels, synergy, building states, the rules context and the world's
// day and week keys.
#include <cmath>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

namespace {

// Compares against the limit minus b, so the test itself cannot overflow.
int64_t sat_add(int64_t a, int64_t b) {
  if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
  if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
  return a + b;
}

// Halves away from zero; huge products saturate instead of overflowing.
int64_t round_amount(double x) {
  if (!std::isfinite(x)) return x > 0 ? INT64_MAX : 0;
  // A product such as 725 * 0.58 lands a hair below its decimal half in binary; snapping to
  // a millionth first gives the decimal answer (421, not 420).
  if (std::fabs(x) < 1e9) x = std::round(x * 1e6) / 1e6;
  double r = std::round(x);
  // The bound sits just under INT64_MAX, because converting a double outside the int64_t range is
  // undefined.
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// C++ division truncates toward zero, which would put times shortly before the epoch on day 0.
// Here -3600 / 86400 gives -1.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
Civil civil_from_days(int64_t z) {
  // Moves day 0 to a March 1, so the leap day falls at the end of the counted year. An era is 400
  // years, or 146097 days. For z = 0 the steps give era 4, doe 135080, yoe 369, doy 306 and mp 10,
  // which is January 1, 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year that began before them, so they need one
  // year added.
  return Civil{y + (m <= 2), m, d};
}

// The inverse of civil_from_days, using the same March-based year. It does not check its input, so
// m and d must form a real date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t local_seconds(double t, int64_t tz_minutes) {
  // Non-finite times count as 0. The clamps on seconds and minutes keep the conversion and the sum
  // below within int64_t.
  double whole = std::isfinite(t) ? std::floor(t) : 0.0;
  if (whole > 9e15) whole = 9e15;
  if (whole < -9e15) whole = -9e15;
  if (tz_minutes > 100000) tz_minutes = 100000;
  if (tz_minutes < -100000) tz_minutes = -100000;
  return static_cast<int64_t>(whole) + tz_minutes * 60;
}

}  // namespace

// ---------------------------------------------------------------- wallet

bool LocalServer::spend(Json& world, const std::string& currency, int64_t amount) {
  // A failure leaves the balance untouched and records its code through fail, so callers need only
  // stop on false. A zero amount succeeds before the currency is looked at.
  if (amount < 0) {
    fail("bad_amount");
    return false;
  }
  if (amount == 0) return true;
  if (currency != "coins" && currency != "cozy_stars") {
    fail("not_available");
    return false;
  }
  int64_t have = jint(world, currency, 0);
  if (have < amount) {
    fail(currency == "coins" ? "not_enough_coins" : "not_enough_stars");
    return false;
  }
  world[currency] = have - amount;
  dirty("wallet");
  return true;
}

bool LocalServer::earn(Json& world, const std::string& currency, int64_t amount) {
  if (amount <= 0) return true;
  // An unknown currency is refused as spend refuses it, never reported as paid.
  if (currency != "coins" && currency != "cozy_stars") {
    fail("not_available");
    return false;
  }
  int64_t cap = currency == "coins" ? kCoinCap : kStarCap;
  int64_t have = jint(world, currency, 0);
  // The cap stops growth but never takes away what is already held: with a cap of 100, 90 plus 30
  // becomes 100, while a balance of 120 stays 120.
  world[currency] = std::min(sat_add(have, amount), std::max(cap, have));
  dirty("wallet");
  return true;
}

int64_t LocalServer::earn_task(Json& world, int64_t amount) {
  if (amount <= 0) return 0;
  // A positive amount pays at least 1, even when the multiplier would round it to 0. The returned
  // pay is the amount before earn applies the coin cap.
  int64_t pay = std::max<int64_t>(1, round_amount(static_cast<double>(amount) * reward_mult(world)));
  earn(world, "coins", pay);
  return pay;
}

void LocalServer::add_xp(Json& world, const std::string& user, int64_t amount) {
  if (amount <= 0) return;
  int64_t add = std::max<int64_t>(1, round_amount(static_cast<double>(amount) * reward_mult(world)));
  int64_t xp = sat_add(rec::world::cozy_xp(world), add);
  world["cozy_xp"] = xp;
  int64_t level = std::max<int64_t>(1, rec::world::level(world));
  int64_t gained = 0;
  // One call raises at most 20 levels. Experience beyond that is already stored, so the next call
  // continues from there.
  while (gained < 20 && level < INT64_MAX && xp >= GameRules::xp_threshold(_data, level + 1)) {
    ++level;
    ++gained;
  }
  if (gained > 0) {
    world["level"] = level;
    // Stars are paid for each level gained, but the feed gets a single entry with the final level.
    earn(world, "cozy_stars", gained * cfg_int("xp.stars_per_level", 1));
    Json payload = Json::object();
    payload["level"] = level;
    feed(world, Json(user), "level_up", payload);
  }
  dirty("wallet");
}

int64_t LocalServer::synergy_now(const Json& world) const {
  return GameRules::synergy_now(_data, rec::world::synergy(world),
                                rec::world::synergy_at(world).value_or(_now), _now);
}

double LocalServer::reward_mult(const Json& world) const {
  int64_t members = static_cast<int64_t>(rec::world::members(world).size());
  // A lone member gets the plain reward; synergy counts only from two members on.
  if (members < 2) return 1.0;
  return GameRules::reward_mult(_data, synergy_now(world), members);
}

int64_t LocalServer::add_synergy(Json& world, const std::string& kind) {
  const Json& stats = rec::world::stats(world);
  std::string today = day_key(world);
  // Counts hold only for the day stored beside them. On a new day the comparison fails and
  // counting starts from an empty object, so no separate reset is needed.
  Json counts = jstr(stats, "syn_day") == today ? jobj(stats, "syn_counts") : Json::object();
  int64_t n = jint(counts, kind, 0);
  int64_t gain = to_int(cfg({"synergy", "gains", kind}), 0);
  int64_t cap = to_int(cfg({"synergy", "daily_caps", kind}), 1);
  if (gain <= 0 || n >= cap) return 0;
  // The current value is worked out before synergy_at changes, so the time since the old reading
  // is included in the new one.
  int64_t current = synergy_now(world);
  // Synergy stops at 100: at 97 a gain of 5 becomes 3. At 100 the gain is 0, yet the attempt still
  // uses up one of the day's counts.
  gain = std::max<int64_t>(0, std::min(gain, 100 - current));
  world["synergy"] = current + gain;
  world["synergy_at"] = _now;
  counts[kind] = n + 1;
  Json& st = rec::obj(world, "stats");  // fetched after the writes above, which may move it
  st["syn_day"] = today;
  st["syn_counts"] = std::move(counts);
  dirty("wallet");
  return gain;
}

// ---------------------------------------------------------------- world operations

const Json& LocalServer::member(const Json& world, const std::string& user) const {
  for (const auto& m : rec::world::members(world))
    if (m.is_object() && rec::member::user_id(m) == user) return m;
  return json_empty_object();
}

Json* LocalServer::member_ptr(Json& world, const std::string& user) {
  // Read through the accessor first, because indexing a non-const object with a missing key would
  // insert it. The returned pointer lasts only until the members array is changed.
  const Json& members = rec::world::members(world);
  if (members.empty()) return nullptr;
  for (auto& m : world["members"])
    if (m.is_object() && rec::member::user_id(m) == user) return &m;
  return nullptr;
}

bool LocalServer::building_built(const Json& world, const std::string& building) const {
  // The feed mill counts as built without a feature flag.
  return building == "feed_mill" || jbool(rec::world::features(world), building, false);
}

bool LocalServer::upkeep_paid(const Json& world, const std::string& building) const {
  // The stored value is the time until which the fee is paid; a missing entry reads as 0 and so as
  // unpaid.
  return jnum(rec::world::upkeep(world), building, 0.0) > _now;
}

bool LocalServer::building_damaged(const Json& world, const std::string& building) const {
  return rec::world::damage(world).contains(building);
}

bool LocalServer::has_feature(const Json& world, const std::string& feature) const {
  if (!jbool(rec::world::features(world), feature, false)) return false;
  // This switch skips the damage test as well as the fee, but not the built flag. A feature
  // without a configured fee cannot lapse, though damage still turns it off.
  if (_ignore_upkeep) return true;
  const Json& fees = cfg({"upkeep", "fees"});
  bool upkeep_holds = !(fees.is_object() && fees.contains(feature)) || upkeep_paid(world, feature);
  return upkeep_holds && !building_damaged(world, feature);
}

RulesContext LocalServer::ctx(const Json& world) const {
  RulesContext c;
  c.seed = rec::world::seed(world);
  c.created = rec::world::created_at(world);
  c.tz = rec::world::tz_offset_minutes(world);
  const Json& stats = rec::world::stats(world);
  c.so = jstr(stats, "season_override");
  c.wo = WeatherOverride::from_json(jget(stats, "weather_override"));
  // The fence counts by its built flag alone, without the upkeep and damage tests of has_feature.
  // Without a fence, one garden_lantern on the farm is enough.
  bool prot = jbool(rec::world::features(world), "fence", false);
  if (!prot) {
    const Json& farm_room = jobj(rec::world::rooms(world), "farm");
    for (const auto& o : rec::room::objects(farm_room))
      if (rec::placed::type(o) == "garden_lantern") {
        prot = true;
        break;
      }
  }
  c.is_protected = prot;
  return c;
}

std::string LocalServer::day_key_at(double t, int64_t tz_offset_minutes) {
  // The offset is applied before dividing, so the key changes at local midnight. Time 0 with an
  // offset of -60 minutes is -3600 seconds, which is day -1.
  Civil c = civil_from_days(floor_div(local_seconds(t, tz_offset_minutes), 86400));
  char buf[32];
  std::snprintf(buf, sizeof buf, "d:%04lld-%02u-%02u", static_cast<long long>(c.y), c.m, c.d);
  return buf;
}

std::string LocalServer::week_key_at(double t, int64_t tz_offset_minutes) {
  int64_t local = local_seconds(t, tz_offset_minutes);
  int64_t days = floor_div(local, 86400);
  // The second remainder keeps the weekday in 0 to 6 for days before the epoch.
  int64_t weekday = ((days + 3) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; Monday is 0
  // A week belongs to the year that holds its Thursday. When January 1 is a Friday, that Thursday
  // is December 31, so the day gets the last week of the previous year.
  int64_t thursday = days - weekday + 3;
  Civil c = civil_from_days(thursday);
  int64_t week = (thursday - days_from_civil(c.y, 1, 1)) / 7 + 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "w:%04lld-%02lld", static_cast<long long>(c.y),
                static_cast<long long>(week));
  return buf;
}

std::string LocalServer::day_key(const Json& world) const {
  return day_key_at(_now, rec::world::tz_offset_minutes(world));
}

std::string LocalServer::week_key(const Json& world) const {
  return week_key_at(_now, rec::world::tz_offset_minutes(world));
}

}  // namespace tw
