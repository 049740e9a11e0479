/*
 * Checks that the table of character zones, the tags in game.json and the content validation
 * agree. The shipped manifest must declare every zone's tag, and small games written to a
 * temporary directory show what validation does when tags are absent. With a character in a scene
 * one missing tag is an error that names the file, the field and the tag; without characters no
 * zone tag is needed.
 */
#include "game/army/CharacterZones.h"

#include "ArmyFixture.h"
#include "game/GameContentChecks.h"
#include "platform/core/Content.h"
#include "platform/core/Reflection.h"
#include "support/ShippedGame.h"
#include "support/TestEngine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A manifest without "tags" makes at() throw, so the test fails instead of going on with an empty
// list.
std::vector<std::string> ShippedTags() {
    const std::filesystem::path manifest = tw::test::ShippedContentDir() / "game.json";
    return tw::ContentLibrary::ParseFile(manifest, manifest.string())
        .at("tags")
        .get<std::vector<std::string>>();
}

TEST(CharacterZones, EachTagIsOneTheShippedContentDeclaresAndAppearsOnce) {
    const std::vector<std::string> tags = ShippedTags();
    for (const CharacterZone& zone : CharacterZones::All()) {
        EXPECT_NE(std::find(tags.begin(), tags.end(), zone.tag), tags.end()) << zone.tag;
        // Compares addresses, not contents: if two entries shared a tag, Find could return only
        // one of them and the other would fail here. The loop variable must therefore stay a
        // reference.
        EXPECT_EQ(CharacterZones::Find(zone.tag), &zone) << zone.tag;
    }
    EXPECT_EQ(CharacterZones::Find("Crop"), nullptr); // a crop's own tag is no zone: its "FarmTrigger" is
}

// A game with a character whose game.json declares every zone tag but one.
class ZoneTagMissing : public ::testing::TestWithParam<std::string> {};

TEST_P(ZoneTagMissing, IsRefusedAtLoadNamingGameJsonTagsAndTheTag) {
    army_test::RegisterTypes();
    tw::test::TempDir dir;
    std::string tags;
    for (const CharacterZone& zone : CharacterZones::All()) {
        if (zone.tag != GetParam()) {
            // The first tag gets no comma in front, so two tags come out as "A", "B".
            tags += (tags.empty() ? "\"" : ", \"") + std::string(zone.tag) + "\"";
        }
    }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before LoadDirectory reads it.
    std::ofstream(dir.Path() / "Army.json")
        << R"({"objects": [{"name": "Leader", "components": [{"type": "CharController"}]}]})";
    std::ofstream(dir.Path() / "game.json")
        << R"({"layers": ["Default"], "tags": [)" + tags + R"(], "scenes": ["Army.json"]})";
    tw::test::TestEngine t;
    t.Content().LoadDirectory(dir.Path());
    try {
        ValidateGameContent(t.Content());
        // Reached only when validation throws nothing.
        FAIL() << "no error";
    } catch (const tw::SceneDataError& e) {
        EXPECT_EQ(e.File(), (dir.Path() / "game.json").string());
        EXPECT_EQ(e.Field(), "tags");
        // The quotes are part of the search, so a longer tag that merely contains this one does
        // not match.
        EXPECT_NE(std::string(e.what()).find('"' + GetParam() + '"'), std::string::npos) << e.what();
    }
}

// Supplies one case per table entry, so a new zone is covered without touching this test.
std::vector<std::string> ZoneTags() {
    std::vector<std::string> tags;
    for (const CharacterZone& zone : CharacterZones::All()) {
        tags.emplace_back(zone.tag);
    }
    return tags;
}

TEST(CharacterZones, AGameWithoutCharactersNeedsNoZoneTags) {
    army_test::RegisterTypes();
    tw::test::TempDir dir;
    std::ofstream(dir.Path() / "Empty.json") << R"({"objects": []})";
    std::ofstream(dir.Path() / "game.json")
        << R"({"layers": ["Default"], "tags": [], "scenes": ["Empty.json"]})";
    tw::test::TestEngine t;
    t.Content().LoadDirectory(dir.Path());
    EXPECT_NO_THROW(ValidateGameContent(t.Content()));
}

INSTANTIATE_TEST_SUITE_P(EachZone, ZoneTagMissing, ::testing::ValuesIn(ZoneTags()),
                         [](const ::testing::TestParamInfo<std::string>& c) { return c.param; });

} // namespace
