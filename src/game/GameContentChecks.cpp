/*
 * Walks the scenes and templates of the loaded content and throws at the first breach of a game
 * rule. Each scene gets its own SceneSingles, which remembers where it met each controller, and
 * its cannons are checked on the same roots. Templates are checked for cannons alone, and the
 * tutorial's and the zones' own checks run last.
 */
#include "game/GameContentChecks.h"

#include "game/army/CharacterZones.h"
#include "game/army/PlayerController.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/CannonController.h"
#include "game/core/GameManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameUIController.h"
#include "game/tutorial/TutorialController.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

#include <string>
#include <vector>

namespace {

// The first object found with a component of type T under one scene's roots; a second one is an error.
template <class T> class OnlyOne {
public:
    // The pointer is kept, not the text, so the name must outlive this object; the string literals
    // below do.
    explicit OnlyOne(const char* typeName) : m_TypeName(typeName) {}

    void Visit(const tw::GameObject& object, const std::string& file) {
        if (object.GetComponent<T>() == nullptr) {
            return;
        }
        // The path doubles as the flag: empty means that none was met yet, otherwise it names the
        // first object in the error.
        if (m_First.empty()) {
            m_First = object.Path();
            return;
        }
        throw tw::SceneDataError(file, object.Path(), m_TypeName,
                                 std::string("a second ") + m_TypeName + " in one scene (the first is on " +
                                     m_First + "); the game has one");
    }

private:
    const char* m_TypeName;
    std::string m_First;
};

// Its state gathers over the roots of a scene, so two controllers under different roots are still
// noticed.
struct SceneSingles {
    OnlyOne<GameManager> game{"GameManager"};
    OnlyOne<PlayerController> army{"PlayerController"};
    OnlyOne<GameUIController> hud{"GameUIController"};
    OnlyOne<CameraController> camera{"CameraController"};
    OnlyOne<BuildingsManager> buildings{"BuildingsManager"};

    void Visit(const tw::GameObject& object, const std::string& file) {
        game.Visit(object, file);
        army.Visit(object, file);
        hud.Visit(object, file);
        camera.Visit(object, file);
        buildings.Visit(object, file);
        // A parent is visited before its children, so of two on one branch the lower is reported
        // as the second.
        for (const tw::Transform* child : object.GetTransform().Children()) {
            Visit(child->GetGameObject(), file);
        }
    }
};

// A cannon waits a random time between its two fire rates before each throw; the range must run upwards.
void CheckCannons(const tw::GameObject& object, const std::string& file) {
    if (const CannonController* cannon = object.GetComponent<CannonController>()) {
        // Equal rates pass and give a fixed wait: 2 to 2 is accepted, 3 to 2 throws.
        if (cannon->m_MinFireRate > cannon->m_MaxFireRate) {
            throw tw::SceneDataError(
                file, object.Path(), "CannonController.m_MinFireRate",
                "the wait between throws runs from " + tw::FloatText(cannon->m_MinFireRate) + " to " +
                    tw::FloatText(cannon->m_MaxFireRate) + " seconds: the minimum is above m_MaxFireRate");
        }
    }
    for (const tw::Transform* child : object.GetTransform().Children()) {
        CheckCannons(child->GetGameObject(), file);
    }
}

} // namespace

void ValidateGameContent(const tw::ContentLibrary& content) {
    for (int i = 0; i < content.SceneCount(); ++i) {
        // Made anew for each scene; shared between them, it would reject the same controller in a
        // second scene.
        SceneSingles singles;
        for (const tw::GameObject* root : content.SceneRoots(i)) {
            singles.Visit(*root, content.FileOf(*root));
            CheckCannons(*root, content.FileOf(*root));
        }
    }
    // Controllers in templates are not counted against a scene.
    for (const tw::GameObject* root : content.TemplateRoots()) {
        CheckCannons(*root, content.FileOf(*root));
    }
    TutorialController::ValidateContent(content);
    CharacterZones::ValidateContent(content);
}
