/*
 * Resumes waiting coroutines from tick() and tracks the frames of spawned tasks. entries_ maps ids
 * to suspended handles, while roots_ holds the root frames that the destructor must still free.
 */
#include "core/scheduler.hpp"

#include <algorithm>
#include <vector>

#include "core/log.hpp"

namespace tw {

namespace detail {

void RootTask::promise_type::FinalAwaiter::await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
  Scheduler* owner = h.promise().owner;
  // The address leaves roots_ before the frame is destroyed, so the destructor cannot destroy it
  // again. This awaiter lives in that frame, so nothing may touch it after destroy().
  if (owner) {
    owner->roots_.erase(h.address());
  }
  h.destroy();
}

void report_task_error(Scheduler* owner, std::exception_ptr e) {
  if (owner) {
    ++owner->error_count_;
    if (owner->on_error_) {
      owner->on_error_(e);
      return;
    }
  }
  std::string what = "unknown exception";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
  }
  log::error("Unhandled error in a task: " + what);
}

}  // namespace detail

Scheduler::~Scheduler() {
  dying_ = true;
  // Destroying a root frees its whole await chain; their awaiters cancel their own entries.
  std::vector<void*> roots(roots_.begin(), roots_.end());
  roots_.clear();
  for (void* r : roots) {
    coro::coroutine_handle<>::from_address(r).destroy();
  }
  entries_.clear();
}

uint64_t Scheduler::schedule(coro::coroutine_handle<> h, double due) {
  uint64_t id = next_id_++;
  entries_[id] = Entry{due, h};
  return id;
}

void Scheduler::cancel(uint64_t id) { entries_.erase(id); }

void Scheduler::tick(double run_seconds) {
  if (dying_) return;
  if (run_seconds > now_) now_ = run_seconds;
  const uint64_t first_new = next_id_;
  struct Due {
    double due;
    uint64_t id;
  };
  std::vector<Due> due;
  for (const auto& [id, e] : entries_) {
    if (id < first_new && e.due <= now_) due.push_back({e.due, id});
  }
  // Earlier due times go first, and ties follow scheduling order. Next-frame waiters carry -1, so
  // they run ahead of timers.
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.due != b.due ? a.due < b.due : a.id < b.id;
  });
  for (const Due& d : due) {
    auto it = entries_.find(d.id);
    if (it == entries_.end()) continue;  // cancelled by an earlier resumption
    coro::coroutine_handle<> h = it->second.h;
    // Erased before resuming, because the resumed task may schedule or cancel entries itself.
    entries_.erase(it);
    h.resume();
  }
}

}  // namespace tw
