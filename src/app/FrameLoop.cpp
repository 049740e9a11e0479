/*
 * Drives the game's frames in two ways, chosen at compile time. In the browser the page calls the
 * step, and BrowserPage ties the game to the page: hiding it runs the game's callback and then
 * stores the data directory, and the end of each frame stores it again if it changed. On the
 * desktop a plain loop calls the step and the page's methods do nothing.
 */
#include "app/FrameLoop.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#ifdef __EMSCRIPTEN__
#include "app/web/PageProbe.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace tw {

#ifdef __EMSCRIPTEN__

namespace {

// The test is whether a status is present, not its value, so an exit status of 0 ends the loop
// too.
void BrowserFrame(void* argument) {
    auto* step = static_cast<FrameStep*>(argument);
    if ((*step)()) {
        // The game ended (it quit): the page keeps its last picture.
        emscripten_cancel_main_loop();
    }
}

// Acts on hiding alone; that the page is shown again is found by polling in TakeShown.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void* user) {
    auto* page = static_cast<BrowserPage*>(user);
    if (event->hidden) {
        page->OnHidden();
    }
    return EM_FALSE;
}

// Every file's change time and size in the data directory, folded into one number.
long long DataDirStamp(const std::string& dataDir) {
    long long stamp = 0;
    std::error_code ec;
    // A directory that cannot be opened gives an empty range here, which leaves the stamp at 0.
    // Subfolders are skipped, so changes inside them do not count.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec)) {
        std::error_code fileError;
        if (!entry.is_regular_file(fileError)) {
            continue;
        }
        const auto size = static_cast<long long>(entry.file_size(fileError));
        const auto time = entry.last_write_time(fileError).time_since_epoch().count();
        stamp = stamp * 1000003LL + static_cast<long long>(time) * 31LL + size;
    }
    return stamp;
}

} // namespace

int RunFrameLoop(FrameStep step) {
    // The step lives as long as the page; the browser calls it at every animation frame.
    emscripten_set_main_loop_arg(BrowserFrame, new FrameStep(std::move(step)), 0, EM_TRUE);
    // Not reached: with EM_TRUE the call above leaves by a JavaScript exception.
    return 0;
}

BrowserPage::BrowserPage(std::string dataDir, std::function<void()> hidden)
    : m_DataDir(std::move(dataDir)), m_Hidden(std::move(hidden)) {
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibilityChange);
}

// The callback holds this object's address, so it is removed before the object goes.
BrowserPage::~BrowserPage() {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    SetProbedSession(nullptr);
}

void BrowserPage::Watch(GameSession& session) {
    SetProbedSession(&session);
}

void BrowserPage::AfterFrame() {
    CountProbedFrame();
    KeepStored();
}

bool BrowserPage::HasThreads() {
    return false;
}

// OnHidden sets m_Shown, and it stays set while the page is still hidden. The first call that
// finds the page visible returns true and clears it; the next returns false.
bool BrowserPage::TakeShown() {
    EmscriptenVisibilityChangeEvent status{};
    const bool visible =
        emscripten_get_visibility_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && !status.hidden;
    const bool shown = m_Shown && visible;
    if (shown) {
        m_Shown = false;
    }
    return shown;
}

// The game's callback runs before KeepStored so that whatever it saves is part of the stamp and
// gets copied.
void BrowserPage::OnHidden() {
    m_Shown = true;
    m_Hidden();
    KeepStored();
}

// m_Stamp starts at -1 and an empty directory stamps as 0, so even that leads to a first copy.
void BrowserPage::KeepStored() {
    const long long stamp = DataDirStamp(m_DataDir);
    if (stamp == m_Stamp) {
        return;
    }
    m_Stamp = stamp;
    // The page's script copies the folder into IndexedDB, one copy at a time (web/pre.js).
    EM_ASM({ Module.twKeepStored(); });
}

#else

int RunFrameLoop(FrameStep step) {
    for (;;) {
        if (const std::optional<int> status = step()) {
            return *status;
        }
    }
}

BrowserPage::BrowserPage(std::string dataDir, std::function<void()> hidden)
    : m_DataDir(std::move(dataDir)), m_Hidden(std::move(hidden)) {}

BrowserPage::~BrowserPage() = default;

void BrowserPage::Watch(GameSession&) {}

void BrowserPage::AfterFrame() {}

bool BrowserPage::HasThreads() {
    return true;
}

bool BrowserPage::TakeShown() {
    return false;
}

void BrowserPage::OnHidden() {}

void BrowserPage::KeepStored() {}

#endif

} // namespace tw
