#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tw {

class Component;
class Scheduler;

struct RoutineEntry {
    Scheduler* scheduler = nullptr;
    Component* owner = nullptr;
    const void* key = nullptr;
    Routine top;
    std::coroutine_handle<> current;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::int64_t frame = 0;
    std::uint64_t waitSerial = 0;
    bool done = false;
    bool killed = false;
    bool running = false;
};

// Runs the timed routines and delayed calls of every component of a scene. Routines keep their slot in
// a pool, so resuming them in steady state allocates nothing.
class Scheduler {
public:
    explicit Scheduler(const Time& time) : m_Time(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine's first segment at once, inside this call.
    void Start(Component& owner, const void* key, Routine routine);
    void Stop(const Component& owner, const void* key);
    void StopAll(const Component& owner);
    bool IsRunning(const Component& owner, const void* key) const;
    std::size_t RunningCount() const;

    void Invoke(Component& owner, const void* key, void (*call)(Component&), double delay, double repeatRate);
    bool IsInvoking(const Component& owner, const void* key) const; // key nullptr: any
    void CancelInvoke(const Component& owner, const void* key);     // key nullptr: all
    std::size_t InvokeCount() const { return m_Invokes.size(); }

    void RunPhysicsStepRoutines();
    void RunFrameRoutines(); // next-frame and timed waits
    void RunDueInvokes();
    void RunEndOfFrameRoutines();

    // Destroying a component ends its routines and its delayed calls.
    void ForgetOwner(const Component& owner);
    void Clear();

    // Room for a quarter more routines and delayed calls than the most there have been at once (at least four
    // more): entries made ahead and the lists grown, at a scene load rather than in a frame of play.
    void ReserveAhead();

    // Called by the awaiters while a routine suspends.
    void Suspend(RoutineEntry& entry, WaitKind kind, double seconds);

private:
    struct DelayedCall {
        double due = 0.0;
        std::uint64_t sequence = 0;
        Ref<Component> owner;
        const Component* ownerAddress = nullptr;
        const void* key = nullptr;
        void (*call)(Component&) = nullptr;
        double repeatRate = 0.0;
        bool cancelled = false;
    };
    static bool Later(const DelayedCall& a, const DelayedCall& b);

    void Resume(RoutineEntry& entry);
    void Kill(RoutineEntry& entry);
    void RunPass(WaitKind kind);
    void Compact();

    const Time& m_Time;
    std::vector<std::unique_ptr<RoutineEntry>> m_Pool;
    std::vector<RoutineEntry*> m_Free;
    std::vector<RoutineEntry*> m_Active;
    std::uint64_t m_PassSerial = 1;
    bool m_NeedsCompact = false;
    std::vector<DelayedCall> m_Invokes; // a binary heap ordered by (due, sequence)
    std::vector<DelayedCall> m_DueScratch;
    std::size_t m_MostInvokes = 0;
    std::uint64_t m_InvokeSequence = 0;
};

} // namespace tw
