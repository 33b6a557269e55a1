#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Coroutine.h"

namespace ml {

using RoutineId = uint64_t;

// What a suspended routine waits for; the engine checks it in the frame's routine phase.
struct RoutineWait {
    enum class Kind { None, NextFrame, Seconds, Until, External, Child };
    Kind kind = Kind::None;
    uint64_t sinceFrame = 0;          // frame in which the routine suspended
    double untilGameTime = 0;         // Seconds
    std::function<bool()> condition;  // Until, External
    RoutineId child = 0;              // Child
};

// A timed routine: a C++20 coroutine run by the engine's frame loop.
//   co_await NextFrame{};            resumes in the next frame's routine phase
//   co_await WaitSeconds{s};         resumes once s seconds of game time have passed
//   co_await WaitUntil{[&]{...}};    resumes in the first routine phase where it holds
//   co_await pending;                resumes after an external operation completes (Pending<T>)
//   co_await OtherRoutine();         runs another routine to its end first
// Start one with Component::StartCoroutine; its first step runs at once.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        RoutineId id = 0;
        bool failed = false;
        Routine get_return_object() { return Routine(coroutine_handle<promise_type>::from_promise(*this)); }
        suspend_always initial_suspend() noexcept { return {}; }
        suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Awaiting a routine inside a routine starts it as a child owned by the same component.
        struct ChildAwaiter {
            coroutine_handle<promise_type> child;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(coroutine_handle<promise_type> parent);
            void await_resume() const noexcept {}
        };
        ChildAwaiter await_transform(Routine&& child);
        template <class A>
        A&& await_transform(A&& awaitable) noexcept {
            return std::forward<A>(awaitable);
        }
    };
    using HandleType = coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(HandleType h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    HandleType Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    HandleType handle_{};
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return ChildAwaiter{child.Release()};
}

uint64_t CurrentFrameForRoutines();
double CurrentGameTimeForRoutines();

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const {
        h.promise().wait = {RoutineWait::Kind::NextFrame, CurrentFrameForRoutines(), 0, {}, 0};
    }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const {
        h.promise().wait = {RoutineWait::Kind::Seconds,
                            CurrentFrameForRoutines(),
                            CurrentGameTimeForRoutines() + static_cast<double>(seconds),
                            {},
                            0};
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const {
        h.promise().wait = {RoutineWait::Kind::Until, CurrentFrameForRoutines(), 0, condition, 0};
    }
    void await_resume() const noexcept {}
};

// The result of an operation that completes later (an HTTP request, an advert closing). The
// producer keeps a copy and calls Complete once; routines co_await it.
template <class T>
class Pending {
public:
    Pending() : state_(std::make_shared<State>()) {}
    void Complete(T value) {
        if (state_->value) return;
        state_->value = std::move(value);
    }
    bool Done() const { return state_->value.has_value(); }
    const T& Value() const { return *state_->value; }

    bool await_ready() const noexcept { return Done(); }
    void await_suspend(Routine::HandleType h) const {
        auto state = state_;
        h.promise().wait = {RoutineWait::Kind::External, CurrentFrameForRoutines(), 0,
                            [state] { return state->value.has_value(); }, 0};
    }
    T await_resume() const { return *state_->value; }

private:
    struct State {
        std::optional<T> value;
    };
    std::shared_ptr<State> state_;
};

}  // namespace ml
