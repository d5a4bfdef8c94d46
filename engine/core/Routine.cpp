/*
 * Runs routines in a single list ordered by start, resuming them on the caller's stack. Each wait
 * type's await_suspend writes a WaitState into the promise; tick() asks ready() whether that wait
 * is over and calls resume(), which hands ended or cancelled routines to finish(). finish() frees
 * the coroutine frame and resumes whoever waited for it, so these calls nest and entries_ can grow
 * beneath them. That is why code looks an entry up again by id after a resume, and why entries are
 * erased only in tick() outside any routine.
 */
#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <exception>

namespace engine {

// Returning normally sends the coroutine on to its final suspend, so resume() sees it as done and
// waiters carry on as after a normal end.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("a routine failed and was ended: {}", e.what());
    } catch (...) {
        log::error("a routine failed and was ended");
    }
}

bool Routine::ChildAwait::await_suspend(Handle h) {
    auto& p = h.promise();
    RoutineScheduler* s = p.scheduler;
    // The child gets the same owner, so stopAll() reaches both. It runs at once, up to its first
    // wait, inside this call.
    childId = s->adopt(p.owner, child->release());
    // The parent is still marked running, so the child's finish() skipped it; returning false is
    // what continues it.
    if (!s->running({childId})) return false;  // ended at once: carry on
    p.wait = {};
    p.wait.type = WaitState::Type::Routine;
    p.wait.routine = childId;
    return true;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.type = WaitState::Type::Scaled;
    p.wait.target = p.scheduler->time().time() + seconds;
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.type = WaitState::Type::Real;
    p.wait.target = p.scheduler->time().realtimeSinceStartup() + seconds;
}
void WaitFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.type = WaitState::Type::Frame;
    p.wait.frame = p.scheduler->time().frameCount();
}
void WaitUntil::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.type = WaitState::Type::Until;
    p.wait.until = condition;
}
// An empty handle, as start() gives for an empty routine, does not suspend. A handle of an ended
// routine does, until the next tick.
bool WaitRoutine::await_ready() const { return other.empty(); }
void WaitRoutine::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.type = WaitState::Type::Routine;
    p.wait.routine = other.id;
}

RoutineScheduler::~RoutineScheduler() {
    // Owners are not touched here, so their counts stay as they were.
    for (auto& e : entries_)
        if (e.h) e.h.destroy();
}

RoutineHandle RoutineScheduler::start(Behaviour* owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    return {adopt(owner, h)};
}

uint64_t RoutineScheduler::adopt(Behaviour* owner, Routine::Handle h) {
    uint64_t id = nextId_++;
    auto& p = h.promise();
    p.scheduler = this;
    p.owner = owner;
    p.id = id;
    entries_.push_back({id, h, owner});
    ++live_;
    // Counted before the first resume, because a routine without waits reaches finish() inside it
    // and is subtracted there.
    if (owner) ++owner->routineCount_;
    resume(entries_.size() - 1);
    return id;
}

RoutineScheduler::Entry* RoutineScheduler::find(uint64_t id) {
    // Entries are kept in start order, so ids are sorted.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, uint64_t v) { return e.id < v; });
    return it != entries_.end() && it->id == id ? &*it : nullptr;
}
const RoutineScheduler::Entry* RoutineScheduler::find(uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->find(id);
}

bool RoutineScheduler::running(RoutineHandle h) const {
    const Entry* e = find(h.id);
    return e && !e->finished && !e->cancelled;
}

void RoutineScheduler::stop(RoutineHandle h) {
    Entry* e = find(h.id);
    if (!e || e->finished) return;
    e->cancelled = true;
    // A frame cannot be destroyed while its code is on the stack. resume() sees the cancelled mark
    // once control comes back and finishes it then.
    if (!e->running) {
        size_t index = static_cast<size_t>(e - entries_.data());
        finish(index);
    }
}

void RoutineScheduler::stopAll(Behaviour* owner) {
    if (!owner || owner->routineCount_ == 0) return;
    // The size is read anew each turn, so routines started by woken waiters are covered too.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.owner != owner || e.finished) continue;
        e.cancelled = true;
        if (!e.running) finish(i);
    }
}

void RoutineScheduler::finish(size_t index) {
    Entry& e = entries_[index];
    if (e.finished) return;
    // Set first, so that a nested stop or finish of the same routine returns early.
    e.finished = true;
    if (e.h) {
        e.h.destroy();
        e.h = {};
    }
    --live_;
    if (e.owner) --e.owner->routineCount_;
    // Copied because a resume below may reallocate entries_ and leave `e` dangling.
    uint64_t id = e.id;
    // Whoever waits for this routine carries on now.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& w = entries_[i];
        if (w.finished || w.running || w.cancelled || !w.h) continue;
        auto& wait = w.h.promise().wait;
        if (wait.type == WaitState::Type::Routine && wait.routine == id) resume(i);
    }
}

bool RoutineScheduler::ready(const Entry& e) const {
    const WaitState& w = e.h.promise().wait;
    switch (w.type) {
        case WaitState::Type::None: return true;
        case WaitState::Type::Scaled: return time_.time() >= w.target - 1e-9;
        case WaitState::Type::Real: return time_.realtimeSinceStartup() >= w.target - 1e-9;
        // Strictly later: a second tick within the same frame does not release it.
        case WaitState::Type::Frame: return time_.frameCount() > w.frame;
        case WaitState::Type::Until: return !w.until || w.until();
        case WaitState::Type::Routine: {
            const Entry* other = find(w.routine);
            return !other || other->finished;
        }
    }
    return true;
}

void RoutineScheduler::resume(size_t index) {
    Routine::Handle h = entries_[index].h;
    uint64_t id = entries_[index].id;
    entries_[index].running = true;
    // An awaitable that sets no wait therefore leaves type None, which is due at the next tick.
    h.promise().wait = {};
    ++depth_;
    h.resume();
    --depth_;
    // The vector may have grown while the routine ran.
    Entry* e = find(id);
    e->running = false;
    if (h.done() || e->cancelled) finish(static_cast<size_t>(e - entries_.data()));
}

void RoutineScheduler::tick() {
    // Routines started during this tick lie past n; they have already run to their first wait.
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.finished || e.running || e.cancelled || !e.h) continue;
        if (ready(e)) resume(i);
    }
    if (depth_ == 0) {
        // Drop finished entries, keeping start order.
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.finished; }), entries_.end());
    }
}

}  // namespace engine
