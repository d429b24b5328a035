/*
 * Keeps a short queue of the partner's positions in rising sender time and answers where to draw
 * the partner now. push() learns the offset between the two clocks and appends; sample() looks
 * `delay` seconds back, drops what is passed and blends the two oldest snapshots left.
 */
#include "multiplayer/snapshot_buffer.hpp"

#include <algorithm>
#include <cmath>

#include "core/run_clock.hpp"

namespace tw {
namespace {

double distance(const Point2& a, const Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

SnapshotBuffer::SnapshotBuffer(std::function<double()> run_clock, double delay_seconds)
    : delay(delay_seconds), _run_clock(std::move(run_clock)) {}

double SnapshotBuffer::now() const { return _run_clock ? _run_clock() : steady_seconds(); }

bool SnapshotBuffer::push(double sender_time, Point2 pos, const std::string& facing, const std::string& anim,
                          const std::string& room) {
  // A non-finite time would poison the offset for good.
  if (!std::isfinite(sender_time) || !std::isfinite(pos.x) || !std::isfinite(pos.y)) return false;
  const double sample = now() - sender_time;
  if (!_has_offset || std::fabs(sample - _offset) > OFFSET_JUMP) {
    // With the local clock at 100 and a sender time of 40 the offset is 60. A later sample of 60.1
    // moves it only to 60.002, while 59.9 is taken whole.
    _offset = sample;
    _has_offset = true;
  } else {
    // A faster path is followed at once; a slower one only creeps in.
    _offset = std::min(sample, _offset + OFFSET_DRIFT);
  }
  if (!_snapshots.empty() && sender_time <= _snapshots.back().st) return false;
  _snapshots.push_back(PositionSnapshot{sender_time, pos, facing, anim, room});
  while (_snapshots.size() > MAX) _snapshots.pop_front();
  return true;
}

void SnapshotBuffer::clear() { _snapshots.clear(); }

std::optional<PositionSnapshot> SnapshotBuffer::latest() const {
  if (_snapshots.empty()) return std::nullopt;
  return _snapshots.back();
}

std::optional<PositionSample> SnapshotBuffer::sample() {
  if (_snapshots.empty()) return std::nullopt;
  const double render = now() - delay;
  while (_snapshots.size() > 2 && local_time(_snapshots[1]) <= render) _snapshots.pop_front();

  const PositionSnapshot& a = _snapshots[0];
  // Nothing to blend yet: the oldest position is held still.
  if (_snapshots.size() == 1 || render <= local_time(a)) return PositionSample{a.pos, a.facing, a.anim, a.room, false};

  const PositionSnapshot& b = _snapshots[1];
  const double apart = distance(a.pos, b.pos);
  // Through a door or a teleport: show the new place, never a slide across the screen.
  if (a.room != b.room || apart > SNAP_DISTANCE) return PositionSample{b.pos, b.facing, b.anim, b.room, false};

  // The floor prevents a division by zero. With snapshots at 10.0 and 10.2 and a render time of
  // 10.15 the share is 0.75; the clamp stops the avatar at the newest position instead of guessing
  // beyond it.
  const double span = std::max(0.001, local_time(b) - local_time(a));
  const double share = std::clamp((render - local_time(a)) / span, 0.0, 1.0);
  Point2 p{a.pos.x + (b.pos.x - a.pos.x) * share, a.pos.y + (b.pos.y - a.pos.y) * share};
  return PositionSample{p, b.facing, b.anim, b.room, apart > 0.5};
}

}  // namespace tw
