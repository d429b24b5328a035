/*
 * Sends every remote procedure through call_rpc, which keeps the busy count and the online flag
 * and feeds the server time to the clock. Game actions add a request id, retries, the patch to the
 * world mirror and messages to the player; two start-up reads have a simpler retry, and the other
 * procedures are tried once. Account deletion, account recovery and the keepalive ping go straight
 * to the backend object and touch none of that state. An answer is a JSON object with "ok" and
 * "error", where the error "network" alone means that the backend was not reached.
 */
#include "networking/net.hpp"
#include "core/strings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/world.hpp"
#include "server/random.hpp"

namespace tw {

const char* const Net::GENERIC_TEXT = "We couldn't do that just yet. Your progress is safe; please try again.";
const char* const Net::RETRY_TOAST = "Looks like the connection is taking a little nap. We'll retry.";
const char* const Net::OFFLINE_FAIL_TOAST =
    "We couldn't save that just yet. Your progress is safe; we'll sync when you're back online.";

namespace {

bool is_network(const Json& answer) { return jstr(answer, "error") == "network"; }

// Stands in for an answer that isn't an object. Its error is not "network", so it counts as online
// and is not retried.
Json not_a_result() { return Json{{"ok", false}, {"error", "server"}}; }

}  // namespace

Net::Net(Scheduler& sched, const Config& config, std::unique_ptr<BackendImpl> impl, const GameData* data)
    : _sched(sched), _config(config), _impl(std::move(impl)), _data(data) {
  if (!_impl) _impl = std::make_unique<BackendImpl>();
}

// The links keep the raw pointers, so the world and the clock must outlive their use. A null
// argument leaves the links already set as they are.
void Net::attach(World* world, Clock* clock) {
  if (world) {
    links.apply_patch = [world](const Json& patch, int64_t version, bool from_broadcast) {
      world->apply_patch(patch, version, from_broadcast);
    };
    links.item_qty = [world](const std::string& item) { return world->qty(item); };
  }
  if (clock) {
    links.observe_server_time = [clock](double server_time, double took) { clock->observe_server_time(server_time, took); };
  }
}

bool Net::is_simulating_offline() const { return _sched.now() < simulate_offline_until; }

// Emits only on a change, so repeated failures give one signal.
void Net::set_online(bool value) {
  if (_online == value) return;
  _online = value;
  connection_changed.emit(value);
}

void Net::toast(const std::string& text, const std::string& kind, const std::string& icon) {
  if (_notifier) _notifier->toast(text, kind, icon);
}

void Net::sound(const std::string& name) {
  if (_notifier) _notifier->play_sound(name);
}

Task<Json> Net::call_rpc(std::string fn, Json args) {
  // Simulated offline never reaches the backend and leaves the busy count alone, but its answer
  // looks like a real network failure, so callers retry in the same way.
  if (is_simulating_offline()) {
    co_await _sched.wait(OFFLINE_WAIT);
    set_online(false);
    Json offline = Json::object();
    offline["ok"] = false;
    offline["error"] = "network";
    co_return offline;
  }
  ++_in_flight;
  busy_changed.emit(true);
  const double started = _sched.now();
  Json answer;
  try {
    answer = co_await _impl->call_fn(std::move(fn), std::move(args));
  } catch (...) {
    // A backend that throws must not leave the busy count raised.
    --_in_flight;
    busy_changed.emit(_in_flight > 0);
    throw;
  }
  --_in_flight;
  // Calls can overlap: with two running, the first to end still emits true and only the second
  // emits false.
  busy_changed.emit(_in_flight > 0);
  if (!answer.is_object()) answer = not_a_result();
  if (is_network(answer)) {
    set_online(false);
  } else {
    // Any answer but a network error proves the connection, even a refusal by the server.
    set_online(true);
    if (jhas(answer, "server_time") && links.observe_server_time) {
      links.observe_server_time(jnum(answer, "server_time"), _sched.now() - started);
    }
  }
  co_return answer;
}

Task<Json> Net::action(std::string name, Json payload, bool quiet) {
  // Made once, outside the loop, so that all attempts carry the same id and a repeat can be told
  // from a new action.
  const std::string request_id = uuid4();
  Json answer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    Json args = Json::object();
    args["p_action"] = name;
    // Copied on each attempt, because args is moved into the call and a retry needs the payload
    // again.
    args["p_payload"] = payload;
    args["p_request_id"] = request_id;
    answer = co_await call_rpc(std::string("game_action"), std::move(args));
    if (!is_network(answer)) break;
    // Waits 0.6, 1.5 and 3.5 seconds between the four attempts, 5.6 in all, and not after the
    // last. RETRY_DELAYS has three entries, so the check also keeps the index in range.
    if (attempt < 3) {
      if (attempt == 0 && !quiet) toast(RETRY_TOAST, "info", "offline");
      co_await _sched.wait(RETRY_DELAYS[attempt]);
    }
  }
  if (jbool(answer, "ok")) {
    const Json& patch = jget(answer, "patch");
    if (patch.is_object() && links.apply_patch) {
      // A missing version is passed as -1, and false marks the patch as an answer to this client's
      // own call. It is applied before action_done is emitted, so listeners see the updated world.
      links.apply_patch(patch, jint(answer, "version", -1), false);
    }
  } else if (!quiet) {
    if (is_network(answer)) {
      toast(OFFLINE_FAIL_TOAST, "error", "");
    } else {
      toast(friendly(answer), "warning", "");
    }
    sound("error");
  }
  // Emitted for success and failure alike, also when quiet has held back the toast and sound.
  action_done.emit(name, answer);
  co_return answer;
}

