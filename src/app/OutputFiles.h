#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tw {

// Why a file cannot be written where it is named (its folder is missing, or a folder is there), or
// nothing when writing it can be tried.
std::optional<std::string> OutputFileProblem(const std::string& path);

// dir/stem.ext, or dir/stem-2.ext, dir/stem-3.ext, ...: the first name nothing is written at yet, so
// a new file never replaces an earlier one.
std::filesystem::path NextFreeFile(const std::filesystem::path& dir, const std::string& stem,
                                   const std::string& extension);

} // namespace tw
