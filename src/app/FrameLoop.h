#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tw {

class GameSession;

// One frame of the windowed game: nothing while it goes on, the program's exit status when it ends.
using FrameStep = std::function<std::optional<int>()>;

// Runs frames until one ends the game and returns its exit status. On the desktop that is a plain loop;
// in the browser the page's animation frames call the step, and this returns to the browser at once and
// for good (whatever the step captured by reference stays alive, as the call's stack is never unwound).
int RunFrameLoop(FrameStep step);

// The page around the game in the browser; no-ops on the desktop.
class BrowserPage {
public:
    // `hidden` runs as soon as the page is hidden (another tab, the phone's home screen): no frame runs
    // until it is shown again, so the game pauses and saves from there, and what it saved is kept at once.
    BrowserPage(std::string dataDir, std::function<void()> hidden);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // Whether threads can be started: not in a browser page, where the store writes on the frame loop.
    static bool HasThreads();
    // Whether the page was shown again since the last call.
    bool TakeShown();
    // The running game, for the page's read-only probe (what the browser test reads).
    void Watch(GameSession& session);
    // After every frame: copies the data directory to the browser's own storage if a file in it changed
    // since the last copy, so what the store committed outlives a reload or a closed tab.
    void AfterFrame();
    void OnHidden();

private:
    std::string m_DataDir;
    std::function<void()> m_Hidden;
    bool m_Shown = false;
    long long m_Stamp = -1;

    void KeepStored();
};

} // namespace tw
