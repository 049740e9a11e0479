#pragma once

#include "game/tutorial/TutorialProps.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <string>
#include <string_view>
#include <vector>

namespace tw {
class ContentLibrary;
}

// The guided first play: six steps, each ended by the part of the game where its action happens (the
// caller checks m_TutorialIndex, then calls EndStep). Hides the buildings the player has not come to yet
// and reveals each when the leader comes near, puts a marker over the current target and turns the
// leader's arrow towards it from afar. Removes itself once every step is done.
class TutorialController : public tw::Component {
public:
    // Gone once the tutorial is complete: callers test that it exists.
    inline static tw::Ref<TutorialController> m_Instance;

    static constexpr std::string_view TUTORIAL_SAVE_KEY = "TutorialID";
    static constexpr int STEP_UNLOCK_PLOT = 0;
    static constexpr int STEP_HARVEST = 1;
    static constexpr int STEP_COLLECT_PRODUCE = 2;
    static constexpr int STEP_EXCHANGE = 3;
    static constexpr int STEP_BARRACKS = 4;
    static constexpr int STEP_GATE = 5;
    // Nothing in the game ends a seventh step, so the scene must hold exactly these.
    static constexpr int STEP_COUNT = 6;

    tw::Ref<tw::GameObject> m_Arrow;
    std::vector<TutorialProps> m_TutorialProperties;
    // Hidden for as long as the scene runs with the tutorial on; the next load after it shows them.
    std::vector<tw::Ref<tw::GameObject>> m_HidenObjectsDurionTutorial;
    int m_TutorialIndex = 0;

    bool IsTutorial() const;
    void EndStep();
    void CheckTutorial();
    void Init();
    void HideMarker();

    // Whether the tutorial exists and awaits this step.
    static bool IsAtStep(int step);
    // Ends the step when the tutorial exists and awaits it; what every part that ends a step calls.
    static void EndStepIfAt(int step);

    // The step list must hold the six steps, the last three with their targets, and every step's building
    // must be in the scene. Throws SceneDataError naming the step.
    static void ValidateContent(const tw::ContentLibrary& content);

    void Awake() override;
    void Start() override;
    void Update() override;

    static void Reflect(tw::TypeBuilder<TutorialController>& t);

private:
    bool m_CanShowPlayerArrow = false;

    void ShowMarker(const tw::GameObject& target, const TutorialProps& step);
    void RemoveSelf();
    // Shows or hides the building a step reveals (steps 2 to 5); other steps have none.
    static void ShowBuilding(int step, bool enable);
};
