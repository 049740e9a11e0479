/*
 * Checks the two helpers for files the program writes, against real files and folders in a
 * temporary directory: one picks a name not yet taken, the other says in words why a path cannot
 * be written.
 */
#include "app/OutputFiles.h"

#include "support/TestEngine.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

TEST(NextFreeFile, NeverNamesAFileThatIsAlreadyThere) {
    TempDir dir;
    std::vector<std::string> names;
    for (int press = 0; press < 3; ++press) {
        const std::filesystem::path file = NextFreeFile(dir.Path(), "screenshot-2026-01-01_09-00-00", ".png");
        names.push_back(file.filename().string());
        // The file has to exist before the next round asks, or the same name would come back three
        // times.
        std::ofstream(file) << "png " << press;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"screenshot-2026-01-01_09-00-00.png",
                                               "screenshot-2026-01-01_09-00-00-2.png",
                                               "screenshot-2026-01-01_09-00-00-3.png"}));
    // The first file still holding its own text shows that later rounds did not write over it.
    std::ifstream first(dir.Path() / names[0]);
    std::string text;
    std::getline(first, text);
    EXPECT_EQ(text, "png 0");
}

TEST(OutputFileProblem, NamesWhatStopsTheWrite) {
    TempDir dir;
    EXPECT_FALSE(OutputFileProblem((dir.Path() / "shot.png").string()));
    // A bare name has no folder part, which must not be reported as a missing folder.
    EXPECT_FALSE(OutputFileProblem("relative-shot.png"));
    EXPECT_EQ(OutputFileProblem((dir.Path() / "missing" / "shot.png").string()),
              "the folder \"" + (dir.Path() / "missing").string() + "\" does not exist");
    EXPECT_EQ(OutputFileProblem(dir.Path().string()), "\"" + dir.Path().string() + "\" is a folder");
    EXPECT_EQ(OutputFileProblem(""), "an empty file name");
}

} // namespace
} // namespace tw::test
