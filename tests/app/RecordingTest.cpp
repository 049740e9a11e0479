/*
 * Checks the session recorder, its file format and the replay built on it. The small tests write a
 * fixed list of events through SessionRecorder, read the file back with RecordingReader, and
 * damage its bytes to see how the reader answers. The last two use the game's own content: one
 * plays a session and records it, replays it headless and starts a scenario from its tenth second;
 * the other feeds ScenarioRunner scenarios it must refuse. The helpers at the top supply the
 * header, the events and raw file access.
 */
#include "app/session/ScenarioRunner.h"
#include "app/session/SessionRecording.h"
#include "app/session/SessionReplay.h"
#include "game/army/PlayerController.h"
#include "platform/core/Transform.h"
#include "support/TestEngine.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tw::test {
namespace {

// Needs TW_SOURCE_DIR in the environment: getenv returns null without it, and a path cannot be
// built from null.
std::filesystem::path GameContent() {
    return std::filesystem::path(std::getenv("TW_SOURCE_DIR")) / "content";
}

RecordingHeader SomeHeader(UtcTime clock = UtcTime::FromCivil(2026, 5, 1, 12, 0, 0)) {
    RecordingHeader h;
    h.game = GameVersion();
    h.content = "0123456789abcdef";
    // The largest 64-bit unsigned value, so a seed that passes through a signed integer or a
    // double on its way to the file does not come back the same.
    h.seed = 18446744073709551615ULL;
    h.clockStart = clock;
    h.width = 540;
    h.height = 960;
    h.platform = "Test";
    h.settings = Json{{"TutorialID", 6}, {"Name", "x"}};
    return h;
}

std::vector<std::byte> FileBytes(const std::filesystem::path& file) {
    std::vector<std::byte> bytes(std::filesystem::file_size(file));
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::byte>& bytes) {
    // Truncating matters where a file is overwritten with fewer bytes than it had: no old tail may
    // remain behind the new end.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Frames that each differ from the one before in another way, so every field takes its turn.
std::vector<RecordedEvent> SomeEvents() {
    std::vector<RecordedEvent> events;
    // One input is changed step by step and copied into each frame event, so whatever is not reset
    // below carries over into the frames that follow.
    FrameInput f;
    f.dt = 1.0f / 60.0f;
    f.clock = UtcTime::FromCivil(2026, 5, 1, 12, 0, 1);
    f.drawable = {540.0f, 960.0f};
    f.window = {540.0f, 960.0f};
    auto frame = [&](const FrameInput& input, std::optional<std::uint16_t> hash) {
        RecordedEvent e;
        e.kind = RecordedEvent::Kind::Frame;
        e.input = input;
        e.clock = input.clock;
        // A paused frame never carries a hash, whatever the caller passes.
        e.hash = input.paused ? std::nullopt : hash;
        events.push_back(e);
    };
    frame(f, 7);
    f.clock = f.clock.Plus(0.0171);
    f.joystick = {0.25f, -1.0f};
    f.dt = 0.0171f;
    frame(f, 8);
    f.keyPresses[2] = 3;
    f.keyHeld[2] = true;
    f.pointer = {12.5f, 800.25f};
    f.AddPress({12.5f, 800.25f});
    auto button = [&](ButtonEvent::Kind kind) {
        // Appends at buttonCount, so the count must be set back to 0 before a frame that should
        // not repeat the earlier buttons. The path is stored without a terminator and its length,
        // 40 here, goes into one byte, so a path has to stay below 256 characters.
        ButtonEvent& b = f.buttons[f.buttonCount++];
        b.kind = kind;
        const std::string path = "/UpgradesCanvas/BarracksCard/SizeRow/Buy";
        std::memcpy(b.path.data(), path.data(), path.size());
        b.pathLength = static_cast<std::uint8_t>(path.size());
    };
    button(ButtonEvent::Kind::Hold);
    frame(f, 9);
    f.keyPresses = {};
    // Only the count is cleared; the old press stays in the array. ExpectSameInput compares
    // entries up to the count, so the leftover does not matter. keyHeld[2] stays true on purpose
    // of the sequence: the key is still down though no new press is counted.
    f.pressCount = 0;
    f.buttonCount = 0;
    f.AddRelease({13.0f, 801.0f});
    button(ButtonEvent::Kind::ReleaseAndPress);
    // From 12:00:01.0171 this goes to 11:59:58.0171, which is before the header's clockStart of
    // 12:00:00, so the format has to carry times that run backwards and even precede the start.
    f.clock = f.clock.Plus(-3.0); // the machine's clock set back
    frame(f, 10);
    RecordedEvent pause;
    pause.kind = RecordedEvent::Kind::Pause;
    pause.clock = f.clock.Plus(1.0);
    events.push_back(pause);
    f.releaseCount = 0;
    f.buttonCount = 0;
    f.keyHeld[2] = false;
    f.paused = true;
    f.drawable = {960.0f, 540.0f};
    f.window = {480.0f, 270.0f};
    frame(f, std::nullopt);
    RecordedEvent resume = pause;
    resume.kind = RecordedEvent::Kind::Resume;
    // f.clock itself is not moved on, so the frame after this resume lies an hour before it: a
    // second, much larger step back in time.
    resume.clock = f.clock.Plus(3600.0);
    events.push_back(resume);
    f.paused = false;
    f.joystick = {0.0f, 0.0f};
    // The highest value a 16-bit hash can have.
    frame(f, 65535);
    RecordedEvent checkpoint;
    checkpoint.kind = RecordedEvent::Kind::Checkpoint;
    checkpoint.checkpoint.frame = 5;
    checkpoint.checkpoint.seconds = 10.0;
    checkpoint.checkpoint.state.save = 0x1234567890ABCDEFULL;
    checkpoint.checkpoint.state.army = 42;
    checkpoint.checkpoint.state.hasRecord = true;
    // A negative entry shows whether the sign survives.
    checkpoint.checkpoint.state.record[10] = -5;
    checkpoint.checkpoint.state.armySize = 12;
    events.push_back(checkpoint);
    RecordedEvent quit;
    quit.kind = RecordedEvent::Kind::Quit;
    quit.clock = f.clock.Plus(3700.0);
    events.push_back(quit);
    return events;
}

void ExpectSameInput(const FrameInput& a, const FrameInput& b) {
    // Floats are compared exactly, without tolerance: a replay can only repeat the session if the
    // inputs come back bit for bit.
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_EQ(a.paused, b.paused);
    EXPECT_EQ(a.drawable, b.drawable);
    EXPECT_EQ(a.window, b.window);
    EXPECT_EQ(a.joystick, b.joystick);
    EXPECT_EQ(a.pointer, b.pointer);
    EXPECT_EQ(a.keyPresses, b.keyPresses);
    EXPECT_EQ(a.keyHeld, b.keyHeld);
    // The counts are asserted so that the loops below never compare entries that one side does not
    // have. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.pressCount, b.pressCount);
    ASSERT_EQ(a.releaseCount, b.releaseCount);
    ASSERT_EQ(a.buttonCount, b.buttonCount);
    for (std::size_t i = 0; i < a.pressCount; ++i) {
        EXPECT_EQ(a.presses[i], b.presses[i]);
    }
    for (std::size_t i = 0; i < a.releaseCount; ++i) {
        EXPECT_EQ(a.releases[i], b.releases[i]);
    }
    for (std::size_t i = 0; i < a.buttonCount; ++i) {
        EXPECT_EQ(a.buttons[i].kind, b.buttons[i].kind);
        EXPECT_EQ(a.buttons[i].Path(), b.buttons[i].Path());
    }
}

// A recording of SomeEvents() under SomeHeader(), closed; the events it holds.
std::vector<RecordedEvent> WriteSomeEvents(const std::filesystem::path& file) {
    std::vector<RecordedEvent> events = SomeEvents();
    // The writer lives until this function returns, so callers open the file only after the
    // recorder is gone.
    auto writer = SessionRecorder::Create(file, SomeHeader());
    for (const RecordedEvent& e : events) {
        writer->Write(e);
    }
    return events;
}

TEST(RecordingFormat, ReadsBackEveryRecordAsItWasWritten) {
    TempDir dir;
    const auto file = dir.Path() / "a.twrec";
    const std::vector<RecordedEvent> events = WriteSomeEvents(file);
    RecordingReader reader(file);
    EXPECT_EQ(reader.Header().seed, 18446744073709551615ULL);
    EXPECT_EQ(reader.Header().settings, SomeHeader().settings);
    EXPECT_EQ(reader.Header().clockStart, SomeHeader().clockStart);
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const RecordedEvent e = reader.Next();
        // Asserted, because once the kinds differ the two sequences are out of step and the later
        // comparisons would say nothing.
        ASSERT_EQ(e.kind, events[i].kind);
        // Checked for checkpoints as well: SomeEvents leaves their clock at its default, and the
        // reader has to return the same.
        EXPECT_EQ(e.clock, events[i].clock);
        EXPECT_EQ(e.hash, events[i].hash);
        if (e.kind == RecordedEvent::Kind::Frame) {
            ExpectSameInput(e.input, events[i].input);
        }
        if (e.kind == RecordedEvent::Kind::Checkpoint) {
            EXPECT_EQ(e.checkpoint.state.save, events[i].checkpoint.state.save);
            EXPECT_EQ(e.checkpoint.state.record, events[i].checkpoint.state.record);
            EXPECT_EQ(e.checkpoint.state.armySize, 12);
        }
    }
    EXPECT_EQ(reader.Next().kind, RecordedEvent::Kind::End);
    EXPECT_FALSE(reader.Truncated());
}

TEST(RecordingFormat, RecordingsItCannotReplayAreRefusedSayingWhy) {
    TempDir dir;
    const auto good = dir.Path() / "good.twrec";
    // Dropped at once without any event, and before FileBytes reads the file, so the bytes are
    // those of a recording with nothing written after its start.
    SessionRecorder::Create(good, SomeHeader()).reset();
    const std::vector<std::byte> bytes = FileBytes(good);
    auto withVersion = [&](std::uint32_t version) {
        std::vector<std::byte> b = bytes;
        // The format version takes the four bytes from offset 8.
        std::memcpy(b.data() + 8, &version, sizeof version);
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<std::byte>(bytes.begin(), bytes.begin() + n); };
    std::vector<std::byte> badJson = bytes;
    // Past the version field and inside the header's JSON, which this byte makes unparsable.
    badJson[16] = std::byte{'!'};
    const struct {
        const char* name;
        std::vector<std::byte> bytes;
        std::string says;
    } cases[] = {
        {"not a recording", std::vector<std::byte>(40, std::byte{'x'}), "is not a session recording"},
        {"empty", {}, "is not a session recording"},
        {"newer", withVersion(RECORDING_FORMAT_VERSION + 1),
         "format version " + std::to_string(RECORDING_FORMAT_VERSION + 1) + ", written by a newer build"},
        {"version 0", withVersion(0), "format version 0, which this build cannot replay"},
        {"header cut", cut(20), "cut short in its header"},
        {"header not JSON", badJson, "the header is not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.Path() / (std::string(c.name) + ".twrec");
        // For the empty case this still creates a file of zero bytes, so the reader meets an empty
        // file and not a missing one.
        WriteBytes(file, c.bytes);
        try {
            RecordingReader reader(file);
            // Reached only when the constructor accepts the file. An exception of another type
            // than RecordingError is not caught below and fails the test too.
            ADD_FAILURE() << "read";
        } catch (const RecordingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(RecordingFormat, ARecordCutShortEndsTheRecordingThere) {
    TempDir dir;
    const auto file = dir.Path() / "a.twrec";
    const std::vector<RecordedEvent> events = WriteSomeEvents(file);
    std::vector<std::byte> bytes = FileBytes(file);
    // The checkpoint and the quit at the end take 1 + 4 + 8 + 8 + 8 + 1 + 44 + 2 and 1 + 4 bytes or so:
    // cutting 20 leaves the checkpoint half written.
    bytes.resize(bytes.size() - 20);
    WriteBytes(file, bytes);
    RecordingReader reader(file);
    std::size_t read = 0;
    while (reader.Next().kind != RecordedEvent::Kind::End) {
        ++read;
    }
    // SomeEvents gives ten events, so eight are read: the quit is gone entirely, and the half
    // checkpoint must come back as End and not as a record with made-up fields.
    EXPECT_EQ(read, events.size() - 2);
    EXPECT_TRUE(reader.Truncated());
}

TEST(SessionRecorderFiles, TheNewestFiveRecordingsAreKept) {
    TempDir dir;
    std::vector<std::filesystem::path> made;
    // Seven recordings, two more than are kept, with start clocks one minute apart.
    for (int i = 0; i < 7; ++i) {
        auto recorder =
            SessionRecorder::Start(dir.Path(), SomeHeader(UtcTime::FromCivil(2026, 5, 1, 12, i, 0)));
        ASSERT_NE(recorder, nullptr);
        made.push_back(recorder->File());
        // Written in this order, whatever the file system's clock resolution.
        std::filesystem::last_write_time(recorder->File(), std::filesystem::file_time_type::clock::now() +
                                                               std::chrono::seconds(i));
    }
    const auto kept = SessionRecorder::List(dir.Path());
    ASSERT_EQ(kept.size(), RECORDINGS_KEPT);
    // The order counts too: List has to give the oldest first, here the recordings made with i
    // from 2 to 6.
    EXPECT_EQ(std::vector(kept.begin(), kept.end()), std::vector(made.end() - 5, made.end()));
}

// The whole path on the game itself, without a window: a session fed frame by frame as the window feeds
// it, recorded, replayed on a fresh data folder, and a scenario started from its tenth second.
TEST(SessionReplayOfTheGame, ReplaysAsRecordedAndAScenarioStartsFromItsMoment) {
    TempDir dir;
    const auto file = dir.Path() / "session.twrec";
    std::vector<float> leaderAtTen;
    {
        // The inner block destroys this session and its recorder before the replay below opens the
        // file and builds a session of its own.
        SessionOptions options;
        options.contentDir = GameContent();
        options.dataDir = dir.Path() / "recorded";
        options.seed = 3;
        options.clockStart = UtcTime::FromCivil(2026, 2, 1, 8, 0, 0);
        GameSession session(options);
        // Set before DumpSettings fills the header and before Boot, so the recording holds the
        // settings the session boots with.
        session.Settings().SetInt("TutorialID", 6);
        session.SimulatedClock()->Hold(true);
        RecordingHeader header = SomeHeader(*options.clockStart);
        // The seed and content in SomeHeader are placeholders; a replay needs the ones this
        // session really runs on.
        header.seed = 3;
        header.content = ContentFingerprint(GameContent());
        header.settings = DumpSettings(session.Settings());
        auto recorder = SessionRecorder::Create(file, header);
        session.Boot();
        FrameInput input;
        input.drawable = {540.0f, 960.0f};
        input.window = input.drawable;
        UtcTime clock = *options.clockStart;
        double seconds = 0.0;
        // Three frames take 0.02 + 0.015 + 0.015 = 0.05 seconds, so 780 make about 13. The 30
        // paused ones take 0.5 of that, leaving about 12.5 seconds of game time, enough to pass
        // the tenth second.
        for (int f = 0; f < 780; ++f) {
            // Frames of uneven length, as a window gives them, and a walk that turns.
            input.dt = f % 3 == 0 ? 0.02f : 0.015f;
            clock = clock.Plus(static_cast<double>(input.dt));
            input.clock = clock;
            input.joystick = f < 100 ? glm::vec2(0.0f) : glm::vec2(std::sin(f * 0.01f), std::cos(f * 0.013f));
            // The recorder and the simulated clock get the same time, and the clock is set before
            // the session pauses, so the recorded pause and the real one agree on their moment.
            if (f == 300) {
                recorder->Pause(true, clock);
                session.SimulatedClock()->Set(clock);
                session.Pause(true);
            }
            if (f == 330) {
                // Ten minutes pass on the clock during the pause, but seconds, which counts game
                // time, does not grow by them.
                clock = clock.Plus(600.0);
                recorder->Pause(false, clock);
                session.SimulatedClock()->Set(clock);
                session.Pause(false);
            }
            // Read after the switches above, so frame 300 is already recorded as paused and frame
            // 330 as running again.
            input.paused = session.IsPaused();
            // Frame takes the input before the session sees it, and FrameRan follows once the
            // session has run it. A paused frame gets no FrameRan.
            recorder->Frame(input);
            ApplyFrameInput(session, input, {});
            if (!input.paused) {
                recorder->FrameRan(input.dt);
                seconds += static_cast<double>(input.dt);
                // The empty check keeps the first position at or after ten seconds; later frames
                // must not overwrite it.
                if (leaderAtTen.empty() && seconds >= 10.0) {
                    const glm::vec3 p =
                        PlayerController::instance->GetFirstCharacter()->GetTransform().Position();
                    leaderAtTen = {p.x, p.y, p.z};
                }
            }
        }
        recorder->Quit(clock);
        session.SimulatedClock()->Set(clock);
        session.Quit();
    }
    ASSERT_EQ(leaderAtTen.size(), 3u);

    // Seed and clock start are left unset, since the recording's header carries both.
    SessionOptions options;
    options.contentDir = GameContent();
    options.dataDir = dir.Path() / "replayed";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunReplayHeadless(file, options, out, err), 0) << out.str() << err.str();
    // The message counts the checkpoints, so changing the length of the run above may change the 1
    // expected here.
    EXPECT_NE(out.str().find("every frame and all 1 checkpoints agree"), std::string::npos) << out.str();

    // The expect is the first step, so it looks at the leader right where the scenario takes over,
    // and must find the position noted at ten seconds of the live session.
    const Json scenario = {{"from_replay", file.string()},
                           {"at", 10},
                           {"steps", Json::array({Json{{"expect", {{"army.positions.0", leaderAtTen}}}}})}};
    options.dataDir = dir.Path() / "scenario";
    ScenarioRunner runner(scenario, (dir.Path() / "regression.json").string(), options);
    std::ostringstream sout;
    std::ostringstream serr;
    EXPECT_EQ(runner.Run(sout, serr), 0) << sout.str() << serr.str();
}

TEST(SessionReplayOfTheGame, FromReplayScenariosAreCheckedBeforeTheyRun) {
    // The test creates none of the recordings named here. The first five cases must therefore be
    // refused for what the scenario says, and only the last, which is well formed, gets as far as
    // failing on the file.
    const struct {
        Json scenario;
        const char* says;
    } cases[] = {
        {{{"from_replay", "x.twrec"}, {"steps", Json::array()}}, "at takes the game seconds"},
        {{{"from_replay", "x.twrec"}, {"at", -1}, {"steps", Json::array()}}, "at takes the game seconds"},
        {{{"from_replay", "x.twrec"}, {"at", 1}, {"seed", 4}, {"steps", Json::array()}},
         "\"seed\" comes from the recording"},
        {{{"from_replay", 5}, {"at", 1}, {"steps", Json::array()}}, "from_replay takes a recording's file"},
        {{{"at", 1}, {"steps", Json::array()}}, "at belongs to from_replay"},
        {{{"from_replay", "missing.twrec"}, {"at", 1}, {"steps", Json::array()}}, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario.dump());
        TempDir dir;
        SessionOptions options;
        options.contentDir = GameContent();
        options.dataDir = dir.Path() / "data";
        ScenarioRunner runner(c.scenario, (dir.Path() / "s.json").string(), options);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runner.Run(out, err), 1);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
}

} // namespace
} // namespace tw::test
