#pragma once
// The server's notion of "now" and the held world's time of day, weather and season. Every
// shared-world rule on the client runs against now(), never the raw device clock, so two
// devices with wrong clocks still see the same world.
#include <cstdint>
#include <functional>
#include <string>

#include "core/rules/game_time.hpp"
#include "core/signal.hpp"

namespace tw {

class GameData;
class World;

class Clock {
 public:
  // Unix seconds of the device clock; tests pass their own.
  using LocalTime = std::function<double()>;
  static double system_unix_time();

  explicit Clock(const GameData& gd, LocalTime local_time = nullptr);

  // The mirror whose world the clock reads (clock epoch, rules context); null for none.
  void set_world(const World* world) { _world = world; }

  // Learns the offset from one server answer; rtt is the call's round trip in seconds.
  void observe_server_time(double server_epoch, double rtt = 0.0);
  double now() const;
  double offset() const { return _offset; }
  bool has_offset() const { return _has_offset; }

  GameTime game_time() const;
  std::string weather() const;
  std::string season() const;
  bool is_night() const;

  // Driven by the main loop once a frame with the monotonic run clock; polls twice a second.
  void tick(double run_seconds);

  const std::string& current_phase() const { return _current_phase; }
  const std::string& current_weather() const { return _current_weather; }
  const std::string& current_season() const { return _current_season; }
  int last_minute() const { return _last_minute; }

  // "45s", "9m 05s", "42m", "3h 07m", "2d 5h": seconds rounded up, never below 0.
  static std::string format_duration(double seconds);

  Signal<const GameTime&> minute_changed;
  Signal<const std::string&> phase_changed;
  Signal<const std::string&> weather_changed;
  Signal<const std::string&> season_changed;

 private:
  bool has_world() const;
  void poll();

  const GameData& _gd;
  const World* _world = nullptr;
  LocalTime _local_time;
  double _offset = 0.0;
  bool _has_offset = false;
  std::string _current_phase, _current_weather, _current_season;
  int _last_minute = -1;
  double _accumulator = 0.0;
  double _last_run = 0.0;
  bool _ticked = false;
};

}  // namespace tw
