/*
 * Runs lists of parameterless methods, looked up by name on target objects, when an event number
 * comes in. Event walks the list of that number and calls each method it can resolve.
 * ValidateAnimEvents walks the templates and scenes beforehand and throws at the first binding
 * that does not resolve. Both use FindMethod, so a binding accepted by the check is looked up by
 * the same rule when it runs.
 */
#include "game/presentation/AnimEvents.h"

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace {

// Takes the first component, in the object's order, whose type has a method of that name without a
// parameter. A component whose method of that name needs an argument is passed over and the search
// goes on. The owner is written only on success and may be null when the caller needs just the
// answer.
const tw::MethodInfo* FindMethod(const tw::GameObject& target, const std::string& name,
                                 tw::Component** owner) {
    for (const auto& c : target.Components()) {
        const tw::TypeInfo* type = c->GetTypeInfo();
        const tw::MethodInfo* method = type != nullptr ? type->FindMethod(name) : nullptr;
        if (method != nullptr && method->parameter == tw::MethodArg::Kind::None) {
            if (owner != nullptr) {
                *owner = c.get();
            }
            return method;
        }
    }
    return nullptr;
}

// Checks the object's own relay, then descends into its children, so a relay at any depth is
// reached.
void ValidateTree(const tw::GameObject& object, const std::string& file) {
    if (const AnimEvents* relay = object.GetComponent<AnimEvents>()) {
        for (std::size_t e = 0; e < relay->m_Events.size(); ++e) {
            const std::vector<AnimEventCall>& calls = relay->m_Events[e].m_Calls;
            for (std::size_t c = 0; c < calls.size(); ++c) {
                // Built with the indices so the error points at one binding, such as
                // AnimEvents.m_Events[2].m_Calls[0].
                const std::string field =
                    "AnimEvents.m_Events[" + std::to_string(e) + "].m_Calls[" + std::to_string(c) + "]";
                const tw::GameObject* target = calls[c].m_Target.Get();
                if (target == nullptr) {
                    throw tw::SceneDataError(file, object.Path(), field + ".m_Target",
                                             "an animation event needs a target object");
                }
                if (FindMethod(*target, calls[c].m_Method, nullptr) == nullptr) {
                    throw tw::SceneDataError(file, object.Path(), field + ".m_Method",
                                             "no component of " + target->Path() + " has a method \"" +
                                                 calls[c].m_Method + "\" without arguments");
                }
            }
        }
    }
    for (const tw::Transform* child : object.GetTransform().Children()) {
        ValidateTree(child->GetGameObject(), file);
    }
}

} // namespace

void AnimEvents::Event(int id) {
    // With three events, 0 to 2 are valid. The negative test must come before the conversion to an
    // unsigned index.
    if (id < 0 || id >= static_cast<int>(m_Events.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(id);
    // By index, not by iterator: an operation may change the list it was called from.
    for (std::size_t i = 0; index < m_Events.size() && i < m_Events[index].m_Calls.size(); ++i) {
        // This reference points into the list and may dangle once an operation has changed it, so
        // it is read only before the call.
        const AnimEventCall& call = m_Events[index].m_Calls[i];
        tw::Component* owner = nullptr;
        const tw::GameObject* target = call.m_Target.Get();
        // A target that has gone or a method that is not found skips this operation; the rest of
        // the list still runs.
        if (const tw::MethodInfo* method =
                target != nullptr ? FindMethod(*target, call.m_Method, &owner) : nullptr) {
            method->call(*owner, tw::MethodArg{});
        }
    }
}

void AnimEvents::Reflect(tw::TypeBuilder<AnimEvents>& t) {
    t.Field("m_Events", &AnimEvents::m_Events);
    t.Method("Event", &AnimEvents::Event);
}

void ValidateAnimEvents(const tw::ContentLibrary& content) {
    for (const tw::GameObject* root : content.TemplateRoots()) {
        ValidateTree(*root, content.FileOf(*root));
    }
    // Scenes are checked after the templates, with the same walk from each root.
    for (int i = 0; i < content.SceneCount(); ++i) {
        for (const tw::GameObject* root : content.SceneRoots(i)) {
            ValidateTree(*root, content.FileOf(*root));
        }
    }
}
