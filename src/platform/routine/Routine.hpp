#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/routine/FramePool.hpp"

namespace cs {

class RoutineScheduler;

/// What a routine waits for. Running from a resume until it suspends again, except in a walk of
/// a wait list: that takes the routine's entry out instead, and the kind stays the list's.
enum class WaitKind : std::uint8_t { None, NextFrame, FixedStep, Seconds, External, Running };

/// Weak handle to a running routine: slot index plus generation, checked on every use.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 means "no routine"
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

/// What a routine may wait on: the scheduler's waits and the event sources that wake through it
/// (an awaitable says so with `using IsRoutineWait = void;`). Anything else could suspend a
/// routine that nothing resumes, so it does not compile.
template <class A>
concept RoutineWaitable = requires {
    typename std::remove_cvref_t<A>::IsRoutineWait;
};

/// A staged routine: a lazily started coroutine that a component starts with StartRoutine.
/// It runs at once up to its first wait and belongs to the starting component from then on.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    /// The end of a routine: it tells the scheduler, which destroys it once the resume returns.
    struct Ended {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> h) const noexcept;
        void await_resume() const noexcept {}
    };
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        // The scheduler's bookkeeping lives in the frame, which a resume touches anyway, so a
        // frame of resumes reads nothing else per routine. `listPos` locates the routine's entry
        // in the list of its wait (`list` tells which for timed waits), so stopping it unlinks it.
        std::uint32_t listPos = 0;
        WaitKind wait = WaitKind::None;
        std::uint8_t list = 0;
        bool stopRequested = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        Ended final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        template <RoutineWaitable A>
        A&& await_transform(A&& awaitable) noexcept {
            return std::forward<A>(awaitable);
        }
        void unhandled_exception() noexcept { std::terminate(); }

        static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept {
            FramePool::Release(p, size);
        }
    };
    using Promise = promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    /// Hands the coroutine to the scheduler, which owns it from then on.
    Handle Release() { return std::exchange(handle_, nullptr); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

}  // namespace cs
