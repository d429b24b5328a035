// Session start, fresh world state, pings and profile details. The world catches up here
// without raising its version (in place: handle undoes a call that throws).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "server/action_groups.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"
#include "server/world_functions.hpp"

namespace tw {
namespace {

// Area keys are short; anything longer is cut before it is stored.
constexpr size_t kMaxRoomChars = 32;

// Builds the profile from scratch, so both keys are present in the reply and a missing or
// non-string value comes out as null.
Json profile_of(LocalServer& s, const std::string& user) {
  const Json& p = jobj(jobj(s.table("users"), user), "profile");
  Json r = Json::object();
  r["birth_date"] = jget(p, "birth_date").is_string() ? jget(p, "birth_date") : Json();
  r["gender"] = jget(p, "gender").is_string() ? jget(p, "gender") : Json();
  return r;
}

// An empty character record is sent as null.
Json character_or_null(LocalServer& s, const std::string& user) {
  const Json& c = character_record(s, user);
  return c.empty() ? Json() : c;
}

// The pointer leads into the world's own member array, so writing through it changes the stored
// world. It is null for a user who is not a member.
Json* member_in(Json& world, const std::string& user) {
  for (Json& m : rec::arr(world, "members"))
    if (rec::member::user_id(m) == user) return &m;
  return nullptr;
}

// A user without a stored world still gets a successful reply, with a null state and an empty away
// list. Otherwise the world is caught up first, so the away summary and the state both describe
// the present.
Json session_start(LocalServer& s, const std::string& user, const Json&) {
  Json r = Json::object();
  r["ok"] = true;
  r["session_id"] = LocalServer::rid("sess_");
  r["character"] = character_or_null(s, user);
  r["state"] = nullptr;
  r["away"] = Json::array();
  Json* stored = s.stored_world_of(user);
  if (stored) {
    Json& world = *stored;
    // Stays null when the user is not among the members, which skips the away summary below.
    Json since;
    if (Json* m = member_in(world, user)) {
      // Copied before the next line overwrites it; read later, the absence would come out as zero.
      since = jget(*m, "last_seen_at");
      (*m)["last_seen_at"] = s.now();
    }
    s.process_world(world);
    s.refresh_spots(world);
    s.ensure_progress_rows(world);
    s.ensure_quests(world);
    s.refresh_goals(world);
    Json away = Json::array();
    const auto& hook = s.actions().hooks.away_summary;
    if (hook && since.is_number()) {
      Json items = hook(s, world, user, since.get<double>());
      // A hook result that is not an array is dropped, so the reply's away field keeps its array
      // type.
      if (items.is_array()) away = std::move(items);
    }
    r["state"] = s.world_state(world);
    r["away"] = std::move(away);
  }
  r["server_time"] = s.now();
  r["profile"] = profile_of(s, user);
  return r;
}

// Unlike session_start, this leaves last_seen_at alone, so fetching the state does not shorten the
// absence measured at the next session start.
Json get_world_state(LocalServer& s, const std::string& user, const Json&) {
  Json r = Json::object();
  r["ok"] = true;
  r["state"] = nullptr;
  if (Json* stored = s.stored_world_of(user)) {
    s.process_world(*stored);
    s.refresh_spots(*stored);
    s.ensure_quests(*stored);
    r["state"] = s.world_state(*stored);
  }
  r["server_time"] = s.now();
  return r;
}

// Succeeds without writing anything when the user has no world or is not a member of it.
Json session_ping(LocalServer& s, const std::string& user, const Json& args) {
  if (Json* stored = s.stored_world_of(user)) {
    if (Json* m = member_in(*stored, user)) {
      (*m)["last_seen_at"] = s.now();
      const Json& room = jget(args, "p_room");
      // A null room keeps the previous last_room. Other types are stored as text, so the number 5
      // becomes "5".
      if (!room.is_null()) (*m)["last_room"] = text::cut(text::as_text(room), kMaxRoomChars);
    }
  }
  Json r = Json::object();
  r["ok"] = true;
  r["server_time"] = s.now();
  return r;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before that month: 31 for April.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388
  // + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, handing the date back through y, m and d.
void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

// A whole number of decimal digits; absurdly long digit strings are refused, not parsed.
bool parse_whole(const std::string& s, int64_t& out) {
  // Nine digits reach at most 999999999, so neither n nor the date arithmetic can overflow. Signs
  // and spaces fail the digit test below.
  if (s.empty() || s.size() > 9) return false;
  int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

// The checks run in the order gender, date, age, and the first failure picks the error code.
// Nothing is stored until all have passed.
Json save_profile_details(LocalServer& s, const std::string& user, const Json& args) {
  const Json& gender = jget(args, "p_gender");
  if (!gender.is_string() || (gender != "male" && gender != "female")) return LocalServer::err("bad_gender", "", s.now());

  const Json& bd = jget(args, "p_birth_date");
  std::string text = bd.is_string() ? bd.get<std::string>() : "";
  std::vector<std::string> parts;
  size_t start = 0;
  // Splitting keeps empty parts: "2000--1" gives three, and parse_whole refuses the empty one. A
  // non-string date arrives here as empty text and fails the count of three.
  while (true) {
    size_t dash = text.find('-', start);
    parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  int64_t y = 0, m = 0, d = 0;
  if (parts.size() != 3 || !parse_whole(parts[0], y) || !parse_whole(parts[1], m) || !parse_whole(parts[2], d))
    return LocalServer::err("bad_birth_date", "", s.now());
  int64_t ry = 0, rm = 0, rd = 0;
  if (y < 1900 || m < 1 || m > 12 || d < 1) return LocalServer::err("bad_birth_date", "", s.now());
  // Converting to days and back exposes days that the month does not have: 2001-02-29 returns as
  // 2001-03-01 and no longer matches.
  civil_from_days(days_from_civil(y, m, d), ry, rm, rd);
  const int64_t today = static_cast<int64_t>(std::floor(s.now() / 86400.0));
  if (ry != y || rm != m || rd != d || days_from_civil(y, m, d) > today)
    return LocalServer::err("bad_birth_date", "", s.now());

  int64_t ty = 0, tm = 0, td = 0;
  civil_from_days(today, ty, tm, td);
  // One year comes off until the birthday is reached: born 2010-06-15, a user is 12 on 2023-06-14
  // and 13 a day later.
  int64_t age = ty - y - ((tm < m || (tm == m && td < d)) ? 1 : 0);
  if (age < s.data().cfg("profile.min_age", 13)) return LocalServer::err("too_young", "", s.now());

  // Pads the stored form, so "2005-3-7" is saved as "2005-03-07". Future dates were refused above.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  Json profile = Json::object();
  profile["birth_date"] = buf;
  profile["gender"] = gender;
  Json& entry = rec::as_object(s.users()[user]);
  entry["profile"] = profile;
  Json r = Json::object();
  r["ok"] = true;
  r["profile"] = std::move(profile);
  return r;
}

}  // namespace

void register_session_functions(ActionTable& t) {
  t.on_function("session_start", session_start);
  t.on_function("get_world_state", get_world_state);
  t.on_function("session_ping", session_ping);
  t.on_function("save_profile_details", save_profile_details);
}

}  // namespace tw
