/*
 * Runs coroutines that pause on timed waits, and calls due at a later game time, for the
 * components that own them. A started routine runs up to its first wait, which is stored in its
 * pool entry; later passes test the entries and resume those that are ready. An ended entry loses
 * its owner, but its slot is reused only after the active list is compacted. Delayed calls wait in
 * a heap and are taken off in batches.
 */
#include "platform/core/Scheduler.h"

#include "platform/core/Component.h"
#include "platform/memory/BlockAllocator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

namespace tw {
namespace {
// Game and real time are sums of float frame steps; a wait of 0.1 s after five 0.02 s frames is due.
constexpr double TIME_EPSILON = 1e-6;

} // namespace

// A routine's frame (its locals) is a block of the block lists: the frames of routines that ended are the
// room of the next ones.
void* Routine::promise_type::operator new(std::size_t size) {
    return TakeBlock(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    GiveBlock(frame, size);
}

// An inner routine that ends passes control straight to the one awaiting it, within the same
// resume() call; current moves first so that the parent's next wait resumes the parent. An
// outermost routine marks the entry done and returns the no-op coroutine, which brings control
// back to Scheduler::Resume to release the entry.
std::coroutine_handle<>
Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.entry != nullptr) {
            p.entry->current = p.continuation;
        }
        return p.continuation;
    }
    if (p.entry != nullptr) {
        p.entry->done = true;
    }
    return std::noop_coroutine();
}

// Starts the child at once in the parent's place. Both share one entry, so when the child waits 2
// s, current makes the scheduler resume the child and not the parent.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = m_Handle.promise();
    child.entry = parent.promise().entry;
    child.continuation = parent;
    if (child.entry != nullptr) {
        child.entry->current = m_Handle;
    }
    return m_Handle;
}

void Wait::await_suspend(Routine::Handle h) const noexcept {
    RoutineEntry* entry = h.promise().entry;
    if (entry != nullptr) {
        entry->scheduler->Suspend(*entry, kind, seconds);
    }
}

Scheduler::~Scheduler() {
    Clear();
}

// Turns a relative wait into a due time on its own clock: 0.5 s asked for at game time 10.0 is due
// at 10.5. The frame and pass serial let RunPass hold back a wait made just now.
void Scheduler::Suspend(RoutineEntry& entry, WaitKind kind, double seconds) {
    entry.wait = kind;
    entry.frame = m_Time.frameCount;
    entry.waitSerial = m_PassSerial;
    switch (kind) {
    case WaitKind::GameSeconds:
        entry.until = m_Time.time + seconds;
        break;
    case WaitKind::RealSeconds:
        entry.until = m_Time.realTime + seconds;
        break;
    default:
        entry.until = 0.0;
        break;
    }
}

void Scheduler::Start(Component& owner, const void* key, Routine routine) {
    if (!routine.GetHandle()) {
        return;
    }
    RoutineEntry* entry = nullptr;
    if (m_Free.empty()) {
        m_Pool.push_back(std::make_unique<RoutineEntry>());
        entry = m_Pool.back().get();
    } else {
        entry = m_Free.back();
        m_Free.pop_back();
    }
    *entry = RoutineEntry{};
    entry->scheduler = this;
    entry->owner = &owner;
    entry->key = key;
    entry->top = std::move(routine);
    // The promise needs its entry before the first resume, or a wait in the first segment would
    // record nothing.
    entry->top.GetHandle().promise().entry = entry;
    entry->current = entry->top.GetHandle();
    m_Active.push_back(entry);
    ++owner.m_RoutineCount;
    Resume(*entry);
}

// Runs the routine to its next suspension, then carries out a Kill that was put off meanwhile: a
// frame cannot be destroyed while its code is executing.
void Scheduler::Resume(RoutineEntry& entry) {
    entry.wait = WaitKind::None;
    entry.running = true;
    entry.current.resume();
    entry.running = false;
    if (entry.done || entry.killed) {
        Kill(entry);
    }
}