// Sends no request id, unlike action(), so use it only for calls that may be repeated without
// harm. The pause grows by a second after each failure: 0.5, 1.5, 2.5 and so on.
Task<Json> Net::_with_retry(std::string fn, Json args) {
  Json answer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    answer = co_await call_rpc(fn, args);
    if (!is_network(answer)) co_return answer;
    co_await _sched.wait(0.5 + attempt);
  }
  co_return answer;
}

Json Net::client_info() const {
  return Json{{"platform", _config.platform_id()}, {"version", _config.app_version()}, {"protocol", Config::PROTOCOL}};
}

// Arguments are built before the co_await: g++ 12 miscompiles braced JSON inside it.
Task<Json> Net::session_start() {
  Json args = Json::object();
  args["p_client"] = client_info();
  co_return co_await _with_retry(std::string("session_start"), std::move(args));
}

Task<Json> Net::get_world_state() { co_return co_await _with_retry(std::string("get_world_state"), Json::object()); }

Task<Json> Net::save_character(std::string name, Json appearance) {
  Json args = Json::object();
  args["p_name"] = name;
  args["p_appearance"] = appearance;
  co_return co_await call_rpc(std::string("save_character"), std::move(args));
}

Task<Json> Net::create_world(std::string world_name) {
  Json args = Json::object();
  args["p_name"] = world_name;
  args["p_tz_offset_minutes"] = clamp_tz_offset(local_tz_offset_minutes());
  co_return co_await call_rpc(std::string("create_world"), std::move(args));
}

Task<Json> Net::join_world(std::string code) {
  Json args = Json::object();
  args["p_code"] = code;
  co_return co_await call_rpc(std::string("join_world"), std::move(args));
}
Task<Json> Net::create_invite() { co_return co_await call_rpc(std::string("create_invite"), Json::object()); }
Task<Json> Net::leave_world() { co_return co_await call_rpc(std::string("leave_world"), Json::object()); }
Task<Json> Net::unlink_partner() { co_return co_await call_rpc(std::string("unlink_partner"), Json::object()); }
Task<Json> Net::close_world(std::string confirmation) {
  Json args = Json::object();
  args["p_confirm"] = confirmation;
  co_return co_await call_rpc(std::string("close_world"), std::move(args));
}

// The two empty values differ: an empty room is sent as an explicit null, while an empty session
// id is left out altogether.
Json Net::ping_args(const std::string& session_id, const std::string& room, bool ended) {
  Json args = Json::object();
  args["p_room"] = room.empty() ? Json(nullptr) : Json(room);
  args["p_ended"] = ended;
  if (!session_id.empty()) args["p_session"] = session_id;
  return args;
}

