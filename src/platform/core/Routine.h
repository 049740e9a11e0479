#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace tw {

struct RoutineEntry;

// What a suspended routine is waiting for.
enum class WaitKind : std::uint8_t { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, PhysicsStep };

// The return type of a timed routine (a C++20 coroutine on a component):
//   Routine IE_Purchasing() { while (...) { ...; co_await WaitForSeconds(0.1f); } }
// Start it with Component::StartCoroutine<&MyComponent::IE_Purchasing>(args...).
// A routine can wait for another one: co_await IE_Other(); runs it to its end first.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Routine frames come from pools of recycled frames, so starting one in steady state allocates
        // nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_Handle(h) {}
    Routine(Routine&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Handle = std::exchange(other.m_Handle, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    Handle GetHandle() const { return m_Handle; }
    void Reset() {
        if (m_Handle) {
            m_Handle.destroy();
            m_Handle = {};
        }
    }

    // Awaiting a routine runs it inside the caller's timeline until it ends.
    bool await_ready() const noexcept { return !m_Handle || m_Handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle m_Handle;
};

// A wait of any kind; co_await one inside a Routine.
struct Wait {
    WaitKind kind = WaitKind::None;
    double seconds = 0.0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

inline Wait WaitForSeconds(double gameSeconds) {
    return {WaitKind::GameSeconds, gameSeconds};
}
inline Wait WaitForSecondsRealtime(double realSeconds) {
    return {WaitKind::RealSeconds, realSeconds};
}
inline Wait NextFrame() {
    return {WaitKind::NextFrame, 0.0};
}
inline Wait WaitForEndOfFrame() {
    return {WaitKind::EndOfFrame, 0.0};
}
inline Wait WaitForFixedUpdate() {
    return {WaitKind::PhysicsStep, 0.0};
}

} // namespace tw
