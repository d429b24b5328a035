#pragma once
// Task<T>: a lazily started coroutine that suspends its caller and hands back a result.
//
//   Task<Json> load() { Json a = co_await net.call_rpc("get_world_state"); co_return a; }
//
// A task starts when it is awaited (or spawned, see scheduler.hpp, or start()ed) and resumes
// its awaiter when it finishes. An exception thrown inside is kept and rethrown at the
// co_await (or by result()), so it is never lost.
//
// Lifetime rule: a coroutine keeps its parameters, not what a lambda captured. Pass
// everything a task needs as parameters (by value), never through lambda captures.
//
// g++ 12 refuses a braced Json with string literals inside a co_await expression ("array
// used as initializer"): build such arguments in a local variable first.
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/coro_shim.hpp"

namespace tw {

template <class T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
  coro::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool started = false;
  bool running_inline = false;  // inside the awaiter's first resume()

  coro::suspend_always initial_suspend() noexcept { return {}; }

  // No symmetric transfer: the browser build's compiler needs wasm tail calls for it. A task
  // that finishes during its awaiter's first resume() lets the awaiter carry on by itself;
  // one that finishes later resumes its awaiter from here.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(coro::coroutine_handle<P> h) noexcept {
      TaskPromiseBase& p = h.promise();
      if (p.running_inline) return;
      if (p.continuation) p.continuation.resume();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using handle_type = coro::coroutine_handle<promise_type>;
  using value_type = T;

  Task() noexcept = default;
  explicit Task(handle_type h) noexcept : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const noexcept { return static_cast<bool>(h_); }
  bool done() const noexcept { return h_ && h_.done(); }

  // Runs the task up to its first suspension when nobody awaits it (tests, polling callers).
  void start() {
    if (h_ && !h_.promise().started) {
      h_.promise().started = true;
      h_.resume();
    }
  }
  // The result of a finished task; rethrows its exception. Only call once done().
  T result() { return h_.promise().take(); }

  struct Awaiter {
    handle_type h;
    bool await_ready() const noexcept { return !h || h.done(); }
    bool await_suspend(coro::coroutine_handle<> awaiting) noexcept {
      promise_type& p = h.promise();
      p.continuation = awaiting;
      if (p.started) return true;  // already running: it resumes us when it finishes
      p.started = true;
      p.running_inline = true;
      h.resume();
      p.running_inline = false;
      return !h.done();
    }
    T await_resume() {
      if (!h) throw std::logic_error("awaited an empty Task");
      return h.promise().take();
    }
  };
  Awaiter operator co_await() noexcept { return Awaiter{h_}; }

 private:
  void reset() noexcept {
    if (h_) h_.destroy();
    h_ = {};
  }
  handle_type h_{};
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(coro::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(coro::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace tw
