/*
 * Checks animation data before play and steps the Animators during it. Validate walks scenes and
 * templates and throws at the first Animator whose controller or clip events do not fit its
 * object. Each frame, Animate goes through a list of slots, rebuilt only when marked dirty, and
 * skips the slots whose Animator sleeps. The time steps of past frames are kept as runs of equal
 * steps, from which a sleeper works out the frames it missed. The frame count, the slot in turn
 * and the runs must therefore change in the order Animate changes them.
 */
#include "platform/animation/AnimationSystem.h"

#include "platform/animation/Animator.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace tw {
namespace {

const char* ArgumentText(MethodArg::Kind kind) {
    switch (kind) {
    case MethodArg::Kind::Int:
        return "an int";
    case MethodArg::Kind::Float:
        return "a float";
    case MethodArg::Kind::None:
        break;
    }
    return "no argument";
}

// Visits the parent before its children. The callable is handed down as an lvalue, so one object
// sees the whole tree and may gather results in what it captures.
template <class F> void ForSubtree(const GameObject& root, F&& f) {
    f(root);
    for (const Transform* child : root.GetTransform().Children()) {
        ForSubtree(child->GetGameObject(), f);
    }
}

// Templates that a value refers to, also inside lists and records.
void CollectTemplates(const ValueType& type, const void* value, std::vector<const GameObject*>& out) {
    switch (type.Kind()) {
    case ValueKind::TemplateRef:
        // Only the reference is noted, without going into the template it names; Validate does
        // that with its pending list, so templates that refer to each other cannot cause endless
        // recursion here.
        if (const GameObject* root = type.TargetObject(value)) {
            out.push_back(root);
        }
        break;
    case ValueKind::List:
        if (const ValueType* element = type.ElementType()) {
            for (std::size_t i = 0; i < type.Count(value); ++i) {
                CollectTemplates(*element, type.Element(value, i), out);
            }
        }
        break;
    case ValueKind::Record:
        if (const RecordInfo* record = type.Record()) {
            for (const FieldInfo& field : record->fields) {
                CollectTemplates(*field.type, field.Get(value), out);
            }
        }
        break;
    default:
        break;
    }
}

void CollectTemplates(const GameObject& root, std::vector<const GameObject*>& out) {
    ForSubtree(root, [&](const GameObject& object) {
        for (const auto& component : object.Components()) {
            // Components without type information have no fields to look through and are passed
            // over.
            if (const TypeInfo* type = component->GetTypeInfo()) {
                for (const FieldInfo& field : type->fields) {
                    CollectTemplates(*field.type, field.Get(static_cast<const void*>(component.get())), out);
                }
            }
        }
    });
}

// Template names to the files they were read from, found the way the content library finds them.
std::map<std::string, std::string, std::less<>> TemplateFiles(const ContentLibrary& content) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string, std::less<>> files;
    if (content.Directory().empty()) {
        return files;
    }
    const Json& manifest = content.Manifest();
    // The manifest may name another folder; anything but a string there leaves the default in
    // place.
    std::string folder = "templates";
    if (manifest.is_object() && manifest.contains("templates") && manifest["templates"].is_string()) {
        folder = manifest["templates"].get<std::string>();
    }
    const fs::path dir = content.Directory() / folder;
    if (!fs::is_directory(dir)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            // The key is the file name without folder or extension, so "a/Tree.json" gives "Tree".
            // With the same name in two folders, emplace keeps the one met first.
            files.emplace(entry.path().stem().string(), entry.path().string());
        }
    }
    return files;
}

std::string SceneFile(const ContentLibrary& content, int index) {
    const Json& manifest = content.Manifest();
    if (!content.Directory().empty() && manifest.is_object() && manifest.contains("scenes") &&
        manifest["scenes"].is_array() && static_cast<std::size_t>(index) < manifest["scenes"].size() &&
        manifest["scenes"][static_cast<std::size_t>(index)].is_string()) {
        return (content.Directory() / manifest["scenes"][static_cast<std::size_t>(index)].get<std::string>())
            .string();
    }
    // The text only serves error messages, so a scene without a usable manifest entry is named by
    // its index, such as "scene 2".
    return "scene " + std::to_string(index);
}

} // namespace

void AnimationSystem::ValidateTree(const GameObject& root, const std::string& file) const {
    ForSubtree(root, [&](const GameObject& object) {
        std::vector<Animator*> animators;
        object.GetComponents(animators);
        for (const Animator* animator : animators) {
            const std::string field = "Animator.m_Controller";
            if (animator->m_Controller.empty()) {
                throw SceneDataError(file, object.Path(), field, "names no animation controller");
            }
            const AnimatorController* controller = m_Library.Find(animator->m_Controller);
            if (controller == nullptr) {
                throw SceneDataError(file, object.Path(), field,
                                     "no animation controller \"" + animator->m_Controller + "\"");
            }
            for (const AnimationClip& clip : controller->Clips()) {
                for (std::size_t e = 0; e < clip.events.size(); ++e) {
                    const AnimationEvent& event = clip.events[e];
                    // One fitting method on one component is enough. The last method with the
                    // right name is remembered apart from that, so the error can tell a missing
                    // method from one with the wrong kind of argument.
                    const MethodInfo* named = nullptr;
                    bool matched = false;
                    for (const auto& component : object.Components()) {
                        const TypeInfo* type = component->GetTypeInfo();
                        if (type == nullptr) {
                            continue;
                        }
                        for (const MethodInfo& m : type->methods) {
                            if (m.name == event.method) {
                                named = &m;
                                matched = matched || m.parameter == event.argument.kind;
                            }
                        }
                    }
                    if (matched) {
                        continue;
                    }
                    const std::string which = "controller \"" + controller->Name() + "\", clip \"" +
                                              clip.name + "\", event at " + FloatText(event.time) + ": ";
                    if (named == nullptr) {
                        throw SceneDataError(file, object.Path(), field,
                                             which + "no component of this object declares a method \"" +
                                                 event.method + "\"");
                    }
                    throw SceneDataError(file, object.Path(), field,
                                         which + "\"" + event.method + "\" takes " +
                                             ArgumentText(named->parameter) + ", but the event passes " +
                                             ArgumentText(event.argument.kind));
                }
            }
        }
    });
}

