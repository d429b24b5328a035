#pragma once
// Waiting for a tween from a task:  co_await tween_finished(tween, sched);
// Resumes when the tween finishes, or when it is killed or its node is freed (so a waiting
// task is never left hanging).
#include <memory>

#include "core/scheduler.hpp"
#include "engine/anim/tween.hpp"

namespace tw {

// True when the tween ran to its end, false when it was stopped first.
Completion<bool> tween_finished(const std::shared_ptr<Tween>& tween, Scheduler* sched);

}  // namespace tw
