/*
 * Runs tweens and timers by stepping a SceneTree with chosen frame lengths, then checks the values
 * left on nodes and the signals that fired. A tween is a row of steps: each tween_ call adds one,
 * unless parallel mode puts it beside the previous one. A tween created by a node pauses and dies
 * with that node, while one created by the tree is unbound. Tasks that await a tween resume
 * through a Scheduler, which the test ticks itself after each tree step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/tween.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace tw {
namespace {

constexpr double kFrame = 1.0 / 60.0;

void frames(SceneTree& t, int n, double dt = kFrame) {
  for (int i = 0; i < n; ++i) t.step(dt);
}

TEST(Tween, SequenceHandsLeftoverTimeToTheNextStep) {
  // The bubble's pop: grow 0.15 s, hold 2.0 s, fade 0.3 s, then hide.
  SceneTree tree;
  auto* s = tree.root()->make_child<Node2D>("Bubble");
  // The tween is given no start value, so it grows from the scale the node has, here 0.2.
  s->set_scale({0.2f, 0.2f});
  std::vector<double> calls;
  auto tw = s->create_tween();
  tw->tween_property(s, props::scale(), Vec2{1, 1}, 0.15).set_trans(Trans::Back).set_ease(Ease::InOut);
  tw->tween_interval(2.0);
  tw->tween_property(s, props::modulate_a(), 0.0f, 0.3);
  tw->tween_callback([&] { calls.push_back(tree.run_time()); });
  // Large uneven frames still land the callback at 2.45 s exactly.
  tree.step(0.1);
  EXPECT_LT(s->scale().x, 1.0f);
  tree.step(0.1);  // 0.2: growth done, 0.05 into the hold
  EXPECT_FLOAT_EQ(s->scale().x, 1.0f);
  EXPECT_FLOAT_EQ(s->modulate().a, 1.0f);
  tree.step(2.1);  // 2.3: hold done, 0.15 into the fade
  EXPECT_NEAR(s->modulate().a, 0.5f, 1e-4);
  EXPECT_TRUE(calls.empty());
  tree.step(0.15);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NEAR(calls[0], 2.45, 1e-9);
  EXPECT_FLOAT_EQ(s->modulate().a, 0.0f);
  // Holding the shared pointer does not keep a finished tween valid.
  EXPECT_FALSE(tw->is_valid());
}

TEST(Tween, ParallelTweenersShareAStepAndTheStepEndsWithTheLongest) {
  SceneTree tree;
  auto* n = tree.root()->make_child<Node2D>("Text");
  bool done = false;
  auto tw = n->create_tween();
  // From here on new tweeners join the current step; chain() below opens a new step for the
  // callback.
  tw->set_parallel(true);
  tw->tween_property(n, props::position(), Vec2{0, -14}, 1.0);
  // The delay counts towards the step's length: 0.4 + 1.0 makes 1.4 s, so the callback waits for
  // that and not for the 1.0 s rise. At 0.5 s the fade is 0.1 s in, hence alpha 0.9.
  tw->tween_property(n, props::modulate_a(), 0.0f, 1.0).set_delay(0.4);
  tw->chain().tween_callback([&] { done = true; });
  frames(tree, 30);  // 0.5 s
  EXPECT_NEAR(n->position().y, -7.0f, 0.01f);
  EXPECT_NEAR(n->modulate().a, 0.9f, 0.01f);
  frames(tree, 30);  // 1.0 s: the rise is over, the fade is not
  EXPECT_NEAR(n->position().y, -14.0f, 1e-4);
  EXPECT_FALSE(done);
  frames(tree, 24);  // 1.4 s
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(n->modulate().a, 0.0f);
}

TEST(Tween, FromRelativeAndMethodTweeners) {
  SceneTree tree;
  auto* n = tree.root()->make_child<Node2D>("N");
  n->set_position({10, 10});
  float seen = -1;
  auto tw = tree.create_tween();
  // Relative to the start at (10, 10), the target is (10, -10); taken as absolute, y would end at
  // -20.
  tw->tween_property(n, props::position(), Vec2{0, -20}, 0.5).as_relative();
  // parallel() affects just this tweener. The method tween after it is a second step, running from
  // 0.5 s to 1.5 s, so it reads 5 at 1.0 s.
  tw->parallel().tween_property(n, props::rotation(), 1.0f, 0.5).from(0.5f);
  tw->tween_method<float>([&](const float& v) { seen = v; }, 0.0f, 10.0f, 1.0);
  frames(tree, 30);
  EXPECT_NEAR(n->position().y, -10.0f, 1e-4);
  EXPECT_NEAR(n->rotation(), 1.0f, 1e-6);
  frames(tree, 30);
  EXPECT_NEAR(seen, 5.0f, 0.01f);
  frames(tree, 30);
  EXPECT_FLOAT_EQ(seen, 10.0f);
}

TEST(Tween, BoundTweenEndsQuietlyWhenItsNodeIsFreed) {
  SceneTree tree;
  auto* n = tree.root()->make_child<Node2D>("N");
  int finished = 0, called = 0;
  auto tw = n->create_tween();
  tw->tween_property(n, props::position(), Vec2{100, 0}, 1.0);
  tw->tween_callback([&] { ++called; });
  tw->finished.connect([&] { ++finished; });
  frames(tree, 10);
  // The tween still targets n, so it must stop before it writes to the freed node. It ends without
  // its callback or the finished signal, and the tree lets go of it although tw is still held
  // here.
  n->queue_free();
  frames(tree, 100);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(tree.tween_count(), 0u);
}

TEST(Tween, PausesWithItsNodeUnlessToldToRunAlways) {
  SceneTree tree;
  auto* world = tree.root()->make_child<Node2D>("World");
  auto* toast = tree.root()->make_child<Node2D>("Toast");
  toast->set_process_mode(ProcessMode::Always);
  auto a = world->create_tween();
  a->tween_property(world, props::modulate_a(), 0.0f, 0.5);
  auto b = toast->create_tween();
  b->tween_property(toast, props::modulate_a(), 0.0f, 0.5);
  auto c = tree.create_tween();  // unbound: pausable by default
  c->tween_interval(0.5);
  tree.set_paused(true);
  // One second is twice the length of each tween, so whatever was allowed to run has ended. The
  // bound ones follow their node's process mode.
  frames(tree, 60);
  EXPECT_FLOAT_EQ(world->modulate().a, 1.0f);
  EXPECT_FLOAT_EQ(toast->modulate().a, 0.0f);
  EXPECT_TRUE(c->is_valid());
}

TEST(Tween, KillStopsWithoutFinishedAndLoopsRepeat) {
  SceneTree tree;
  int finished = 0, ticks = 0;
  auto k = tree.create_tween();
  k->tween_interval(0.1);
  // Connected before the kill, so a signal sent by kill() would be counted and make the total 2.
  k->finished.connect([&] { ++finished; });
  k->kill();
  auto loops = tree.create_tween();
  // Three runs in all, not three more after the first. They take 0.3 s of the 1 s stepped, and
  // finished fires once after the last run, not after each.
  loops->set_loops(3);
  loops->tween_interval(0.1);
  loops->tween_callback([&] { ++ticks; });
  loops->finished.connect([&] { ++finished; });
  frames(tree, 60);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(finished, 1);
}

TEST(Tween, EasingsHitTheirEndsAndShapes) {
  struct Case {
    Trans t;
    Ease e;
    float at_half;
  };
  // The middle values follow from the curves: Quad In gives 0.5 * 0.5 = 0.25, Out mirrors it to
  // 0.75, and Cubic In gives 0.125. InOut curves are symmetric and pass through 0.5.
  const Case cases[] = {
      {Trans::Linear, Ease::InOut, 0.5f}, {Trans::Quad, Ease::In, 0.25f},   {Trans::Quad, Ease::Out, 0.75f},
      {Trans::Sine, Ease::InOut, 0.5f},   {Trans::Cubic, Ease::In, 0.125f}, {Trans::Back, Ease::InOut, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ease(0.0f, c.t, c.e), 0.0f);
    EXPECT_FLOAT_EQ(ease(1.0f, c.t, c.e), 1.0f);
    EXPECT_NEAR(ease(0.5f, c.t, c.e), c.at_half, 1e-5) << int(c.t) << "/" << int(c.e);
  }
  // Back overshoots: below 0 early on, above 1 near the end.
  EXPECT_LT(ease(0.1f, Trans::Back, Ease::InOut), 0.0f);
  EXPECT_GT(ease(0.9f, Trans::Back, Ease::InOut), 1.0f);
  EXPECT_NEAR(ease(0.5f, Trans::Sine, Ease::In), 1.0f - std::cos(0.25f * kPi), 1e-5);
}

}  // namespace
}  // namespace tw

#include "core/scheduler.hpp"
#include "engine/anim/tween_await.hpp"
#include "engine/scene/timer.hpp"

namespace tw {
namespace {

// The tween is taken by value: the coroutine frame then holds its own shared pointer, which keeps
// the tween alive while the task is suspended. The log and scheduler are borrowed and must outlive
// the task.
Task<void> fade_then(Scheduler* sched, std::shared_ptr<Tween> t, std::vector<std::string>* log) {
  bool ok = co_await tween_finished(t, sched);
  log->push_back(ok ? "finished" : "stopped");
}

TEST(Tween, TasksAwaitTheEndWhetherItFinishesOrIsStopped) {
  SceneTree tree;
  Scheduler sched;
  std::vector<std::string> log;
  auto* n = tree.root()->make_child<Node2D>("Fade");
  auto a = n->create_tween();
  a->tween_property(n, props::modulate_a(), 0.0f, 0.18);
  auto b = n->create_tween();
  b->tween_interval(5.0);
  sched.spawn(fade_then(&sched, a, &log));
  sched.spawn(fade_then(&sched, b, &log));
  // 12 frames are 0.2 s, past the 0.18 s fade but far from the end of the 5 s interval, so one
  // task has resumed and the other still waits.
  for (int i = 0; i < 12; ++i) {
    tree.step(1.0 / 60);
    sched.tick(tree.run_time());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"finished"}));
  n->queue_free();  // the second tween's node goes: its waiter is released
  for (int i = 0; i < 3; ++i) {
    tree.step(1.0 / 60);
    sched.tick(tree.run_time());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"finished", "stopped"}));
  // Both tasks have run to their end; a waiter that was not released would still be counted here.
  EXPECT_EQ(sched.spawned(), 0u);
}

TEST(Timer, RepeatsKeepingTheRhythmOneShotStopsAndPausesWithTheTree) {
  SceneTree tree;
  auto* ping = tree.root()->make_child<Timer>("Ping");
  ping->set_wait_time(0.5);
  int pings = 0;
  ping->timeout.connect([&] { ++pings; });
  ping->start();
  auto made = std::make_unique<Timer>("Once");
  made->set_one_shot(true);
  made->set_wait_time(0.2);
  made->set_autostart(true);  // starts when it enters the tree
  auto* once = tree.root()->add(std::move(made));
  int onces = 0;
  once->timeout.connect([&] { ++onces; });
  // Pings are due at 0.5, 1.0 and 1.5 s and are noticed at 0.6, 1.2 and 1.5 s. The overshoot is
  // carried over: if the timer restarted from zero at 0.6 and 1.2, the third would not come before
  // 1.7 s and the count would be 2.
  for (int i = 0; i < 5; ++i) tree.step(0.3);  // 1.5 s
  EXPECT_EQ(pings, 3);
  EXPECT_EQ(onces, 1);
  EXPECT_TRUE(once->is_stopped());
  tree.set_paused(true);
  tree.step(1.0);
  EXPECT_EQ(pings, 3);
  // Stopped while still paused, so the full second after the pause must add no ping.
  ping->stop();
  tree.set_paused(false);
  tree.step(1.0);
  EXPECT_EQ(pings, 3);
}

}  // namespace
}  // namespace tw
