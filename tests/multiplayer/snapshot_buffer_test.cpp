// The partner's position buffer: the sender-clock offset, stale snapshots, and rendering a
// delay in the past without sliding through doors.
#include "multiplayer/snapshot_buffer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tw {
namespace {

// A SnapshotBuffer whose local clock is set by hand, with samples rendered 0.25 s in the past. The
// clock lambda captures this, so a copied Buffer would go on reading the original's clock; the
// tests build each one in place.
struct Buffer {
  double clock = 100.0;
  SnapshotBuffer buf{[this] { return clock; }, 0.25};
  // Moves the local clock before pushing, because the buffer derives its offset from the local
  // time at arrival minus the sender's time st. Returns push's verdict: true if the snapshot was
  // kept.
  bool push_at(double local, double st, Point2 p = {}, const char* anim = "walk", const char* room = "farm") {
    clock = local;
    return buf.push(st, p, "down", anim, room);
  }
};

// Each step builds on the offset left by the one before, so the rows can't be reordered. The raw
// offset is local minus sender: the second row measures 100.2 - 10.1 = 90.1, yet the offset rises
// only from 90.0 to 90.002. The third measures 90.2 and again adds 0.002, so the climb is a fixed
// step and not a share of the gap.
TEST(SnapshotBuffer, OffsetFollowsFasterPathsAtOnceAndDriftsUpSlowly) {
  struct Step {
    double local, sender, offset;
    const char* why;
  };
  const std::vector<Step> steps = {
      {100.0, 10.0, 90.0, "first sample taken whole"},
      {100.2, 10.1, 90.002, "slower path: up by 2 ms only"},
      {100.3, 10.1, 90.004, "stale sender time still moves the offset"},
      {100.35, 10.35, 90.0, "faster path followed at once"},
      {101.0, 10.9, 90.002, "0.1 s slower creeps"},
      {103.0, 11.0, 92.0, "more than 1 s away: reset"},
      {103.1, 12.5, 90.6, "a jump down of more than 1 s: reset too"},
  };
  Buffer b;
  for (const Step& s : steps) {
    b.push_at(s.local, s.sender);
    EXPECT_NEAR(b.buf.offset(), s.offset, 1e-9) << s.why;
  }
}

TEST(SnapshotBuffer, StaleSnapshotsAreDroppedAndAtMost32Kept) {
  Buffer b;
  EXPECT_TRUE(b.push_at(100.0, 10.0, {1, 1}));
  EXPECT_FALSE(b.push_at(100.1, 10.0, {2, 2}));  // as old as the newest
  EXPECT_FALSE(b.push_at(100.1, 9.0, {3, 3}));   // older
  ASSERT_EQ(b.buf.snapshots().size(), 1u);
  EXPECT_EQ(b.buf.latest()->pos, (Point2{1, 1}));

  // Together with the first snapshot this makes 41. The oldest nine, x = 1 and then 1 to 8, fall
  // out, which leaves x = 9 at the front and 40 as the latest.
  for (int i = 1; i <= 40; ++i) b.push_at(100.0 + i * 0.1, 10.0 + i * 0.1, {double(i), 0});
  EXPECT_EQ(b.buf.snapshots().size(), SnapshotBuffer::MAX);
  EXPECT_EQ(b.buf.snapshots().front().pos.x, 9.0);
  EXPECT_EQ(b.buf.latest()->pos.x, 40.0);

  b.buf.clear();
  EXPECT_FALSE(b.buf.latest().has_value());
  EXPECT_FALSE(b.buf.sample().has_value());
}

TEST(SnapshotBuffer, NonFiniteInputNeverReachesTheOffset) {
  Buffer b;
  b.push_at(100.0, 10.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(b.push_at(100.1, nan));
  EXPECT_FALSE(b.push_at(100.1, 10.1, {inf, 0}));
  EXPECT_FALSE(b.push_at(100.1, 10.1, {0, nan}));
  EXPECT_DOUBLE_EQ(b.buf.offset(), 90.0);
  EXPECT_EQ(b.buf.snapshots().size(), 1u);
  // A later good snapshot is still accepted, so the refused ones did not become the newest entry
  // that sender times are compared with.
  EXPECT_TRUE(b.push_at(100.2, 10.2));
}

// Both pushes give an offset of 90, so the sender time rendered is the local clock - 90 - 0.25. At
// 100.35 that is 10.1, halfway between 10.0 and 10.2; at 100.30 it is 10.05, a quarter of the way,
// so x = 8 * 0.25 = 2.
TEST(SnapshotBuffer, SampleInterpolatesTheDelayedRenderTime) {
  struct Case {
    const char* name;
    Point2 a, b;
    const char* room_b;
    double render_local;  // local clock when sampling
    Point2 want;
    const char* anim;
    bool moving;
  };
  // Snapshots at local 100.0 and 100.2; the delay is 0.25 s.
  const std::vector<Case> cases = {
      {"halfway: the midpoint with the second's animation", {0, 0}, {10, 4}, "farm", 100.35, {5, 2}, "run", true},
      {"a quarter of the way", {0, 0}, {8, 0}, "farm", 100.30, {2, 0}, "run", true},
      {"barely moving is not moving", {0, 0}, {0.4, 0}, "farm", 100.35, {0.2, 0}, "run", false},
      {"before the first: the first, still", {0, 0}, {10, 0}, "farm", 100.1, {0, 0}, "idle", false},
      {"past the second: held at the second", {0, 0}, {10, 0}, "farm", 101.0, {10, 0}, "run", true},
      {"another room: the second at once", {0, 0}, {10, 0}, "kitchen", 100.35, {10, 0}, "run", false},
      {"a jump of 100 px: the second at once", {0, 0}, {100, 0}, "farm", 100.35, {100, 0}, "run", false},
      {"96 px exactly is still a walk", {0, 0}, {96, 0}, "farm", 100.35, {48, 0}, "run", true},
  };
  for (const Case& c : cases) {
    Buffer b;
    b.clock = 100.0;
    b.buf.push(10.0, c.a, "left", "idle", "farm");
    b.clock = 100.2;
    b.buf.push(10.2, c.b, "right", "run", c.room_b);
    b.clock = c.render_local;
    auto s = b.buf.sample();
    ASSERT_TRUE(s.has_value()) << c.name;
    EXPECT_NEAR(s->pos.x, c.want.x, 1e-9) << c.name;
    EXPECT_NEAR(s->pos.y, c.want.y, 1e-9) << c.name;
    EXPECT_EQ(s->anim, c.anim) << c.name;
    EXPECT_EQ(s->moving, c.moving) << c.name;
    // Rows expecting "run" show the second snapshot's animation, so facing and room must come from
    // it too. The std::string makes this compare text; two const char* would compare addresses.
    if (std::string(c.anim) == "run") {
      EXPECT_EQ(s->facing, "right") << c.name;
      EXPECT_EQ(s->room, c.room_b) << c.name;
    }
  }
}

TEST(SnapshotBuffer, SampleDropsPassedSnapshotsButKeepsTwo) {
  Buffer b;
  for (int i = 0; i < 5; ++i) b.push_at(100.0 + i * 0.2, 10.0 + i * 0.2, {i * 10.0, 0});
  // The clock reads 101.15, which renders sender time 10.9, after the newest at 10.8. Even then
  // two snapshots stay, and the position is held at the newest, x = 40.
  b.clock = 100.8 + 0.25 + 0.1;  // render time past the newest
  auto s = b.buf.sample();
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(b.buf.snapshots().size(), 2u);
  EXPECT_DOUBLE_EQ(s->pos.x, 40.0);

  // One snapshot: it is shown, not moving.
  Buffer one;
  one.push_at(100.0, 10.0, {7, 7});
  one.clock = 105.0;
  auto only = one.buf.sample();
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(only->pos, (Point2{7, 7}));
  EXPECT_FALSE(only->moving);
}

}  // namespace
}  // namespace tw
