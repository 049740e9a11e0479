#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {

struct ChildResult {
    int exitCode = -1;
    std::string output; // standard output, and standard error after it when asked for
};

// The full path of a program on PATH, or none.
std::optional<std::string> FindOnPath(const std::string& program);

// Runs a program with these arguments (nothing goes through a shell) and waits for it; withErrors
// catches its standard error in the output too. Children get software GL, a dummy audio driver and, in
// sanitizer builds, no leak check (Mesa and D-Bus leave allocations behind in modules they have
// already unloaded).
ChildResult RunChild(const std::vector<std::string>& args, bool withErrors = false);

// Runs a windowed program under `xvfb-run -a` (a 1280x1024 screen). Several started at once can race
// for one display number; the loser fails at start-up, so a run that leaves no expectedFile goes again.
ChildResult RunUnderXvfb(const std::string& xvfbRun, const std::vector<std::string>& program,
                         const std::string& expectedFile);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    glm::vec3 At(int x, int y) const; // 0..1 per channel
};

std::optional<Image> LoadPng(const std::string& path);

} // namespace tw::test
