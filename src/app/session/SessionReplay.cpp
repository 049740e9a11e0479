/*
 * Plays a recording into a newly booted session and measures where the two part. Start builds the
 * session from the recording's header; Next is then called until it returns Step::End, and each
 * call takes one record from the reader, applies it and updates the counters that Summary puts
 * into words. Start has to come first, because Next works on the session it returns.
 * RunReplayHeadless is that whole loop for the command line and turns the counters into an exit
 * code.
 */
#include "app/session/SessionReplay.h"

#include "game/core/Player.h"
#include "platform/ui/UiComponents.h"

#include <cstdio>
#include <ostream>

namespace tw {
namespace {

// Two decimals, so 12.5 gives "12.50 s". snprintf stops at the buffer's size, so a huge number is
// cut short rather than written past the end.
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string FrameText(long frame, double seconds) {
    return "frame " + std::to_string(frame) + " (" + SecondsText(seconds) + " into the session)";
}

// What differs between the recorded and the replayed state, in words.
std::string Differences(const StateDigest& recorded, const StateDigest& replayed) {
    // Stays empty when nothing below differs; add puts the comma before each part but the first.
    std::string out;
    auto add = [&](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
    if (recorded.hasRecord != replayed.hasRecord) {
        add(recorded.hasRecord ? "the save record is missing" : "a save record appeared");
    } else {
        // Reached when both sides have a record or both lack one, so the values can be compared
        // pairwise, in the order of Player::FIELDS.
        for (std::size_t i = 0; i < Player::FIELDS.size(); ++i) {
            if (recorded.record[i] != replayed.record[i]) {
                add(std::string(Player::FIELDS[i].name) + " " + std::to_string(replayed.record[i]) +
                    " (recorded " + std::to_string(recorded.record[i]) + ")");
            }
        }
        // The digests differ although each listed field matches, so the difference can be named
        // only in general.
        if (out.empty() && recorded.save != replayed.save) {
            add("the save record");
        }
    }
    // A difference in size already explains differing army digests, so the positions are named
    // only when the sizes match.
    if (recorded.armySize != replayed.armySize) {
        add("army of " + std::to_string(replayed.armySize) + " (recorded " +
            std::to_string(recorded.armySize) + ")");
    } else if (recorded.army != replayed.army) {
        add("the army's positions");
    }
    return out;
}

} // namespace

// The reader opens the file here, so a RecordingError leaves through this constructor.
SessionReplay::SessionReplay(const std::filesystem::path& file) : m_Reader(file), m_File(file) {}

// The header's values overwrite what the caller put in the same options; the others, such as the
// content folder, pass through unchanged.
std::unique_ptr<GameSession> SessionReplay::Start(SessionOptions options) {
    const RecordingHeader& h = Header();
    options.seed = h.seed;
    options.dev = h.dev;
    options.viewCulling = h.viewCulling;
    options.clockStart = h.clockStart;
    options.publisher = SessionOptions::PublisherReadiness::Ready;
    auto session = std::make_unique<GameSession>(options);
    // Emptied first, so that a key missing from the header is missing here too. Both steps come
    // before Boot, which must find the recorded settings in place.
    session->Settings().DeleteAll();
    WriteSettings(session->Settings(), h.settings);
    // Used without a null check, unlike in Next: the session must have a simulated clock at this
    // point. It is held before Boot, so the boot runs under it as well.
    session->SimulatedClock()->Hold(true);
    m_Clock = h.clockStart;
    session->Boot();
    return session;
}

// Only a Step::Frame is counted in Frames(); paused frames, pauses, resumes and checkpoints return
// Step::Other. Once a quit or the end was met, further calls return End without reading again.
SessionReplay::Step SessionReplay::Next(GameSession& session, std::ostream* out) {
    if (m_Ended) {
        return Step::End;
    }
    const RecordedEvent record = m_Reader.Next();
    switch (record.kind) {
    case RecordedEvent::Kind::Frame: {
        m_Clock = record.clock;
        // Buttons are recorded by path and looked up anew in the present scene. A slot stays null
        // when the session is not running, the object is not found or it has no UIButton; the
        // others keep their index, so slot i still belongs to recorded button i.
        std::array<UIButton*, FrameInput::MAX_BUTTONS> buttons{};
        for (std::size_t i = 0; i < record.input.buttonCount; ++i) {
            if (session.IsRunning()) {
                if (GameObject* object =
                        session.GetEngine().GetScene().Find(record.input.buttons[i].Path())) {
                    buttons[i] = object->GetComponent<UIButton>();
                }
            }
        }
        ApplyFrameInput(session, record.input, buttons);
        // A paused frame is applied, but neither its number nor its time counts and its hash is
        // not compared.
        if (record.input.paused) {
            return Step::Other;
        }
        ++m_Frames;
        m_Seconds += static_cast<double>(record.input.dt);
        // The order of the tests matters: after the first difference DigestState is no longer
        // called here. A frame recorded without a hash is counted but not compared. m_Frames was
        // raised above, so the first frame is 1 and 0 is left to mean that none differs.
        if (record.hash && m_FirstDiffering == 0 && DigestState().Short() != *record.hash) {
            m_FirstDiffering = m_Frames;
            m_FirstDifferingSeconds = m_Seconds;
            if (out != nullptr) {
                *out << "replay: " << FrameText(m_Frames, m_Seconds)
                     << " is the first that differs from the recording\n";
            }
        }
        return Step::Frame;
    }
    case RecordedEvent::Kind::Pause:
    case RecordedEvent::Kind::Resume:
        m_Clock = record.clock;
        // The clock is set first, so that what the session does on pausing or resuming happens at
        // the recorded moment.
        if (SimulatedWallClock* clock = session.SimulatedClock()) {
            clock->Set(record.clock);
        }
        session.Pause(record.kind == RecordedEvent::Kind::Pause);
        return Step::Other;
    case RecordedEvent::Kind::Checkpoint: {
        ++m_Checkpoints;
        const Checkpoint& c = record.checkpoint;
        const StateDigest now = DigestState();
        // The two digests alone decide; the army size and the single fields serve Differences for
        // the wording.
        const bool agrees = now.save == c.state.save && now.army == c.state.army;
        if (!agrees) {
            ++m_CheckpointsDiffering;
        }
        if (out != nullptr) {
            *out << "checkpoint " << m_Checkpoints << " at " << SecondsText(c.seconds) << ", frame "
                 << c.frame << ": " << (agrees ? "agrees" : "differs: " + Differences(c.state, now)) << "\n";
        }
        return Step::Other;
    }
    case RecordedEvent::Kind::Quit:
        m_Clock = record.clock;
        // As for a pause, the recorded time is in place before the session quits.
        if (SimulatedWallClock* clock = session.SimulatedClock()) {
            clock->Set(record.clock);
        }
        session.Quit();
        m_Ended = true;
        return Step::End;
    // No quit was recorded, so the session is left as it is and closing it falls to the caller.
    case RecordedEvent::Kind::End:
        m_Ended = true;
        return Step::End;
    }
    return Step::End;
}

std::string SessionReplay::Summary() const {
    std::string text = "replay: " + std::to_string(m_Frames) + " frames, " + SecondsText(m_Seconds) + "; ";
    if (m_FirstDiffering == 0 && m_CheckpointsDiffering == 0) {
        text +=
            "every frame and all " + std::to_string(m_Checkpoints) + " checkpoints agree with the recording";
    } else {
        // The frame is "unknown" when a checkpoint differs though no compared frame did:
        // m_FirstDiffering is 0 while m_CheckpointsDiffering is, say, 1.
        text += std::to_string(m_CheckpointsDiffering) + " of " + std::to_string(m_Checkpoints) +
                " checkpoints differ; the first frame that differs is " +
                (m_FirstDiffering > 0 ? FrameText(m_FirstDiffering, m_FirstDifferingSeconds)
                                      : std::string("unknown"));
    }
    // The cut is counted from where the reader stopped: a size of 1000 and an offset of 988 report
    // 12 bytes.
    if (Truncated()) {
        text +=
            "\nreplay: the recording stops " + std::to_string(m_Reader.Size() - m_Reader.Offset()) +
            " bytes before its end, in the middle of a record (the game stopped before it finished writing)";
    }
    return text;
}

int RunReplayHeadless(const std::filesystem::path& file, SessionOptions options, std::ostream& out,
                      std::ostream& err) {
    // Declared outside the try, so that the catch covers just the opening of the file and the
    // replay outlives it.
    std::unique_ptr<SessionReplay> replay;
    try {
        replay = std::make_unique<SessionReplay>(file);
    } catch (const RecordingError& e) {
        err << "tarnwick: cannot replay: " << e.what() << "\n";
        return 1;
    }
    const RecordingHeader& h = replay->Header();
    out << "replay: " << file.string() << ", recorded by " << h.game << " on " << h.platform << " at "
        << h.width << "x" << h.height << ", seed " << h.seed << "\n";
    // Another version or other content only warns; the comparison itself decides the exit code.
    if (h.game != GameVersion()) {
        err << "replay: warning: recorded by " << h.game << ", replayed by " << GameVersion()
            << "; it may part from it\n";
    }
    // Has to stay ahead of Start, which is given the options by std::move.
    if (h.content != ContentFingerprint(options.contentDir)) {
        err << "replay: warning: the recording was made on other content (" << h.content
            << "); it may part from it\n";
    }
    std::unique_ptr<GameSession> session = replay->Start(std::move(options));
    while (replay->Next(*session, &out) != SessionReplay::Step::End) {
    }
    // A recording without a quit record leaves the session open, so it is closed here; after a
    // recorded quit this is a second call.
    session->Quit();
    out << replay->Summary() << "\n";
    return replay->FirstDifferingFrame() == 0 && replay->CheckpointsDiffering() == 0 ? 0 : 1;
}

} // namespace tw
