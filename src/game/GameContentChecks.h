#pragma once

namespace tw {
class ContentLibrary;
}

// Checks the game's rules on its scene data that the engine cannot know: each of the game's single
// controllers (GameManager, the army, the HUD, the camera, the buildings) is in a scene at most once.
// Throws SceneDataError naming the file, the second object and the component. The tutorial's steps are
// checked as TutorialController::ValidateContent says, the zones' tags as CharacterZones::ValidateContent.
void ValidateGameContent(const tw::ContentLibrary& content);