Task<Json> Net::session_ping(std::string session_id, std::string room, bool ended) {
  co_return co_await call_rpc(std::string("session_ping"), ping_args(session_id, room, ended));
}

// Returns at once with nothing to await, so the caller never learns the outcome.
void Net::session_ping_keepalive(const std::string& session_id, const std::string& room, bool ended) {
  _impl->call_fn_keepalive("session_ping", ping_args(session_id, room, ended));
}

Task<Json> Net::save_profile_details(std::string birth_date, std::string gender) {
  Json args = Json::object();
  args["p_birth_date"] = birth_date;
  args["p_gender"] = gender;
  co_return co_await call_rpc(std::string("save_profile_details"), std::move(args));
}

Task<Json> Net::delete_account() { co_return co_await _impl->delete_account(); }

Task<Json> Net::recover_account(std::string email, std::string world_name, std::string birth_date,
                                std::string new_password) {
  co_return co_await _impl->recover_account(std::move(email), std::move(world_name), std::move(birth_date),
                                            std::move(new_password));
}

// The limit is 14 hours either way, so 900 becomes 840.
int Net::clamp_tz_offset(int minutes) { return std::clamp(minutes, -840, 840); }

int Net::local_tz_offset_minutes() {
  // Both conversions use this one instant, so the result includes any daylight saving time in
  // force now.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  // Both broken-down times read as if they were UTC; their difference is the offset.
  auto as_utc = [](std::tm t) -> long long {
    long long y = t.tm_year + 1900, m = t.tm_mon + 1, d = t.tm_mday;
    // Years are counted from March here, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round toward zero.
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    // Days since 1 March: the fraction gives 0 for March, 31 for April and 61 for May.
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and the last number moves day 0 to 1970-01-01. That date gives
    // year 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 = 0.
    long long days = era * 146097 + doe - 719468;
    return days * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
  };
  // Local 14:30 against 12:00 UTC is 9000 seconds, so 150. As whole dates are compared, it also
  // holds when the two fall on different days.
  return static_cast<int>((as_utc(local) - as_utc(utc)) / 60);
}

const std::string& Net::message(const std::string& code) {
  // Built on the first call and kept for the run, so the returned references stay valid. If a code
  // appears twice in the table, emplace keeps the first row.
  static const std::unordered_map<std::string, std::string> index = [] {
    std::unordered_map<std::string, std::string> m;
    for (const auto& [k, v] : MESSAGES()) m.emplace(k, v);
    return m;
  }();
  static const std::string none;
  auto it = index.find(code);
  return it == index.end() ? none : it->second;
}

std::string Net::friendly(const Json& answer) const {
  const std::string code = jstr(answer, "error");
  const Json& detail = jget(answer, "detail");
  // The detailed text needs an item id in "detail" that the game data knows; otherwise the table
  // text for the code is used, and the generic text if there is none.
  if (code == "bag_full" && detail.is_string() && _data) {
    const std::string item = detail.get<std::string>();
    if (const ItemDefinition* def = _data->item(item)) {
      const std::string name = ascii_lower(def->name.empty() ? item : def->name);
      // The quantity tells which limit was hit: holding some already means the cap per kind,
      // holding none means no room for another kind. Without the link it counts as none.
      const int64_t held = links.item_qty ? links.item_qty(item) : 0;
      char buf[512];
      if (held > 0) {
        const long long per_kind = _data->cfg_int("inventory.bag_per_kind", 2);
        std::snprintf(buf, sizeof buf,
                      "No room for more %s: your bag holds %lld of each kind. Sell, use or store some first.",
                      name.c_str(), per_kind);
      } else {
        const long long kinds = _data->cfg_int("inventory.bag_kinds", 20);
        std::snprintf(buf, sizeof buf,
                      "Your bag is full (%lld kinds of things). Sell, use or store something to make room for %s.",
                      kinds, name.c_str());
      }
      return buf;
    }
  }
  const std::string& text = message(code);
  if (!text.empty()) return text;
  return GENERIC_TEXT;
}

std::string Net::uuid4() {
  uint8_t b[16];
  crypto_bytes(b, sizeof b);
  // Sets the version digit to 4 and the top two bits of byte 8 to 10, as a random UUID requires:
  // 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters with the
    // dashes.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace tw
