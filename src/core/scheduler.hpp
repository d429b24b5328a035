#pragma once
// The one-thread async runtime. The main loop calls tick(run_seconds) once a frame with the
// monotonic run clock; tasks waiting for the next frame, for a number of seconds or for a
// Completion are resumed from there.
//
//   co_await sched.next_frame();
//   co_await sched.wait(0.6);              // run-clock seconds
//   Completion<Json> c(&sched);            // a socket callback calls c.set(answer)
//   Json answer = co_await c;
//   sched.spawn(some_task());              // detached; errors go to the error handler
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "core/coro_shim.hpp"
#include "core/task.hpp"

namespace tw {

class Scheduler;

namespace detail {

// The detached root of a spawned task. It destroys itself when done, after telling its
// scheduler (if any), so nothing is left behind.
struct RootTask {
  struct promise_type {
    Scheduler* owner = nullptr;
    RootTask get_return_object() noexcept {
      return RootTask{coro::coroutine_handle<promise_type>::from_promise(*this)};
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {}  // the body catches everything itself
  };
  coro::coroutine_handle<promise_type> h;
};

void report_task_error(Scheduler* owner, std::exception_ptr e);

template <class T>
RootTask run_root(Task<T> task, Scheduler* owner) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      (void)co_await task;
    }
  } catch (...) {
    report_task_error(owner, std::current_exception());
  }
}

}  // namespace detail

class Scheduler {
 public:
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  // Destroys the spawned tasks that are still suspended, so their frames are freed.
  ~Scheduler();

  // Advances the run clock and resumes every waiter that was due before this tick began.
  // Waiters added while ticking run on a later tick, so a loop of next_frame() never spins.
  void tick(double run_seconds);
  double now() const { return now_; }

  // Number of suspended waiters (timers, next-frame and posted resumptions).
  std::size_t pending() const { return entries_.size(); }
  std::size_t spawned() const { return roots_.size(); }

  // Starts a task at once and lets it run detached. An exception it lets out goes to the
  // error handler (by default logged as an error).
  template <class T>
  void spawn(Task<T> task) {
    detail::RootTask root = detail::run_root(std::move(task), this);
    root.h.promise().owner = this;
    roots_.insert(root.h.address());
    root.h.resume();
  }
  void set_error_handler(ErrorHandler h) { on_error_ = std::move(h); }
  int error_count() const { return error_count_; }

  struct TimerAwaiter {
    Scheduler* sched;
    double due;
    bool next_frame;
    uint64_t id = 0;
    TimerAwaiter(Scheduler* s, double d, bool nf) : sched(s), due(d), next_frame(nf) {}
    TimerAwaiter(TimerAwaiter&& o) noexcept
        : sched(o.sched), due(o.due), next_frame(o.next_frame), id(std::exchange(o.id, 0)) {}
    TimerAwaiter(const TimerAwaiter&) = delete;
    ~TimerAwaiter() {
      if (id) sched->cancel(id);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h) { id = sched->schedule(h, next_frame ? -1.0 : due); }
    void await_resume() noexcept { id = 0; }
  };
  // Resumes on the next tick.
  TimerAwaiter next_frame() { return TimerAwaiter(this, 0.0, true); }
  // Resumes on the first tick whose run clock is at least now() + seconds.
  TimerAwaiter wait(double seconds) { return TimerAwaiter(this, now_ + (seconds > 0 ? seconds : 0.0), false); }

  // Low level: resume h on the first tick at or after `due` (negative: the next tick).
  uint64_t schedule(coro::coroutine_handle<> h, double due);
  void cancel(uint64_t id);

 private:
  friend struct detail::RootTask::promise_type::FinalAwaiter;
  friend void detail::report_task_error(Scheduler*, std::exception_ptr);
  struct Entry {
    double due;
    coro::coroutine_handle<> h;
  };
  double now_ = 0.0;
  uint64_t next_id_ = 1;
  std::map<uint64_t, Entry> entries_;
  std::set<void*> roots_;
  ErrorHandler on_error_;
  int error_count_ = 0;
  bool dying_ = false;
};

// Detached task without a scheduler: it frees itself when done; an escaping exception is
// logged. Prefer Scheduler::spawn, which also frees tasks still waiting at shutdown.
template <class T>
void spawn(Task<T> task) {
  detail::RootTask root = detail::run_root(std::move(task), nullptr);
  root.h.resume();
}

// A one-shot result that a callback delivers to a waiting task. Copies share one state, so
// the callback keeps a copy. The first set() wins. With a scheduler the waiter resumes on
// the next tick (never inside the callback); without one it resumes inside set().
template <class T = void>
class Completion {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct State {
    Scheduler* sched = nullptr;
    std::optional<Stored> value;
    coro::coroutine_handle<> waiter;
    uint64_t posted = 0;
  };

 public:
  explicit Completion(Scheduler* sched = nullptr) : s_(std::make_shared<State>()) { s_->sched = sched; }

  bool is_set() const { return s_->value.has_value(); }

  template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
  void set(U value) {
    if (s_->value) return;
    s_->value.emplace(std::move(value));
    wake();
  }
  template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
  void set() {
    if (s_->value) return;
    s_->value.emplace(true);
    wake();
  }

  struct Awaiter {
    std::shared_ptr<State> s;
    coro::coroutine_handle<> me;
    Awaiter(std::shared_ptr<State> st) : s(std::move(st)) {}
    Awaiter(Awaiter&& o) noexcept : s(std::move(o.s)), me(std::exchange(o.me, {})) {}
    Awaiter(const Awaiter&) = delete;
    ~Awaiter() {
      // The waiting frame is being destroyed: forget it so a late set() cannot resume it.
      if (s && me && s->waiter == me) s->waiter = {};
      if (s && me && s->posted && s->sched) {
        s->sched->cancel(s->posted);
        s->posted = 0;
      }
    }
    bool await_ready() const noexcept { return s->value.has_value(); }
    void await_suspend(coro::coroutine_handle<> h) {
      me = h;
      s->waiter = h;
    }
    T await_resume() {
      me = {};
      s->waiter = {};
      s->posted = 0;
      if constexpr (!std::is_void_v<T>) return std::move(*s->value);
    }
  };
  Awaiter operator co_await() const { return Awaiter(s_); }

 private:
  void wake() {
    coro::coroutine_handle<> w = s_->waiter;
    if (!w) return;
    if (s_->sched) {
      s_->posted = s_->sched->schedule(w, -1.0);
    } else {
      s_->waiter = {};
      w.resume();
    }
  }
  std::shared_ptr<State> s_;
};

}  // namespace tw
