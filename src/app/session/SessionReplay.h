#pragma once

#include "app/session/GameSession.h"
#include "app/session/SessionRecording.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

namespace tw {

// Plays a recording back on a new session, record by record, and checks each frame's hash and each
// checkpoint against what the recording says.
class SessionReplay {
public:
    // Throws RecordingError when the file is not a recording this build can read.
    explicit SessionReplay(const std::filesystem::path& file);

    const RecordingHeader& Header() const { return m_Reader.Header(); }
    // A session as the recorded one started: the recording's seed, developer keys, culling, stored settings
    // and wall clock, on the given content and data folder (which should be empty). Booted.
    std::unique_ptr<GameSession> Start(SessionOptions options);

    enum class Step { Frame, Other, End };
    // Plays the next record (a frame, a pause or resume, a checkpoint check, the quit). Checkpoints are
    // reported on out when it is given.
    Step Next(GameSession& session, std::ostream* out);

    long Frames() const { return m_Frames; }
    double Seconds() const { return m_Seconds; }
    int Checkpoints() const { return m_Checkpoints; }
    int CheckpointsDiffering() const { return m_CheckpointsDiffering; }
    // The first frame whose state differs from the recording's (1-based), or 0 while they agree.
    long FirstDifferingFrame() const { return m_FirstDiffering; }
    double FirstDifferingSeconds() const { return m_FirstDifferingSeconds; }
    bool Truncated() const { return m_Reader.Truncated(); }
    // The recorded moment of the last record played.
    UtcTime Clock() const { return m_Clock; }
    // A line on what differs, or on the cut, for the end of a run.
    std::string Summary() const;

private:
    RecordingReader m_Reader;
    std::filesystem::path m_File;
    long m_Frames = 0;
    double m_Seconds = 0.0;
    int m_Checkpoints = 0;
    int m_CheckpointsDiffering = 0;
    long m_FirstDiffering = 0;
    double m_FirstDifferingSeconds = 0.0;
    UtcTime m_Clock;
    bool m_Ended = false;
};

// `tarnwick --replay FILE --headless`: plays it all, prints each checkpoint and the outcome. 0 when every
// frame and checkpoint agrees, 1 otherwise (and when the file cannot be replayed, with the reason on err).
int RunReplayHeadless(const std::filesystem::path& file, SessionOptions options, std::ostream& out,
                      std::ostream& err);

} // namespace tw
