#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace tw {

class Collider;
class Engine;
class GameObject;
class Scene;
class Transform;
struct Collision;
struct TypeInfo;

// Unique identity of a member function, used as the name of a routine or delayed call. Taking the
// method itself (not a string) means a misspelt name does not compile.
template <auto Method> struct MethodKey { static constexpr char id = 0; };
template <auto Method> constexpr const void* KeyOf() {
    return &MethodKey<Method>::id;
}

template <class> struct MemberClass;
template <class C, class R, class... A> struct MemberClass<R (C::*)(A...)> { using Type = C; };

// Behaviour attached to a scene object. The engine calls the virtual hooks in the frame order of the
// engine contract: Awake at creation, OnEnable, Start before the first Update, Update every frame,
// FixedUpdate every physics step, LateUpdate after the frame's updates, OnDisable, OnDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& GetGameObject() const { return *m_GameObject; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    Engine& GetEngine() const;
    const TypeInfo* GetTypeInfo() const { return m_Type; }

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Timed routines, named by their method: StartCoroutine<&Farm::IE_Purchasing>(args...).
    // The first segment runs inside this call. Does nothing while the object is inactive.
    template <auto Method, class... Args> void StartCoroutine(Args&&... args) {
        using C = typename MemberClass<decltype(Method)>::Type;
        if (!CanStartRoutine()) {
            return;
        }
        StartRoutine(KeyOf<Method>(), (static_cast<C*>(this)->*Method)(std::forward<Args>(args)...));
    }
    template <auto Method> void StopCoroutine() { StopRoutine(KeyOf<Method>()); }
    template <auto Method> bool IsRoutineRunning() const { return RoutineRunning(KeyOf<Method>()); }
    void StopAllCoroutines();

    // Delayed calls by method: Invoke<&Farm::ResetCrops>(1.0f).
    template <auto Method> void Invoke(double delay) { InvokeRepeating<Method>(delay, 0.0); }
    template <auto Method> void InvokeRepeating(double delay, double repeatRate) {
        using C = typename MemberClass<decltype(Method)>::Type;
        ScheduleCall(
            KeyOf<Method>(), [](Component& c) { (static_cast<C&>(c).*Method)(); }, delay, repeatRate);
    }
    template <auto Method> bool IsInvoking() const { return InvokePending(KeyOf<Method>()); }
    bool IsInvoking() const { return InvokePending(nullptr); }
    template <auto Method> void CancelInvoke() { CancelCall(KeyOf<Method>()); }
    void CancelInvoke() { CancelCall(nullptr); }

private:
    friend class GameObject;
    friend class Scene;
    friend class Scheduler;
    friend class SceneCloner;

    bool CanStartRoutine() const;
    void StartRoutine(const void* key, Routine routine);
    void StopRoutine(const void* key);
    bool RoutineRunning(const void* key) const;
    void ScheduleCall(const void* key, void (*call)(Component&), double delay, double repeatRate);
    bool InvokePending(const void* key) const;
    void CancelCall(const void* key);

    GameObject* m_GameObject = nullptr;
    const TypeInfo* m_Type = nullptr;
    std::uint64_t m_Sequence = 0; // the order components were made in, which frame passes keep
    std::uint8_t m_FrameCallbacks = 0xFF;
    int m_EnabledSlot = -1; // in the scene's list of enabled components of its type
    // Where this component stands in each of the scene's ordered lists (Scene::ListSlot), so destroying it
    // finds it without a search; NO_SLOT in a list it is not in.
    static constexpr std::uint32_t NO_SLOT = 0xFFFFFFFFu;
    std::uint32_t m_ListSlots[5] = {NO_SLOT, NO_SLOT, NO_SLOT, NO_SLOT, NO_SLOT};
    bool m_StartQueued = false;
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Started = false;
    bool m_EnabledCalled = false; // OnEnable ran and OnDisable has not yet
    bool m_Destroying = false;
    int m_RoutineCount = 0;
};

// Which of the every-frame callbacks a component type overrides, so the frame passes visit only those that
// have work. A name that cannot be looked at from here (declared private, or overloaded) counts as
// overridden.
enum FrameCallback : std::uint8_t {
    UPDATE_CALLBACK = 1,
    FIXED_UPDATE_CALLBACK = 2,
    LATE_UPDATE_CALLBACK = 4
};

namespace detail {
using Callback = void (Component::*)();
template <class C, class = void> struct OverridesUpdate : std::true_type {};
template <class C>
struct OverridesUpdate<C, std::void_t<decltype(&C::Update)>>
    : std::bool_constant<!std::is_same_v<decltype(&C::Update), Callback>> {};
template <class C, class = void> struct OverridesFixedUpdate : std::true_type {};
template <class C>
struct OverridesFixedUpdate<C, std::void_t<decltype(&C::FixedUpdate)>>
    : std::bool_constant<!std::is_same_v<decltype(&C::FixedUpdate), Callback>> {};
template <class C, class = void> struct OverridesLateUpdate : std::true_type {};
template <class C>
struct OverridesLateUpdate<C, std::void_t<decltype(&C::LateUpdate)>>
    : std::bool_constant<!std::is_same_v<decltype(&C::LateUpdate), Callback>> {};
} // namespace detail

template <class C> constexpr std::uint8_t FrameCallbacksOf() {
    return static_cast<std::uint8_t>((detail::OverridesUpdate<C>::value ? UPDATE_CALLBACK : 0) |
                                     (detail::OverridesFixedUpdate<C>::value ? FIXED_UPDATE_CALLBACK : 0) |
                                     (detail::OverridesLateUpdate<C>::value ? LATE_UPDATE_CALLBACK : 0));
}

} // namespace tw
