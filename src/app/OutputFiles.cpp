/*
 * Checks a named output file before anything is written, and finds unused names for new ones. Both
 * functions only look at the file system and create nothing.
 */
#include "app/OutputFiles.h"

#include <system_error>

namespace tw {

std::optional<std::string> OutputFileProblem(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        return "an empty file name";
    }
    const fs::path file(path);
    if (!file.has_filename()) {
        return "\"" + path + "\" names a folder, not a file";
    }
    // A bare "shot.png" has no parent path, so the current folder is checked.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return "the folder \"" + folder.string() + "\" does not exist";
    }
    if (fs::is_directory(file, ec)) {
        return "\"" + path + "\" is a folder";
    }
    return std::nullopt;
}

std::filesystem::path NextFreeFile(const std::filesystem::path& dir, const std::string& stem,
                                   const std::string& extension) {
    std::error_code ec;
    std::filesystem::path file = dir / (stem + extension);
    // With an error code, exists returns false on failure instead of throwing, which ends the
    // search.
    for (int n = 2; std::filesystem::exists(file, ec); ++n) {
        file = dir / (stem + "-" + std::to_string(n) + extension);
    }
    return file;
}

} // namespace tw