void AnimationSystem::Validate(const ContentLibrary& content) const {
    const auto templateFiles = TemplateFiles(content);
    // Templates may be reached by several ways or refer back to themselves; each root is checked
    // the first time it is taken from the pending list and dropped after that, which ends the
    // loop.
    std::set<const GameObject*> seen;
    std::vector<const GameObject*> pending;
    for (int i = 0; i < content.SceneCount(); ++i) {
        const std::string file = SceneFile(content, i);
        for (const GameObject* root : content.SceneRoots(i)) {
            ValidateTree(*root, file);
            CollectTemplates(*root, pending);
        }
    }
    // Every template in the folder, and any other that the data refers to (tests add them as text).
    for (const auto& [name, file] : templateFiles) {
        if (const GameObject* root = content.FindTemplate(name)) {
            pending.push_back(root);
        }
    }
    while (!pending.empty()) {
        const GameObject* root = pending.back();
        pending.pop_back();
        if (!seen.insert(root).second) {
            continue;
        }
        // Templates that were not read from the folder have no file, so the message names the
        // template instead.
        const auto it = templateFiles.find(root->Name());
        ValidateTree(*root, it != templateFiles.end() ? it->second : "template \"" + root->Name() + "\"");
        CollectTemplates(*root, pending);
    }
}

void AnimationSystem::AnimatorsChanged(Scene& scene) {
    // Only marks the list. This can be called from an event in the middle of Animate, where a
    // rebuild would move the slots under the running loop.
    m_Scene = &scene;
    m_Dirty = true;
}

void AnimationSystem::SceneLoaded() {
    if (Engine* engine = Engine::TryGet()) {
        m_Scene = &engine->GetScene();
    }
    m_Dirty = true;
}

void AnimationSystem::Rebuild() {
    // Cleared first, so that a change reported from here on asks for another rebuild.
    m_Dirty = false;
    m_Animators.clear();
    m_Asleep.clear();
    Scene* scene = m_Scene;
    if (scene == nullptr) {
        Engine* engine = Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        scene = &engine->GetScene();
    }
    scene->FindObjectsOfType(m_Found);
    for (Animator* animator : m_Found) {
        // A sleeper stays asleep across a rebuild but may land in another slot. Its slot number
        // must follow, since Wake and CatchUp use it to find its flag and its place in the frame.
        const bool asleep = animator->m_Sleep == this;
        if (asleep) {
            animator->m_SleepSlot = m_Animators.size();
        }
        m_Animators.emplace_back(animator);
        m_Asleep.push_back(asleep ? 1 : 0);
    }
    m_Found.clear();
}

AnimationSystem::~AnimationSystem() {
    for (const Ref<Animator>& ref : m_Animators) {
        // Sleepers hold a pointer to this system and need its step runs to catch up, so they are
        // woken while the members still exist.
        if (Animator* animator = ref.Get(); animator != nullptr && animator->m_Sleep == this) {
            animator->Wake();
        }
    }
}

void AnimationSystem::CatchUpSleepers() {
    for (std::size_t i = 0; i < m_Animators.size(); ++i) {
        if (m_Asleep[i] != 0) {
            if (Animator* animator = m_Animators[i].Get()) {
                animator->CatchUp();
            }
        }
    }
    // The runs can go only now that every sleeper in the list has taken its missed frames from
    // them.
    m_Steps.clear();
}

void AnimationSystem::Animate(float dt) {
    if (m_Dirty) {
        Rebuild();
    }
    // Equal steps share one run: frames of 0.02, 0.02 and 0.03 give the runs {0.02, last 2} and
    // {0.03, last 3}. A new run starts only when the step differs.
    if (m_Steps.empty() || BitsOf(m_Steps.back().dt) != BitsOf(dt)) {
        if (m_Steps.size() >= 256) {
            CatchUpSleepers(); // a window's frames differ: the list stays short
        }
        m_Steps.push_back(StepRun{dt, m_Frames + 1});
    }
    // Counted before the loop, so during it FramesDoneFor gives this frame to slots up to m_Turn
    // and the previous one to later slots. A sleeper woken by an event therefore gets this frame
    // once: by catching up if its slot has passed, by the loop if not.
    ++m_Frames;
    m_Steps.back().last = m_Frames;
    // Indexing: events may enable Animators, which only marks the list for the next frame.
    for (std::size_t i = 0; i < m_Animators.size(); ++i) {
        if (m_Asleep[i] != 0) {
            continue;
        }
        m_Turn = i;
        Animator* animator = m_Animators[i].Get();
        // The order of the tests matters: Advance returns false when an event destroyed the
        // Animator, and nothing of it may be touched then. An event may also have disabled it,
        // hence the second look before it is put to sleep.
        if (animator != nullptr && animator->IsActiveAndEnabled() && animator->Advance(dt) &&
            animator->IsActiveAndEnabled() && animator->CanSleep()) {
            m_Asleep[i] = 1;
            animator->m_Sleep = this;
            animator->m_SleepSlot = i;
            // This frame's step is already done, so the missed frames begin with the next one.
            animator->m_SleptAt = m_Frames;
        }
    }
    // Outside the loop every slot counts as having had the latest frame.
    m_Turn = ~std::size_t{0};
}

} // namespace tw
