#pragma once

// A session's recording: everything that enters the game from outside, so a windowed session can be played
// again, headless or in the window, and end in the same state.
//
// The file: an 8-byte magic, the format version (u32), the header's length (u32) and the header as JSON
// (the build, the seed, the stored settings at launch, the wall clock at launch, the window, the platform),
// then records one after another, little-endian. A frame's record holds what it differs in from the frame
// before (the time step, the clock, the window size, the joystick, the pointer, keys, presses and releases,
// button taps) and, once the frame has run, a 16-bit hash of the save record and the army's positions.
// Every CHECKPOINT_SECONDS of game time a checkpoint record holds the full hashes and the save record.

#include "app/session/GameSession.h"
#include "platform/core/Reflection.h"
#include "platform/text/UtcTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {

class UIButton;

inline constexpr std::uint32_t RECORDING_FORMAT_VERSION = 1;
inline constexpr std::string_view RECORDING_EXTENSION = ".twrec";
// The newest recordings kept in the data folder's recordings/, the running one included.
inline constexpr std::size_t RECORDINGS_KEPT = 5;
inline constexpr double CHECKPOINT_SECONDS = 10.0;

// The keys the window reports to the game, in the order a frame's record numbers them.
inline constexpr std::array<Key, 6> RECORDED_KEYS = {Key::A, Key::C, Key::D, Key::U, Key::Escape, Key::F12};

// A tap on a HUD button as the window resolved it: the press that went down on it, and the release (a
// press of the button when it came up on the same one).
struct ButtonEvent {
    enum class Kind : std::uint8_t { Hold = 0, Release = 1, ReleaseAndPress = 2 };
    static constexpr std::size_t MAX_PATH = 240;
    Kind kind = Kind::Hold;
    std::uint8_t pathLength = 0;
    std::array<char, MAX_PATH> path{};

    std::string_view Path() const { return {path.data(), pathLength}; }
    // False when the path is too long to record (the event is then left out, live as in the replay).
    bool SetPath(const GameObject& object);
};

// One window frame as the game receives it. The window builds one from SDL and its layout and hands it to
// ApplyFrameInput; a replay reads it back from the file and hands it over the same way.
struct FrameInput {
    static constexpr std::size_t MAX_POINTS = 8;
    static constexpr std::size_t MAX_BUTTONS = 8;

    float dt = 0.0f;
    UtcTime clock;
    // The session is paused: the input reaches the game's input state but no frame runs.
    bool paused = false;
    glm::vec2 drawable{0.0f};
    glm::vec2 window{0.0f};
    glm::vec2 joystick{0.0f};
    glm::vec2 pointer{0.0f};
    std::array<std::uint8_t, RECORDED_KEYS.size()> keyPresses{};
    std::array<bool, RECORDED_KEYS.size()> keyHeld{};
    std::uint8_t pressCount = 0;
    std::uint8_t releaseCount = 0;
    std::uint8_t buttonCount = 0;
    std::array<glm::vec2, MAX_POINTS> presses{};
    std::array<glm::vec2, MAX_POINTS> releases{};
    std::array<ButtonEvent, MAX_BUTTONS> buttons{};

    // Each false when the list is full (what does not fit is left out, live as in the replay).
    bool AddPress(glm::vec2 screen);
    bool AddRelease(glm::vec2 screen);
    bool AddButton(ButtonEvent::Kind kind, const GameObject& object);
};

// Hands a frame's input to the session and runs the frame (unless paused); buttons[i] is the button of
// input.buttons[i] or null. The clock is set to the frame's moment first.
void ApplyFrameInput(GameSession& session, const FrameInput& input, std::span<UIButton* const> buttons);

// What a checkpoint compares: the save record and the army's positions.
struct StateDigest {
    std::uint64_t save = 0;
    std::uint64_t army = 0;
    std::array<std::int32_t, 11> record{};
    bool hasRecord = false;
    std::uint16_t armySize = 0;

    std::uint16_t Short() const;
};
StateDigest DigestState();

struct Checkpoint {
    std::uint32_t frame = 0; // frames run so far
    double seconds = 0.0;    // game seconds run so far
    StateDigest state;
};

// What the header says.
struct RecordingHeader {
    std::uint32_t formatVersion = RECORDING_FORMAT_VERSION;
    std::string game;    // "Tarnwick 0.1"
    std::string content; // a fingerprint of the content folder the session ran on
    std::uint64_t seed = 0;
    bool dev = false;
    bool viewCulling = true;
    UtcTime clockStart;
    int width = 0;
    int height = 0;
    std::string platform;
    Json settings = Json::object(); // key: int or string

