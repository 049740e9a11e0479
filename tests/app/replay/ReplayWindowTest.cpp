// Records a scripted session in the window under Xvfb (the tutorial, a purchase, a battle), replays it
// headless against every checkpoint, and checks that a recording altered in one input is caught at the
// frame where the game first goes another way.
#include "app/session/SessionRecording.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>

namespace tw::test {
namespace {

ChildResult Replay(const std::filesystem::path& file) {
    return RunChild({TW_GAME_PATH, "--headless", "--replay", file.string(), "--log-level", "warn"}, true);
}

std::vector<RecordedEvent> ReadAll(RecordingReader& reader) {
    std::vector<RecordedEvent> events;
    for (RecordedEvent e = reader.Next(); e.kind != RecordedEvent::Kind::End; e = reader.Next()) {
        events.push_back(e);
    }
    return events;
}

// One windowed run (the costly part) for both: the replay of the recording as made, then of a copy with
// the stick turned round on one frame in the middle of a walk.
TEST(ReplayWindow, TheWindowedSessionReplaysHeadlessAndAnAlteredInputIsCaughtWhereItActs) {
    const auto xvfb = FindOnPath("xvfb-run");
    if (!xvfb) {
        GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb); the window test needs it";
    }
    TempDir dir;
    const std::filesystem::path data = dir.Path() / "data";
    const std::string script =
        std::string(std::getenv("TW_SOURCE_DIR")) + "/tests/app/replay/scripted_session.json";
    const ChildResult run = RunUnderXvfb(*xvfb,
                                         {TW_GAME_PATH, "--width", "180", "--height", "320", "--data-dir",
                                          data.string(), "--input-script", script, "--log-level", "warn"},
                                         (data / "recordings").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto recordings = SessionRecorder::List(data / "recordings");
    ASSERT_EQ(recordings.size(), 1u);

    RecordingReader reader(recordings.front());
    std::vector<RecordedEvent> events = ReadAll(reader);
    EXPECT_FALSE(reader.Truncated());
    int checkpoints = 0;
    int buttons = 0;
    int pauses = 0;
    for (const RecordedEvent& e : events) {
        checkpoints += e.kind == RecordedEvent::Kind::Checkpoint ? 1 : 0;
        pauses += e.kind == RecordedEvent::Kind::Pause ? 1 : 0;
        buttons += e.kind == RecordedEvent::Kind::Frame ? e.input.buttonCount : 0;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, RecordedEvent::Kind::Quit);
    // Two minutes of play, a checkpoint every 10 s; the focus lost once; the start overlay, the barracks'
    // buy button and the won screen's home button each held and let go.
    EXPECT_GE(checkpoints, 12);
    EXPECT_EQ(pauses, 1);
    EXPECT_GE(buttons, 6);

    const ChildResult replay = Replay(recordings.front());
    EXPECT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_NE(replay.output.find("every frame and all " + std::to_string(checkpoints) +
                                 " checkpoints agree with the recording"),
              std::string::npos)
        << replay.output;
    EXPECT_EQ(replay.output.find("differ"), std::string::npos) << replay.output;

    long frame = 0;
    long altered = 0;
    for (RecordedEvent& e : events) {
        if (e.kind != RecordedEvent::Kind::Frame || e.input.paused) {
            continue;
        }
        ++frame;
        if (frame > 1200 && glm::length(e.input.joystick) > 0.9f) {
            e.input.joystick = -e.input.joystick;
            altered = frame;
            break;
        }
    }
    ASSERT_GT(altered, 0) << "no walk after frame 1200";
    const std::filesystem::path file = dir.Path() / "altered.twrec";
    {
        auto writer = SessionRecorder::Create(file, reader.Header());
        for (const RecordedEvent& e : events) {
            writer->Write(e);
        }
    }
    const ChildResult changed = Replay(file);
    EXPECT_EQ(changed.exitCode, 1) << changed.output;
    // "replay: frame N (...) is the first that differs"
    const std::string named = "replay: frame ";
    const std::size_t at = changed.output.find(named);
    ASSERT_NE(at, std::string::npos) << changed.output;
    ASSERT_NE(changed.output.find("is the first that differs", at), std::string::npos) << changed.output;
    const long caught = std::stol(changed.output.substr(at + named.size()));
    // The army's physics steps read the stick, so the army goes another way in that very frame.
    EXPECT_EQ(caught, altered) << changed.output;
    // The checkpoints before it agree, the ones after it do not.
    EXPECT_NE(changed.output.find("agrees"), std::string::npos) << changed.output;
    EXPECT_NE(changed.output.find("differs: "), std::string::npos) << changed.output;
}

} // namespace
} // namespace tw::test