// A null owner marks an ended entry, so ending it twice lowers the owner's count once. The entry
// stays in m_Active, where a loop may be walking, until Compact.
void Scheduler::Kill(RoutineEntry& entry) {
    if (entry.owner == nullptr) {
        return; // already ended
    }
    entry.killed = true;
    if (entry.running) {
        return; // ends as soon as it suspends
    }
    --entry.owner->m_RoutineCount;
    entry.owner = nullptr;
    entry.top.Reset();
    entry.current = {};
    m_NeedsCompact = true;
}

// The key must match exactly: a null key stops only routines started with one, unlike in
// CancelInvoke.
void Scheduler::Stop(const Component& owner, const void* key) {
    if (owner.m_RoutineCount == 0) {
        return;
    }
    for (RoutineEntry* e : m_Active) {
        if (e->owner == &owner && e->key == key && !e->killed) {
            Kill(*e);
        }
    }
}

void Scheduler::StopAll(const Component& owner) {
    if (owner.m_RoutineCount == 0) {
        return;
    }
    for (RoutineEntry* e : m_Active) {
        if (e->owner == &owner && !e->killed) {
            Kill(*e);
        }
    }
}

bool Scheduler::IsRunning(const Component& owner, const void* key) const {
    return std::any_of(m_Active.begin(), m_Active.end(), [&](const RoutineEntry* e) {
        return e->owner == &owner && e->key == key && !e->killed;
    });
}

std::size_t Scheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_Active.begin(), m_Active.end(),
                      [](const RoutineEntry* e) { return e->owner != nullptr && !e->killed; }));
}

// Routines started during the pass lie past count and wait for a later one. The loop goes by index
// because such a start may reallocate m_Active; the entries themselves do not move.
void Scheduler::RunPass(WaitKind kind) {
    const std::uint64_t serial = ++m_PassSerial;
    const std::size_t count = m_Active.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *m_Active[i];
        if (e.owner == nullptr || e.killed || e.waitSerial == serial || e.running) {
            continue;
        }
        bool ready = false;
        switch (e.wait) {
        case WaitKind::NextFrame:
            ready = kind == WaitKind::NextFrame && m_Time.frameCount > e.frame;
            break;
        // The frame test makes a wait of 0 s last until the next frame, though it is already due.
        case WaitKind::GameSeconds:
            ready = kind == WaitKind::NextFrame && m_Time.frameCount > e.frame &&
                    m_Time.time + TIME_EPSILON >= e.until;
            break;
        case WaitKind::RealSeconds:
            ready = kind == WaitKind::NextFrame && m_Time.frameCount > e.frame &&
                    m_Time.realTime + TIME_EPSILON >= e.until;
            break;
        case WaitKind::EndOfFrame:
            ready = kind == WaitKind::EndOfFrame;
            break;
        case WaitKind::PhysicsStep:
            ready = kind == WaitKind::PhysicsStep;
            break;
        case WaitKind::None:
            break;
        }
        if (ready) {
            Resume(e);
        }
    }
    if (m_NeedsCompact) {
        Compact();
    }
}

void Scheduler::Compact() {
    m_NeedsCompact = false;
    // In place and in order (a stable partition would take a buffer from the heap every time).
    std::size_t kept = 0;
    for (RoutineEntry* e : m_Active) {
        if (e->owner != nullptr) {
            m_Active[kept++] = e;
        } else {
            m_Free.push_back(e);
        }
    }
    m_Active.resize(kept);
}

void Scheduler::RunPhysicsStepRoutines() {
    RunPass(WaitKind::PhysicsStep);
}
void Scheduler::RunFrameRoutines() {
    RunPass(WaitKind::NextFrame);
}
void Scheduler::RunEndOfFrameRoutines() {
    RunPass(WaitKind::EndOfFrame);
}

// The standard heap puts the greatest element in front, so the order is reversed to bring the
// earliest due there. Calls due at the same time run in the order they were scheduled.
bool Scheduler::Later(const DelayedCall& a, const DelayedCall& b) {
    if (a.due != b.due) {
        return a.due > b.due;
    }
    return a.sequence > b.sequence;
}