    Json ToJson() const;
    // Throws RecordingError naming the member.
    static RecordingHeader FromJson(const Json& json);
};

class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string GameVersion();
// A hash of every file under the content folder (names and bytes), as 16 hex digits.
std::string ContentFingerprint(const std::filesystem::path& contentDir);
// Every stored setting as key: int or string.
Json DumpSettings(const SettingsStore& store);
void WriteSettings(SettingsStore& store, const Json& settings);

// One record of a recording.
struct RecordedEvent {
    enum class Kind { Frame, Pause, Resume, Checkpoint, Quit, End };
    Kind kind = Kind::End;
    FrameInput input;                  // Frame
    std::optional<std::uint16_t> hash; // Frame, when it ran
    UtcTime clock;                     // Frame, Pause, Resume, Quit
    Checkpoint checkpoint;             // Checkpoint
};

// Writes a session's recording as it is played. Nothing allocates after Start: records go into a buffer
// made at the start, written out whole when it fills, at pauses, at Flush and at the end.
class SessionRecorder {
public:
    static constexpr std::size_t BUFFER_BYTES = 64 * 1024;

    // A new recording in dir, after removing the oldest ones so that RECORDINGS_KEPT remain with it. Null
    // (with a log line) when it cannot be written: the game plays on without one.
    static std::unique_ptr<SessionRecorder> Start(const std::filesystem::path& dir,
                                                  const RecordingHeader& header);
    // A recording at exactly this file (replaced when there); throws RecordingError when it cannot be made.
    static std::unique_ptr<SessionRecorder> Create(const std::filesystem::path& file,
                                                   const RecordingHeader& header);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    void Pause(bool paused, UtcTime clock);
    // The frame's input, before it runs.
    void Frame(const FrameInput& input);
    // After the frame ran: its hash, and a checkpoint when one is due.
    void FrameRan(float dt);
    void Quit(UtcTime clock);
    // A record as it stands, hash and checkpoint included (tools that edit recordings).
    void Write(const RecordedEvent& event);
    // Writes out what is buffered; false when the file cannot be written (the recording then stops).
    bool Flush();

    const std::filesystem::path& File() const { return m_File; }
    std::uint64_t BytesWritten() const { return m_Written + m_Used; }
    long Frames() const { return m_Frames; }

    // The recordings in dir, newest last (by the time they were last written).
    static std::vector<std::filesystem::path> List(const std::filesystem::path& dir);

private:
    SessionRecorder(std::filesystem::path file, std::FILE* out);
    std::byte* Reserve(std::size_t bytes);
    void Put(const void* data, std::size_t bytes);
    template <class T> void PutValue(T value) { Put(&value, sizeof value); }
    void PutVarint(std::uint64_t value);
    void PutClock(UtcTime clock);
    void PutFrame(const FrameInput& input);
    void PutCheckpoint(const Checkpoint& checkpoint);

    std::filesystem::path m_File;
    std::FILE* m_Out = nullptr;
    std::unique_ptr<std::byte[]> m_Buffer;
    std::size_t m_Used = 0;
    std::uint64_t m_Written = 0;
    bool m_Failed = false;
    FrameInput m_Last;
    bool m_HasLast = false;
    std::int64_t m_LastClock = 0;
    long m_Frames = 0;
    double m_Seconds = 0.0;
    double m_NextCheckpoint = CHECKPOINT_SECONDS;
};

// A recording read back whole.
class RecordingReader {
public:
    using Kind = RecordedEvent::Kind;
    using Record = RecordedEvent;

    // Throws RecordingError: not a recording, written by a newer build, a damaged header.
    explicit RecordingReader(const std::filesystem::path& file);
    const RecordingHeader& Header() const { return m_Header; }
    // The next record; End at the end. A record cut short (the game stopped before it wrote its last
    // buffer) ends the recording there and sets Truncated().
    Record Next();
    bool Truncated() const { return m_Truncated; }
    // Where the records start and how far reading has come, in bytes.
    std::size_t Offset() const { return m_Pos; }
    std::size_t Size() const { return m_Bytes.size(); }

private:
    bool Get(void* data, std::size_t bytes);
    template <class T> bool GetValue(T& value) { return Get(&value, sizeof value); }
    bool GetVarint(std::uint64_t& value);
    bool GetClock(UtcTime& clock);
    bool GetFrame(Record& record);

    std::vector<std::byte> m_Bytes;
    std::size_t m_Pos = 0;
    RecordingHeader m_Header;
    FrameInput m_Last;
    std::int64_t m_LastClock = 0;
    bool m_Truncated = false;
};

} // namespace tw
