#pragma once
// Net: the gateway through which every client part reaches the backend. It owns the run's
// one backend implementation, sends game actions with one request id and bounded retries,
// keeps the online flag, can pretend to be offline, and turns error codes into player texts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "networking/backend_impl.hpp"

namespace tw {

class Clock;
class Config;
class GameData;
class World;

// How the gateway speaks to the player. The interface layer supplies the real one.
class NetNotifier {
 public:
  virtual ~NetNotifier() = default;
  // kind: "info", "success", "warning" or "error"; icon may be empty.
  virtual void toast(const std::string& text, const std::string& kind, const std::string& icon) = 0;
  virtual void play_sound(const std::string& name) = 0;
};

// The other services the gateway feeds; each may be left empty.
struct NetLinks {
  // World mirror: apply_patch(patch, version, from_broadcast).
  std::function<void(const Json&, int64_t, bool)> apply_patch;
  // Clock: observe_server_time(server_time, seconds the call took).
  std::function<void(double, double)> observe_server_time;
  // World mirror: how many of an item the player holds.
  std::function<int64_t(const std::string&)> item_qty;
};

class Net {
 public:
  static constexpr double RETRY_DELAYS[3] = {0.6, 1.5, 3.5};
  static constexpr double OFFLINE_WAIT = 0.2;
  static constexpr double SIMULATED_OFFLINE_SECONDS = 10.0;

  // `sched` gives the run clock and the waits; `config` the client record; `data` item names
  // and bag limits for the player texts (may be null).
  Net(Scheduler& sched, const Config& config, std::unique_ptr<BackendImpl> impl,
      const GameData* data = nullptr);
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  BackendImpl& impl() { return *_impl; }
  void set_notifier(NetNotifier* n) { _notifier = n; }
  NetLinks links;
  // Fills `links` from the program's mirror and clock (either may be null).
  void attach(World* world, Clock* clock);

  bool online() const { return _online; }
  int in_flight() const { return _in_flight; }

  // Run-clock seconds; the gateway acts offline while the run clock is below it.
  double simulate_offline_until = 0.0;
  bool is_simulating_offline() const;
  // What the developer tools do: offline for the next 10 s.
  void simulate_offline() { simulate_offline_until = _sched.now() + SIMULATED_OFFLINE_SECONDS; }

  Signal<bool> connection_changed;
  Signal<const std::string&, const Json&> action_done;
  Signal<bool> busy_changed;

  // ---- backend calls (all suspend the caller) ----
  Task<Json> call_rpc(std::string fn, Json args = Json::object());
  Task<Json> action(std::string name, Json payload = Json::object(), bool quiet = false);

  Task<Json> session_start();
  Task<Json> get_world_state();
  Task<Json> save_character(std::string name, Json appearance);
  Task<Json> create_world(std::string world_name);
  Task<Json> join_world(std::string code);
  Task<Json> create_invite();
  Task<Json> leave_world();
  Task<Json> unlink_partner();
  Task<Json> close_world(std::string confirmation);
  Task<Json> session_ping(std::string session_id, std::string room, bool ended = false);
  void session_ping_keepalive(const std::string& session_id, const std::string& room, bool ended = false);
  Task<Json> save_profile_details(std::string birth_date, std::string gender);
  Task<Json> delete_account();
  Task<Json> recover_account(std::string email, std::string world_name, std::string birth_date,
                             std::string new_password);

  // ---- texts and ids ----
  std::string friendly(const Json& answer) const;
  // The table text of a code; empty when the table has no row for it.
  static const std::string& message(const std::string& code);
  static const std::vector<std::pair<std::string, std::string>>& MESSAGES();
  static const char* const GENERIC_TEXT;
  static const char* const RETRY_TOAST;
  static const char* const OFFLINE_FAIL_TOAST;

  static std::string uuid4();

  // ---- argument builders, exposed for tests ----
  static Json ping_args(const std::string& session_id, const std::string& room, bool ended);
  static int clamp_tz_offset(int minutes);
  // The operating system's offset from UTC in minutes, positive east.
  static int local_tz_offset_minutes();
  Json client_info() const;

 private:
  Task<Json> _with_retry(std::string fn, Json args);
  void set_online(bool value);
  void toast(const std::string& text, const std::string& kind, const std::string& icon);
  void sound(const std::string& name);

  Scheduler& _sched;
  const Config& _config;
  std::unique_ptr<BackendImpl> _impl;
  const GameData* _data;
  NetNotifier* _notifier = nullptr;
  bool _online = true;
  int _in_flight = 0;
};

}  // namespace tw