// A negative delay counts as 0, and a repeatRate of 0 or less means a single call. m_MostInvokes
// keeps the peak for ReserveAhead.
void Scheduler::Invoke(Component& owner, const void* key, void (*call)(Component&), double delay,
                       double repeatRate) {
    DelayedCall c;
    c.due = m_Time.time + std::max(0.0, delay);
    c.sequence = ++m_InvokeSequence;
    c.owner = &owner;
    c.ownerAddress = &owner;
    c.key = key;
    c.call = call;
    c.repeatRate = repeatRate;
    m_Invokes.push_back(c);
    std::push_heap(m_Invokes.begin(), m_Invokes.end(), Later);
    m_MostInvokes = std::max(m_MostInvokes, m_Invokes.size());
}

void Scheduler::ReserveAhead() {
    // Every routine alive at once had an entry of the pool: its size is the most there have been.
    const std::size_t routines = m_Pool.size() + std::max<std::size_t>(m_Pool.size() / 4, 4);
    m_Pool.reserve(routines);
    m_Free.reserve(routines);
    if (m_Active.capacity() < routines) {
        m_Active.reserve(routines);
    }
    while (m_Pool.size() < routines) {
        m_Pool.push_back(std::make_unique<RoutineEntry>());
        m_Free.push_back(m_Pool.back().get());
    }
    const std::size_t invokes = m_MostInvokes + std::max<std::size_t>(m_MostInvokes / 4, 4);
    if (m_Invokes.capacity() < invokes) {
        m_Invokes.reserve(invokes);
    }
    if (m_DueScratch.capacity() < invokes) {
        m_DueScratch.reserve(invokes);
    }
}

bool Scheduler::IsInvoking(const Component& owner, const void* key) const {
    return std::any_of(m_Invokes.begin(), m_Invokes.end(), [&](const DelayedCall& c) {
        return !c.cancelled && c.ownerAddress == &owner && (key == nullptr || c.key == key);
    });
}

// Calls are only flagged, which leaves the heap order intact; they are dropped when they come due,
// and InvokeCount includes them until then.
void Scheduler::CancelInvoke(const Component& owner, const void* key) {
    auto cancel = [&](DelayedCall& c) {
        if (c.ownerAddress == &owner && (key == nullptr || c.key == key)) {
            c.cancelled = true;
        }
    };
    std::for_each(m_Invokes.begin(), m_Invokes.end(), cancel);
    // Calls already taken off the heap for this frame's batch are cancelled too.
    std::for_each(m_DueScratch.begin(), m_DueScratch.end(), cancel);
}

void Scheduler::RunDueInvokes() {
    // Take every call due now off the heap first, so calls scheduled by them wait for a later frame.
    m_DueScratch.clear();
    while (!m_Invokes.empty() && m_Invokes.front().due <= m_Time.time + TIME_EPSILON) {
        std::pop_heap(m_Invokes.begin(), m_Invokes.end(), Later);
        m_DueScratch.push_back(m_Invokes.back());
        m_Invokes.pop_back();
    }
    for (std::size_t i = 0; i < m_DueScratch.size(); ++i) {
        DelayedCall& c = m_DueScratch[i];
        if (c.cancelled) {
            continue;
        }
        Component* owner = c.owner.Get();
        if (owner == nullptr) {
            continue;
        }
        // The next repeat is scheduled before the call, so a CancelInvoke made inside the call
        // reaches it. It counts from the due time, not from now: a call due at 1.0 with a rate of
        // 0.5 that runs at 1.2 is next due at 1.5.
        if (c.repeatRate > 0.0) {
            DelayedCall next = c;
            next.due = c.due + c.repeatRate;
            next.sequence = ++m_InvokeSequence;
            m_Invokes.push_back(next);
            std::push_heap(m_Invokes.begin(), m_Invokes.end(), Later);
        }
        c.call(*owner);
    }
    m_DueScratch.clear();
}

// Must run while the owner still exists, because Kill writes to its m_RoutineCount.
void Scheduler::ForgetOwner(const Component& owner) {
    StopAll(owner);
    CancelInvoke(owner, nullptr);
}

void Scheduler::Clear() {
    for (RoutineEntry* e : m_Active) {
        if (e->owner != nullptr) {
            e->running = false;
            Kill(*e);
        }
    }
    Compact();
    m_Invokes.clear();
}

} // namespace tw
