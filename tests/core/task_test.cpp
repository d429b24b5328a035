/*
 * Tests coroutine tasks together with the scheduler that drives them. A task does nothing until it
 * is started, spawned or awaited, and the scheduler's tick supplies both the time and the frame on
 * which waiting tasks resume. Completions bridge callbacks into awaits, and exceptions travel to
 * the awaiter or, from a spawned task, to the error handler. The small coroutines between the
 * tests take pointers to locals of the test, which must outlive them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw {
namespace {

Task<int> leaf(int v) { co_return v; }

Task<int> twice(int v) {
  int a = co_await leaf(v);
  int b = co_await leaf(v + 1);
  co_return a + b;
}

Task<void> store_sum(int v, int* out) { *out = co_await twice(v); }

Task<void> many_children(int n, long* out) {
  for (int i = 0; i < n; ++i) *out += co_await leaf(1);
}

Task<int> after_frame(Scheduler* s, int v) {
  co_await s->next_frame();
  co_return v;
}

// Takes a pointer, so the task stays with the caller and must live until this coroutine has
// finished.
Task<void> await_started(Task<int>* t, int* out) { *out = co_await *t; }

TEST(TaskRuntime, AwaitChainRunsToTheEndWithoutSuspending) {
  Scheduler s;
  int out = 0;
  s.spawn(store_sum(20, &out));
  // leaf(20) + leaf(21) is 41, ready as soon as spawn returns because nothing in the chain waits.
  EXPECT_EQ(out, 41);
  EXPECT_EQ(s.spawned(), 0u);
  EXPECT_EQ(s.pending(), 0u);

  Task<int> t = twice(1);
  EXPECT_FALSE(t.done());  // lazy until started
  t.start();
  ASSERT_TRUE(t.done());
  EXPECT_EQ(t.result(), 3);

  // Children that finish at once must not nest stack frames.
  long total = 0;
  s.spawn(many_children(200000, &total));
  EXPECT_EQ(total, 200000);

  // A task already started elsewhere resumes its later awaiter when it finishes.
  Task<int> slow = after_frame(&s, 7);
  slow.start();
  int got = 0;
  s.spawn(await_started(&slow, &got));
  // slow was started but is still waiting for its frame, so its awaiter is suspended too until the
  // tick.
  EXPECT_EQ(got, 0);
  s.tick(0.0);
  EXPECT_EQ(got, 7);
}

Task<void> wait_steps(Scheduler* s, std::vector<double> steps, std::vector<double>* woke) {
  for (double d : steps) {
    co_await s->wait(d);
    woke->push_back(s->now());
  }
}

TEST(TaskRuntime, WaitFollowsTheRunClockOnly) {
  Scheduler s;
  s.tick(10.0);
  std::vector<double> woke;
  s.spawn(wait_steps(&s, {0.6, 1.5, 3.5}, &woke));
  // Frames at a fixed 0.1 s step; each wait counts from the tick that resumed it.
  for (int i = 1; i <= 100 && woke.size() < 3; ++i) s.tick(10.0 + i * 0.1);
  ASSERT_EQ(woke.size(), 3u);
  EXPECT_NEAR(woke[0], 10.6, 1e-9);
  EXPECT_NEAR(woke[1], 12.1, 1e-9);
  EXPECT_NEAR(woke[2], 15.6, 1e-9);
  EXPECT_EQ(s.spawned(), 0u);

  // A clock that jumps back never wakes a waiter early.
  woke.clear();
  // The clock stands at about 15.6, so this wait is due at about 16.6. Neither the jump back to
  // 1.0 nor 15.9 reaches that.
  s.spawn(wait_steps(&s, {1.0}, &woke));
  s.tick(1.0);
  s.tick(15.9);
  EXPECT_TRUE(woke.empty());
  s.tick(16.6);
  EXPECT_EQ(woke.size(), 1u);
}

Task<void> count_frames(Scheduler* s, int n, int* frames) {
  for (int i = 0; i < n; ++i) {
    co_await s->next_frame();
    ++*frames;
  }
}

TEST(TaskRuntime, NextFrameResumesOncePerTickAndZeroWaitNeverSpins) {
  Scheduler s;
  int frames = 0;
  s.spawn(count_frames(&s, 3, &frames));
  EXPECT_EQ(frames, 0);
  s.tick(0.0);
  EXPECT_EQ(frames, 1);
  s.tick(0.0);
  s.tick(0.0);
  EXPECT_EQ(frames, 3);
  s.tick(0.0);
  EXPECT_EQ(frames, 3);

  std::vector<double> woke;
  // Even a zero wait takes one tick; if it resumed at once, a task looping on zero waits would
  // never hand control back.
  s.spawn(wait_steps(&s, {0.0, 0.0}, &woke));
  s.tick(1.0);
  EXPECT_EQ(woke.size(), 1u);
  s.tick(1.0);
  EXPECT_EQ(woke.size(), 2u);
}

Task<int> throws_after_wait(Scheduler* s) {
  co_await s->wait(1.0);
  throw std::runtime_error("boom");
  co_return 0;
}

Task<void> catches(Scheduler* s, std::string* caught) {
  try {
    (void)co_await throws_after_wait(s);
  } catch (const std::exception& e) {
    *caught = e.what();
  }
}

Task<void> lets_it_out(Scheduler* s) { (void)co_await throws_after_wait(s); }

TEST(TaskRuntime, ExceptionsReachTheAwaiterOrTheErrorHandler) {
  Scheduler s;
  std::string caught;
  s.spawn(catches(&s, &caught));
  s.tick(1.0);
  EXPECT_EQ(caught, "boom");
  EXPECT_EQ(s.error_count(), 0);

  std::vector<std::string> reported;
  s.set_error_handler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      reported.push_back(ex.what());
    }
  });
  // The clock is at 1.0 here, so the one-second wait inside ends on the tick at 2.0.
  s.spawn(lets_it_out(&s));
  s.tick(2.0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "boom");
  EXPECT_EQ(s.error_count(), 1);
  EXPECT_EQ(s.spawned(), 0u);

  // This task is started directly and not spawned, so its exception stays in the task until
  // result() rethrows it.
  Task<int> t = throws_after_wait(&s);
  t.start();
  s.tick(3.0);
  ASSERT_TRUE(t.done());
  EXPECT_THROW(t.result(), std::runtime_error);
}

// The completion is passed by value, and copies share one state: the caller sets its own copy and
// this one wakes.
Task<void> await_completion(Completion<std::string> c, std::string* out) { *out = co_await c; }
Task<void> await_void(Completion<> c, int* hits) {
  co_await c;
  ++*hits;
}

TEST(TaskRuntime, CompletionDeliversFromACallback) {
  Scheduler s;
  // With a scheduler the waiter resumes on the next tick, never inside the callback.
  Completion<std::string> c(&s);
  std::string out;
  s.spawn(await_completion(c, &out));
  c.set("first");
  c.set("second");  // the first answer wins
  EXPECT_EQ(out, "");
  s.tick(0.0);
  EXPECT_EQ(out, "first");

  // Already set before anyone awaits: no suspension at all.
  Completion<std::string> ready;
  ready.set("early");
  s.spawn(await_completion(ready, &out));
  EXPECT_EQ(out, "early");

  // Without a scheduler set() resumes the waiter at once.
  Completion<> v;
  int hits = 0;
  s.spawn(await_void(v, &hits));
  EXPECT_EQ(hits, 0);
  v.set();
  EXPECT_EQ(hits, 1);
}

// Counts live coroutine frames through the pointer. In a suspended coroutine the destructor runs
// only when the frame itself is destroyed.
struct Guard {
  int* alive;
  explicit Guard(int* a) : alive(a) { ++*alive; }
  ~Guard() { --*alive; }
};

Task<void> hold_guard_forever(Scheduler* s, Completion<int> c, int* alive) {
  Guard g(alive);
  co_await s->wait(1000.0);
  (void)co_await c;
}

Task<void> hold_guard_on_completion(Completion<int> c, int* alive) {
  Guard g(alive);
  (void)co_await c;
}

TEST(TaskRuntime, ShutdownFreesSuspendedTasksAndLateCallbacksAreHarmless) {
  int alive = 0;
  // Both completions are declared outside the inner block so that they outlive the scheduler, like
  // a callback that arrives after shutdown.
  Completion<int> late_sched;
  Completion<int> late_inline;
  {
    Scheduler s;
    late_sched = Completion<int>(&s);
    s.spawn(hold_guard_forever(&s, late_sched, &alive));
    s.spawn(hold_guard_on_completion(late_inline, &alive));
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(s.spawned(), 2u);
  }
  // Neither coroutine ran to its end, so a count of zero means that the scheduler's destructor
  // destroyed the suspended frames and their locals.
  EXPECT_EQ(alive, 0);
  late_inline.set(1);  // its waiter is gone; nothing may be resumed
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tw
