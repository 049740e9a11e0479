/*
 * Runs other programs for tests and reads back their output, exit code and saved pictures.
 * RunChild does no PATH search of its own, so a bare program name goes through FindOnPath first.
 * RunUnderXvfb puts a virtual display in front of the command and repeats RunChild while an
 * attempt leaves nothing usable. LoadPng turns a picture on disk into an Image, whose pixels At
 * reads.
 */
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tw::test {

std::optional<std::string> FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string paths = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        const std::size_t end = std::min(paths.find(':', start), paths.size());
        const std::string candidate = paths.substr(start, end - start) + "/" + program;
        // Empty entries are skipped: "/a::/b" tries /a and /b, and the last step sets start to 7,
        // past the size of 6, which ends the loop.
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildResult RunChild(const std::vector<std::string>& args, bool withErrors) {
    std::vector<std::string> env;
    std::string asanOptions = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("ASAN_OPTIONS=")) {
            // The caller's own options stay, and detect_leaks=0 is appended last so that it
            // overrides an earlier setting.
            asanOptions = entry + ":";
        } else {
            env.push_back(entry);
        }
    }
    env.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    env.push_back(asanOptions + "detect_leaks=0");
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Both pointer arrays borrow from args and env, so neither may change before the spawn.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    ChildResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (withErrors) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop below would never see end of file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    // Drain the pipe before waiting: a child that fills it blocks until someone reads, and would
    // never exit.
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1, the same as one that never started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ChildResult RunUnderXvfb(const std::string& xvfbRun, const std::vector<std::string>& program,
                         const std::string& expectedFile) {
    std::vector<std::string> args{xvfbRun, "-a", "-s", "-screen 0 1280x1024x24"};
    args.insert(args.end(), program.begin(), program.end());
    ChildResult result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = RunChild(args);
        // A file already there before the call also ends the loop after one attempt.
        if (result.exitCode == 0 || std::filesystem::exists(expectedFile)) {
            break;
        }
    }
    return result;
}

glm::vec3 Image::At(int x, int y) const {
    // Rows are packed without padding: at width 4, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
    // Coordinates are not range-checked.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
}

std::optional<Image> LoadPng(const std::string& path) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // Asking for 3 channels converts grey or alpha pictures too, which At's stride relies on.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (data == nullptr) {
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgb.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    stbi_image_free(data);
    return image;
}

} // namespace tw::test
