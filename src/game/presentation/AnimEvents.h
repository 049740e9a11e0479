#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <string>
#include <vector>

namespace tw {
class ContentLibrary;
}

// One operation bound to an animation event: a method without arguments on the components of an object.
struct AnimEventCall {
    tw::Ref<tw::GameObject> m_Target;
    std::string m_Method;

    static void Reflect(tw::RecordBuilder<AnimEventCall>& r) {
        r.Field("m_Target", &AnimEventCall::m_Target);
        r.Field("m_Method", &AnimEventCall::m_Method);
    }
};

struct AnimEvent {
    // Run in this order.
    std::vector<AnimEventCall> m_Calls;

    static void Reflect(tw::RecordBuilder<AnimEvent>& r) { r.Field("m_Calls", &AnimEvent::m_Calls); }
};

// Lets an animation clip call game operations by number; the template data binds what each number runs.
class AnimEvents : public tw::Component {
public:
    // An event's number is its place in the list.
    std::vector<AnimEvent> m_Events;

    // Runs event number id; any other number does nothing.
    void Event(int id);

    static void Reflect(tw::TypeBuilder<AnimEvents>& t);
};

// Checks every bound operation in the content's scenes and templates: the target exists and has a
// component with a method of that name taking no argument. Throws SceneDataError naming the file, the
// object and the field.
void ValidateAnimEvents(const tw::ContentLibrary& content);
