#pragma once

#include <span>
#include <string_view>

class CharController;
namespace tw {
class ContentLibrary;
class GameObject;
} // namespace tw

// What a character does when its trigger volume enters or leaves a zone, found by the zone's tag. A tag
// not in the table is no zone: nothing happens. Every tag in the table must be one the content declares.
struct CharacterZone {
    enum class Answers { EveryCharacter, Leader };
    using Handler = void (*)(CharController& character, const tw::GameObject& zone);

    std::string_view tag;
    Answers onEnter;
    Handler enter; // none: entering does nothing
    Answers onLeave;
    Handler leave; // none: leaving does nothing
};

class CharacterZones {
public:
    CharacterZones() = delete;

    static std::span<const CharacterZone> All();
    // The zone with this tag, or none.
    static const CharacterZone* Find(std::string_view tag);
    // Run the zone's handler for this character (entering or leaving), if it answers this character.
    static void Enter(CharController& character, const tw::GameObject& zone);
    static void Leave(CharController& character, const tw::GameObject& zone);

    // Every zone's tag is among the tags of the content's game.json, when the content (read from a folder)
    // has characters; throws SceneDataError naming game.json and "tags" for the first one missing.
    static void ValidateContent(const tw::ContentLibrary& content);
};
