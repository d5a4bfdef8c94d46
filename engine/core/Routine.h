/*
 * Defines the coroutine type, the things it can wait for and the scheduler that owns started
 * routines. Calling a routine function only creates a suspended frame held by a Routine; start()
 * or a co_await takes the frame out with release() and gives it to the scheduler, which destroys
 * it when it ends. The promise links the two sides: adopt() fills in scheduler and owner, and the
 * wait types store there what the routine waits for. A wait type therefore works only inside a
 * routine that a scheduler has adopted.
 */
#pragma once
// Timed routines as C++20 coroutines. A routine reads like the steps it carries out:
//
//     Routine ShowResult(float t) {
//         hud->setActive(false);
//         co_await wait(t);          // scaled seconds
//         world().time().setTimeScale(0);
//     }
//
// started with `start(ShowResult(2))` from a behaviour, which owns it: deactivating the behaviour's
// object or destroying the behaviour cancels it.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Behaviour;
class Time;
class RoutineScheduler;

// A plain id, so it may outlive its routine: one that is no longer listed simply reads as not
// running.
struct RoutineHandle {
    uint64_t id = 0;
    bool empty() const { return id == 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

struct WaitState {
    enum class Type { None, Scaled, Real, Frame, Until, Routine };
    Type type = Type::None;
    // An absolute time, not a duration: waiting 2 seconds at time 10 stores 12. Scaled and Real
    // waits measure it on different clocks.
    double target = 0;
    uint64_t frame = 0;
    std::function<bool()> until;
    uint64_t routine = 0;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct ChildAwait {
        // Points at the temporary in the co_await expression, which lives until that expression is
        // complete.
        Routine* child;
        uint64_t childId = 0;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle h);
        void await_resume() const noexcept {}
    };

    struct promise_type {
        WaitState wait;
        RoutineScheduler* scheduler = nullptr;
        Behaviour* owner = nullptr;
        uint64_t id = 0;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        // The body must not start before adopt() has set the scheduler, since the first wait
        // already uses it.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Keeps the frame after the end, so that resume() can still ask done() and finish() can
        // destroy it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
        // `co_await SomeRoutine()` runs the other routine and waits until it has ended.
        ChildAwait await_transform(Routine&& child) { return ChildAwait{&child}; }
        // Passes other awaitables through untouched. A named Routine lands here too and does not
        // compile, so it needs std::move to be awaited.
        template <class A>
        A&& await_transform(A&& a) noexcept { return static_cast<A&&>(a); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Routine() {
        // Covers a routine that was created but never started: its frame is freed without running
        // the body.
        if (h_) h_.destroy();
    }
    // The caller takes over the duty to destroy the frame.
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// ----- what a routine can wait for ---------------------------------------------------------------

struct WaitSeconds {  // scaled game time
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    // A condition that already holds costs no suspension. An empty one suspends once and is due at
    // the next tick.
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRoutine {
    RoutineHandle other;
    bool await_ready() const;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return {seconds}; }
inline WaitRealSeconds waitReal(float seconds) { return {seconds}; }
inline WaitFrame nextFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> c) { return {std::move(c)}; }
inline WaitRoutine waitFor(RoutineHandle r) { return {r}; }

// ----- the scheduler ------------------------------------------------------------------------------

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait.
    RoutineHandle start(Behaviour* owner, Routine r);
    void stop(RoutineHandle h);
    void stopAll(Behaviour* owner);
    bool running(RoutineHandle h) const;
    // Finished entries that await removal are not counted.
    size_t count() const { return live_; }
    // Resumes every routine whose wait is over (the routine phase of a frame).
    void tick();
    const Time& time() const { return time_; }

private:
    friend struct Routine::ChildAwait;
    struct Entry {
        uint64_t id;
        Routine::Handle h;
        Behaviour* owner;
        // True while the routine is on the call stack, also while a child it started is the one
        // executing.
        bool running = false;
        bool cancelled = false;
        bool finished = false;
    };
    uint64_t adopt(Behaviour* owner, Routine::Handle h);
    bool ready(const Entry& e) const;
    void resume(size_t index);
    void finish(size_t index);
    Entry* find(uint64_t id);
    const Entry* find(uint64_t id) const;

    const Time& time_;
    std::vector<Entry> entries_;
    // Starts at 1 because 0 marks an empty handle. Ids only grow, which keeps entries_ sorted for
    // find().
    uint64_t nextId_ = 1;
    size_t live_ = 0;
    // How many resumes are nested right now; entries may be erased only at 0, since indices are in
    // use above that.
    int depth_ = 0;
};

}  // namespace engine
