/*
 * Estimates server time by adding a smoothed offset to the local clock, and derives the world's
 * time, weather and season from it. Server answers feed observe_server_time, and every reading
 * goes through now(). The main loop calls tick, which lets poll run at intervals; poll compares
 * fresh values with the last announced ones and emits a signal for each that changed.
 */
#include "core/clock.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/json.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"

namespace tw {

double Clock::system_unix_time() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

Clock::Clock(const GameData& gd, LocalTime local_time)
    : _gd(gd), _local_time(local_time ? std::move(local_time) : LocalTime(&Clock::system_unix_time)) {}

void Clock::observe_server_time(double server_epoch, double rtt) {
  if (!std::isfinite(server_epoch)) return;
  if (!std::isfinite(rtt) || rtt < 0) rtt = 0;
  // Takes the answer to be half a round trip old: server 1000, rtt 0.4 and local 990 give an
  // offset of 10.2.
  double sample = server_epoch + rtt / 2.0 - _local_time();
  // The first sample, or one more than 5 s away, is taken whole. Smaller differences close by a
  // fifth, so an offset of 10 with a sample of 11 becomes 10.2 and jitter is damped.
  if (!_has_offset || std::fabs(sample - _offset) > 5.0) {
    _offset = sample;
    _has_offset = true;
  } else {
    _offset += 0.2 * (sample - _offset);
  }
}

double Clock::now() const { return _local_time() + _offset; }

bool Clock::has_world() const { return _world && _world->has_world(); }

GameTime Clock::game_time() const {
  double t = now();
  // Without a numeric epoch the world counts as starting right now, so no time has passed in it.
  double epoch = t;
  if (_world) {
    const Json& e = jget(_world->world(), "clock_epoch");
    if (e.is_number()) epoch = to_num(e, t);
  }
  return GameRules::game_time(_gd, epoch, t);
}

std::string Clock::weather() const {
  if (!has_world()) return "sunny";
  return GameRules::weather_at(_gd, _world->ctx(), now());
}

std::string Clock::season() const {
  if (!has_world()) return "spring";
  return GameRules::season_at(_gd, _world->ctx(), now());
}

bool Clock::is_night() const {
  std::string p = game_time().phase;
  return p == "night" || p == "deep_night";
}

void Clock::tick(double run_seconds) {
  double dt = 0.0;
  // The first tick only records the run clock; otherwise all the time before it would count as one
  // frame.
  if (_ticked && std::isfinite(run_seconds)) dt = run_seconds - _last_run;
  if (std::isfinite(run_seconds)) {
    _last_run = run_seconds;
    _ticked = true;
  }
  if (!(dt > 0)) dt = 0;  // a clock that went back (or NaN) adds nothing
  _accumulator += dt;
  if (_accumulator < 0.5) return;
  // Reset rather than reduced by 0.5, so one long frame leads to a single poll and not a burst.
  _accumulator = 0.0;
  if (has_world()) poll();
}

void Clock::poll() {
  GameTime gt = game_time();
  int m = static_cast<int>(gt.minutes);
  if (m != _last_minute) {
    // Here and below, the new value is stored before its signal, so a listener that reads the
    // clock's current values already sees it.
    _last_minute = m;
    minute_changed.emit(gt);
  }
  if (gt.phase != _current_phase) {
    _current_phase = gt.phase;
    phase_changed.emit(_current_phase);
  }
  // A listener above may have cleared the world.
  if (!has_world()) return;
  std::string w = weather();
  if (w != _current_weather) {
    _current_weather = w;
    weather_changed.emit(_current_weather);
  }
  if (!has_world()) return;
  std::string s = season();
  if (s != _current_season) {
    _current_season = s;
    season_changed.emit(_current_season);
  }
}

std::string Clock::format_duration(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // NaN and -inf too
  // Far beyond any timer in the game; keeps the integer conversion defined.
  if (seconds > 1e15) seconds = 1e15;
  // Rounding up keeps a running timer from showing 0s early: 59.2 becomes 60 and prints "1m 00s".
  // The larger units are cut off, so 700 prints "11m".
  long long s = static_cast<long long>(std::ceil(seconds));
  if (s < 0) s = 0;
  char buf[64];
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%llds", s);
  else if (s < 600)
    std::snprintf(buf, sizeof buf, "%lldm %02llds", s / 60, s % 60);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%lldm", s / 60);
  else if (s < 86400)
    std::snprintf(buf, sizeof buf, "%lldh %02lldm", s / 3600, (s % 3600) / 60);
  else
    std::snprintf(buf, sizeof buf, "%lldd %lldh", s / 86400, (s % 86400) / 3600);
  return buf;
}

}  // namespace tw
