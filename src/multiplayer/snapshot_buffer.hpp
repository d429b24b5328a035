#pragma once
// The partner's received positions, rendered a fixed delay in the past and interpolated, so
// the avatar moves smoothly over an irregular network. Sender times are mapped onto the
// local run clock through an offset learnt from every message.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace tw {

struct Point2 {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
};

struct PositionSnapshot {
  double st = 0.0;  // sender time, seconds
  Point2 pos;
  std::string facing;
  std::string anim;
  std::string room;
};

struct PositionSample {
  Point2 pos;
  std::string facing;
  std::string anim;
  std::string room;
  bool moving = false;
};

class SnapshotBuffer {
 public:
  static constexpr size_t MAX = 32;
  static constexpr double SNAP_DISTANCE = 96.0;
  // How far the offset may rise per message, and the jump that is taken whole.
  static constexpr double OFFSET_DRIFT = 0.002;
  static constexpr double OFFSET_JUMP = 1.0;

  // `run_clock`: the local monotonic seconds; a steady clock when empty.
  explicit SnapshotBuffer(std::function<double()> run_clock = nullptr, double delay = 0.25);

  // False when the snapshot was dropped as stale (the offset still learns from it).
  bool push(double sender_time, Point2 pos, const std::string& facing, const std::string& anim,
            const std::string& room);
  void clear();
  std::optional<PositionSnapshot> latest() const;
  // Drops the snapshots that the render time has passed.
  std::optional<PositionSample> sample();

  double delay = 0.25;
  const std::deque<PositionSnapshot>& snapshots() const { return _snapshots; }
  bool has_offset() const { return _has_offset; }
  double offset() const { return _offset; }

 private:
  double now() const;
  double local_time(const PositionSnapshot& s) const { return s.st + _offset; }

  std::function<double()> _run_clock;
  std::deque<PositionSnapshot> _snapshots;
  double _offset = 0.0;
  bool _has_offset = false;
};

}  // namespace tw
