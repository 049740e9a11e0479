/*
 * Stores the input of a play session in a compact binary file, reads it back record by record and
 * feeds it to a session again. The recorder writes each frame's input with Frame before the frame
 * and a hash of the resulting state with FrameRan after it. Frames hold only what changed since
 * the frame before, and clocks only the difference, so recorder and reader each keep m_Last and
 * m_LastClock and must update them alike. A file can therefore only be read from its start and in
 * order, and each Put has to be mirrored by a Get of the same size and place.
 */
#include "app/session/SessionRecording.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/PlayerData.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/text/DateTimeText.h"
#include "platform/ui/UiComponents.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

#ifndef TW_VERSION
#define TW_VERSION "0"
#endif

namespace tw {
namespace {

// The line end in the middle is part of the test: a copy that went through a line end conversion
// no longer matches and is refused at once, not misread later.
constexpr std::array<char, 8> MAGIC = {'T', 'W', 'R', 'E', 'C', '\r', '\n', '\x1a'};

// The numbers are written to the file, so existing ones have to keep their meaning. A new tag
// takes a new number, which readers without it treat as the end of the recording.
enum Tag : std::uint8_t { TAG_FRAME = 1, TAG_PAUSE = 2, TAG_RESUME = 3, TAG_CHECKPOINT = 4, TAG_QUIT = 5 };

// Each bit but the first announces a block of data in the frame record. PutFrame and GetFrame go
// through the blocks in the same order, and a reader that does not know a bit cannot skip its
// data.
enum FrameFlag : std::uint16_t {
    FLAG_PAUSED = 1 << 0,
    FLAG_DT = 1 << 1,
    FLAG_SIZE = 1 << 2,
    FLAG_JOYSTICK = 1 << 3,
    FLAG_POINTER = 1 << 4,
    FLAG_KEYS = 1 << 5,
    FLAG_PRESSES = 1 << 6,
    FLAG_RELEASES = 1 << 7,
    FLAG_BUTTONS = 1 << 8,
};

// A record never takes more than this (eight buttons with the longest paths, and everything else).
constexpr std::size_t MAX_RECORD_BYTES = 4096;

// Start value and multiplier of the hashes below. Recordings store their results, so with other
// numbers each older recording would seem to differ from its replay.
constexpr std::uint64_t FNV_OFFSET = 1469598103934665603ULL;
constexpr std::uint64_t FNV_PRIME = 1099511628211ULL;

// Takes one byte at a time, so the order of the data matters, while hashing it in one piece or in
// several gives the same result. The multiplication wraps at 64 bits, which is defined for
// unsigned numbers.
void Mix(std::uint64_t& hash, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        hash = (hash ^ p[i]) * FNV_PRIME;
    }
}

// Hashes the bytes as they lie in memory. Use it only for types without padding, whose bytes are
// undefined; floats such as 0.0 and -0.0 hash differently although they compare equal.
template <class T> void MixValue(std::uint64_t& hash, T value) {
    Mix(hash, &value, sizeof value);
}

// Bits instead of ==, because a replay must get back exactly what was played: -0.0 counts as a
// change from 0.0, while a NaN is equal to itself and is not written again each frame.
bool SameBits(glm::vec2 a, glm::vec2 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Folds the sign into the lowest bit so that small negative numbers stay short as a varint: 0, -1,
// 1, -2 become 0, 1, 2, 3. Without it, -1 would take ten bytes.
std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// The lowest bit picks the sign: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
std::int64_t UnZigZag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Clamps first, since converting a float outside the range of the integer is undefined. Fractions
// are cut off: 1080.7 becomes 1080, -5 becomes 0 and 70000 becomes 65535.
std::uint16_t ToPixels(float v) {
    return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 65535.0f));
}

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::byte>> ReadBytes(const std::filesystem::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes;
    std::array<std::byte, 16384> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // fread returns 0 both at the end and on an error, so the stream is asked which it was, and
    // before it is closed. After an error the bytes read so far are dropped. An empty file gives
    // an empty vector, not nothing.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

// Writes the path as /root/child/object, with no terminating zero; pathLength gives its end.
// Returns false for more than 64 levels or a path longer than MAX_PATH, and pathLength then keeps
// its old value.
bool ButtonEvent::SetPath(const GameObject& object) {
    // The path without a string: the names from the object up, then turned round.
    std::array<const GameObject*, 64> chain{};
    std::size_t depth = 0;
    for (const GameObject* o = &object; o != nullptr;
         o = o->GetTransform().Parent() != nullptr ? &o->GetTransform().Parent()->GetGameObject() : nullptr) {
        if (depth == chain.size()) {
            return false;
        }
        chain[depth++] = o;
    }
    std::size_t length = 0;
    // Runs from the last entry down to the first, as the chain was gathered from the object up to
    // the root. The test in the loop header lowers i before it is used, which also makes a depth
    // of 0 work.
    for (std::size_t i = depth; i-- > 0;) {
        const std::string& name = chain[i]->Name();
        // The 1 is for the slash in front of the name. Testing before the copy keeps the write
        // inside the array.
        if (length + 1 + name.size() > MAX_PATH) {
            return false;
        }
        path[length++] = '/';
        std::memcpy(path.data() + length, name.data(), name.size());
        length += name.size();
    }
    // The length is stored in one byte, so MAX_PATH has to stay at or below 255.
    pathLength = static_cast<std::uint8_t>(length);
    return true;
}

// A full list drops the point and returns false. GetFrame refuses a count above MAX_POINTS, so
// lowering that limit would make recordings with fuller frames unreadable.
bool FrameInput::AddPress(glm::vec2 screen) {
    if (pressCount == MAX_POINTS) {
        return false;
    }
    presses[pressCount++] = screen;
    return true;
}

bool FrameInput::AddRelease(glm::vec2 screen) {
    if (releaseCount == MAX_POINTS) {
        return false;
    }
    releases[releaseCount++] = screen;
    return true;
}

// The entry is filled in place and counted only once its path fits. After a failure the slot holds
// leftovers, but buttonCount does not include it and the next call uses it again.
bool FrameInput::AddButton(ButtonEvent::Kind kind, const GameObject& object) {
    if (buttonCount == MAX_BUTTONS) {
        return false;
    }
    ButtonEvent& event = buttons[buttonCount];
    event.kind = kind;
    if (!event.SetPath(object)) {
        return false;
    }
    ++buttonCount;
    return true;
}

// Puts the input in place and then runs the frame, with the clock set before anything else.
// buttons[i] is the live button for in.buttons[i], or null when there is none; such an entry is
// passed over and the rest of the frame still applies.
void ApplyFrameInput(GameSession& session, const FrameInput& in, std::span<UIButton* const> buttons) {
    if (!session.IsRunning()) {
        return;
    }
    if (SimulatedWallClock* clock = session.SimulatedClock()) {
        clock->Set(in.clock);
    }
    InputState& input = session.Input();
    input.BeginFrame();
    for (std::size_t i = 0; i < RECORDED_KEYS.size(); ++i) {
        input.ReportKey(RECORDED_KEYS[i], in.keyPresses[i], in.keyHeld[i]);
    }
    input.pointer.position = in.pointer;
    for (std::size_t i = 0; i < in.pressCount; ++i) {
        input.PointerPress(in.presses[i]);
    }
    // Only entries that have both an event and a button are used: with 3 events and 2 buttons the
    // third event is left out.
    const std::size_t count = std::min<std::size_t>(in.buttonCount, buttons.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (buttons[i] != nullptr && in.buttons[i].kind == ButtonEvent::Kind::Hold) {
            buttons[i]->SetHeld(true);
        }
    }
    for (std::size_t i = 0; i < in.releaseCount; ++i) {
        input.PointerRelease(in.releases[i]);
    }
    // Holds come before the pointer releases and the other button events after them. A button that
    // has both a Hold and a ReleaseAndPress in one frame thus ends up not held and pressed once,
    // whatever their order in the list.
    for (std::size_t i = 0; i < count; ++i) {
        if (buttons[i] != nullptr && in.buttons[i].kind != ButtonEvent::Kind::Hold) {
            buttons[i]->SetHeld(false);
            if (in.buttons[i].kind == ButtonEvent::Kind::ReleaseAndPress) {
                buttons[i]->Press();
            }
        }
    }
    input.joystick = in.joystick;
    session.GetEngine().SetScreenSize(in.drawable);
    // A paused frame still passes on its clock, input and screen size, but no game time goes by.
    if (!in.paused) {
        session.Frame(in.dt);
    }
}

// Folds 64 bits into 16 by combining the four quarters, to keep the cost per frame at two bytes.
// The multiplication keeps the two hashes apart: without it, equal save and army hashes would
// cancel to 0. Different states can share a short hash, which is why the checkpoints carry the
// full ones.
std::uint16_t StateDigest::Short() const {
    const std::uint64_t h = save ^ (army * 0x9E3779B97F4A7C15ULL);
    return static_cast<std::uint16_t>(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48));
}

// Sums up the player's fields in the order of Player::FIELDS and the position of each living
// character in list order. Adding or moving a field, or spawning characters in another order,
// changes the hash and makes older recordings differ.
StateDigest DigestState() {
    StateDigest d;
    d.save = FNV_OFFSET;
    // Without a player, save keeps the start value and hasRecord stays unset, so that "no record"
    // can be told from a record full of zeros.
    if (PlayerData::m_Player) {
        d.hasRecord = true;
        for (std::size_t i = 0; i < Player::FIELDS.size(); ++i) {
            d.record[i] = (*PlayerData::m_Player).*Player::FIELDS[i].member;
            MixValue(d.save, d.record[i]);
        }
    }
    d.army = FNV_OFFSET;
    if (const PlayerController* army = PlayerController::instance.Get()) {
        for (const Ref<CharController>& ref : army->m_SpawnedCharacters) {
            if (const CharController* character = ref.Get()) {
                const glm::vec3 p = character->GetTransform().Position();
                MixValue(d.army, p);
                ++d.armySize;
            }
        }
    }
    // The count goes in last and covers only the characters that were hashed, as references that
    // no longer point to one are skipped.
    MixValue(d.army, d.armySize);
    return d;
}

// The seed is written as text because many JSON tools read numbers as doubles and would round one
// above 2^53. clock_start is there for people; FromJson reads only the microseconds. The format
// version is not part of the JSON, as it stands in front of it in the file.
Json RecordingHeader::ToJson() const {
    return Json{{"game", game},
                {"content", content},
                {"seed", std::to_string(seed)},
                {"dev", dev},
                {"view_culling", viewCulling},
                {"clock_start_us", clockStart.Microseconds()},
                {"clock_start", FormatUtc(clockStart)},
                {"window", Json::array({width, height})},
                {"platform", platform},
                {"settings", settings}};
}

// Each member is required, and a missing or mistyped one ends as a RecordingError, so callers have
// one type to catch. The member lookup tests before it reads, because [] on a const Json needs the
// key to exist.
RecordingHeader RecordingHeader::FromJson(const Json& json) {
    RecordingHeader h;
    auto member = [&](const char* name) -> const Json& {
        if (!json.is_object() || !json.contains(name)) {
            throw RecordingError(std::string("the header has no \"") + name + "\"");
        }
        return json[name];
    };
    try {
        h.game = member("game").get<std::string>();
        h.content = member("content").get<std::string>();
        // stoull throws std::invalid_argument for text that is no number and std::out_of_range
        // beyond 64 bits. Both are logic errors and are caught below.
        h.seed = std::stoull(member("seed").get<std::string>());
        h.dev = member("dev").get<bool>();
        h.viewCulling = member("view_culling").get<bool>();
        h.clockStart = UtcTime::FromMicroseconds(member("clock_start_us").get<std::int64_t>());
        h.width = member("window").at(0).get<int>();
        h.height = member("window").at(1).get<int>();
        h.platform = member("platform").get<std::string>();
        h.settings = member("settings");
        if (!h.settings.is_object()) {
            throw RecordingError("the header's \"settings\" is not an object");
        }
    } catch (const Json::exception& e) {
        throw RecordingError(std::string("the header does not read: ") + e.what());
    } catch (const std::logic_error& e) {
        throw RecordingError(std::string("the header's seed does not read: ") + e.what());
    }
    return h;
}

std::string GameVersion() {
    return std::string("Tarnwick ") + TW_VERSION;
}

// Hashes the relative name and the bytes of each regular file under the folder. The place of the
// folder itself does not count, but renaming a file does. A file that cannot be read adds only its
// name.
std::string ContentFingerprint(const std::filesystem::path& contentDir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(contentDir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            files.push_back(it->path());
        }
    }
    // Directory iteration has no fixed order, so without sorting the same content could give
    // different fingerprints on two machines.
    std::sort(files.begin(), files.end());
    std::uint64_t hash = FNV_OFFSET;
    for (const auto& file : files) {
        const std::string name = std::filesystem::relative(file, contentDir, ec).generic_string();
        // The extra byte is the string's terminating zero. It separates name and content:
        // otherwise a file "ab" holding "c" would hash like a file "a" holding "bc".
        Mix(hash, name.data(), name.size() + 1);
        if (const auto bytes = ReadBytes(file)) {
            Mix(hash, bytes->data(), bytes->size());
        }
    }
    // 16 hex digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Keeps numbers and strings as different JSON types, which is how WriteSettings tells them apart
// on the way back.
Json DumpSettings(const SettingsStore& store) {
    Json out = Json::object();
    for (const std::string& key : store.Keys()) {
        if (auto value = store.GetWide(key)) {
            if (const auto* number = std::get_if<std::int64_t>(&*value)) {
                out[key] = *number;
            } else {
                out[key] = std::get<std::string>(*value);
            }
        }
    }
    return out;
}

// Gathers the changes and commits them in one call. Numbers outside the 32-bit range and values
// that are neither integer nor string are left out, not converted.
void WriteSettings(SettingsStore& store, const Json& settings) {
    std::vector<StoreChange> changes;
    for (const auto& [key, value] : settings.items()) {
        if (value.is_string()) {
            changes.push_back({key, value.get<std::string>()});
        } else if (value.is_number_integer()) {
            const auto wide = value.get<std::int64_t>();
            if (wide >= INT32_MIN && wide <= INT32_MAX) {
                changes.push_back({key, static_cast<int>(wide)});
            }
        }
    }
    store.Commit(changes);
}

// ---- writing

SessionRecorder::SessionRecorder(std::filesystem::path file, std::FILE* out)
    : m_File(std::move(file)), m_Out(out), m_Buffer(std::make_unique<std::byte[]>(BUFFER_BYTES)) {}

// The buffer has to be written before the file is closed. With no recorder failure, the file then
// ends with the last record put in, even when Quit was not called.
SessionRecorder::~SessionRecorder() {
    Flush();
    if (m_Out != nullptr) {
        std::fclose(m_Out);
    }
}

// Oldest first, which Start relies on when it deletes from the front. Files with the same time are
// ordered by path. A folder that cannot be opened gives an empty list.
std::vector<std::filesystem::path> SessionRecorder::List(const std::filesystem::path& dir) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == RECORDING_EXTENSION) {
            found.emplace_back(it->last_write_time(ec), it->path());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> out;
    for (auto& [time, path] : found) {
        out.push_back(std::move(path));
    }
    return out;
}

// Writes the fixed start of the file: 8 bytes of MAGIC, the version and the length of the JSON as
// 32 bits each, then the JSON. Throws RecordingError when the file cannot be opened or written,
// and otherwise the recorder owns the open file.
std::unique_ptr<SessionRecorder> SessionRecorder::Create(const std::filesystem::path& file,
                                                         const RecordingHeader& header) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        throw RecordingError("cannot write " + file.string() + ": " + std::strerror(errno));
    }
    // Whole buffers go straight to the file: no second copy, nothing allocated later.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const std::string json = header.ToJson().dump();
    const std::uint32_t version = RECORDING_FORMAT_VERSION;
    const auto length = static_cast<std::uint32_t>(json.size());
    const bool ok = std::fwrite(MAGIC.data(), 1, MAGIC.size(), out) == MAGIC.size() &&
                    std::fwrite(&version, sizeof version, 1, out) == 1 &&
                    std::fwrite(&length, sizeof length, 1, out) == 1 &&
                    std::fwrite(json.data(), 1, json.size(), out) == json.size();
    if (!ok) {
        std::fclose(out);
        throw RecordingError("cannot write " + file.string() + ": " + std::strerror(errno));
    }
    auto recorder = std::unique_ptr<SessionRecorder>(new SessionRecorder(file, out));
    // The 8 stands for version and length, 4 bytes each.
    recorder->m_Written = MAGIC.size() + 8 + json.size();
    // The first clock is stored as a difference too, counted from the header's start. The reader
    // begins with the same value.
    recorder->m_LastClock = header.clockStart.Microseconds();
    return recorder;
}

// Recording is an extra: a failure here is logged and gives null, so the game can go on without
// it.
std::unique_ptr<SessionRecorder> SessionRecorder::Start(const std::filesystem::path& dir,
                                                        const RecordingHeader& header) {
    try {
        std::filesystem::create_directories(dir);
        std::vector<std::filesystem::path> old = List(dir);
        // Makes room for the file about to be created. If 5 were kept and 7 were there, i would
        // run over 0, 1 and 2, leaving 4 old ones and the new one.
        for (std::size_t i = 0; i + RECORDINGS_KEPT <= old.size(); ++i) {
            std::error_code ec;
            std::filesystem::remove(old[i], ec);
        }
        std::string stamp = FormatUtc(header.clockStart);
        std::replace(stamp.begin(), stamp.end(), ' ', '_');
        // Windows does not allow colons in file names.
        std::replace(stamp.begin(), stamp.end(), ':', '-');
        std::filesystem::path file = dir / ("session-" + stamp + std::string(RECORDING_EXTENSION));
        // A second session with the same start time gets the ending -2, the next -3, so no earlier
        // recording is overwritten.
        for (int n = 2; std::filesystem::exists(file); ++n) {
            file = dir / ("session-" + stamp + "-" + std::to_string(n) + std::string(RECORDING_EXTENSION));
        }
        auto recorder = Create(file, header);
        LogInfo("recording this session to " + file.string());
        return recorder;
    } catch (const std::exception& e) {
        LogWarning(std::string("this session is not recorded: ") + e.what());
        return nullptr;
    }
}

// The bytes count as used at once, so the caller must fill them before anything else is put in.
// Flush empties the buffer even when writing fails, so the pointer stays inside it as long as
// bytes is no more than BUFFER_BYTES.
std::byte* SessionRecorder::Reserve(std::size_t bytes) {
    if (m_Used + bytes > BUFFER_BYTES) {
        Flush();
    }
    std::byte* at = m_Buffer.get() + m_Used;
    m_Used += bytes;
    return at;
}

void SessionRecorder::Put(const void* data, std::size_t bytes) {
    std::memcpy(Reserve(bytes), data, bytes);
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02 in
// hex. A zero still takes one byte, hence the do loop, and 64 bits take at most ten.
void SessionRecorder::PutVarint(std::uint64_t value) {
    std::array<std::uint8_t, 10> bytes{};
    std::size_t n = 0;
    do {
        std::uint8_t b = value & 0x7F;
        value >>= 7;
        bytes[n++] = static_cast<std::uint8_t>(b | (value != 0 ? 0x80 : 0));
    } while (value != 0);
    Put(bytes.data(), n);
}

// Stores the distance from the last clock written, which may be negative when the clock was set
// back. A step of 16667 microseconds becomes 33334 after ZigZag and takes 3 bytes instead of 8.
// Clocks have to be put in the order they will be read.
void SessionRecorder::PutClock(UtcTime clock) {
    PutVarint(ZigZag(clock.Microseconds() - m_LastClock));
    m_LastClock = clock.Microseconds();
}

// After a failed write m_Failed stays set: later records still go into the buffer and are thrown
// away here, so the game plays on and the warning comes once.
bool SessionRecorder::Flush() {
    if (m_Out == nullptr || m_Failed) {
        m_Used = 0;
        return !m_Failed;
    }
    if (m_Used > 0) {
        if (std::fwrite(m_Buffer.get(), 1, m_Used, m_Out) != m_Used) {
            m_Failed = true;
            LogWarning("the recording " + m_File.string() + " cannot be written on; it ends here");
            m_Used = 0;
            return false;
        }
        m_Written += m_Used;
        m_Used = 0;
    }
    return true;
}

void SessionRecorder::Pause(bool paused, UtcTime clock) {
    // Makes room for the whole record first, so that the buffer is not flushed halfway through one
    // and the file on disk ends between two records.
    if (m_Used + MAX_RECORD_BYTES > BUFFER_BYTES) {
        Flush();
    }
    PutValue<std::uint8_t>(paused ? TAG_PAUSE : TAG_RESUME);
    PutClock(clock);
    // The app may be gone after a pause: what has been played is on disk.
    if (paused) {
        Flush();
    }
}

// Writes tag, flags and clock, then a block for each flag that is set. A steady frame without
// input takes 6 bytes when the clock needs 3. The first frame has nothing to compare with, so it
// writes size, joystick, pointer and dt in any case.
void SessionRecorder::PutFrame(const FrameInput& in) {
    const FrameInput& last = m_Last;
    std::uint16_t flags = 0;
    if (in.paused) {
        flags |= FLAG_PAUSED;
    }
    if (!m_HasLast || std::bit_cast<std::uint32_t>(in.dt) != std::bit_cast<std::uint32_t>(last.dt)) {
        flags |= FLAG_DT;
    }
    if (!m_HasLast || !SameBits(in.drawable, last.drawable) || !SameBits(in.window, last.window)) {
        flags |= FLAG_SIZE;
    }
    if (!m_HasLast || !SameBits(in.joystick, last.joystick)) {
        flags |= FLAG_JOYSTICK;
    }
    if (!m_HasLast || !SameBits(in.pointer, last.pointer)) {
        flags |= FLAG_POINTER;
    }
    std::uint8_t keyMask = 0;
    for (std::size_t i = 0; i < RECORDED_KEYS.size(); ++i) {
        // A key is written when it was pressed or its held state changed. The presses are tested
        // as well because a quick tap can begin and end within one frame and leave the held state
        // as it was. The mask has one bit per key in one byte, so there is room for eight keys.
        if (in.keyPresses[i] != 0 || in.keyHeld[i] != last.keyHeld[i]) {
            keyMask |= static_cast<std::uint8_t>(1U << i);
        }
    }
    if (keyMask != 0) {
        flags |= FLAG_KEYS;
    }
    if (in.pressCount > 0) {
        flags |= FLAG_PRESSES;
    }
    if (in.releaseCount > 0) {
        flags |= FLAG_RELEASES;
    }
    if (in.buttonCount > 0) {
        flags |= FLAG_BUTTONS;
    }
    PutValue<std::uint8_t>(TAG_FRAME);
    PutValue(flags);
    PutClock(in.clock);
    if ((flags & FLAG_DT) != 0) {
        PutValue(in.dt);
    }
    if ((flags & FLAG_SIZE) != 0) {
        PutValue(ToPixels(in.drawable.x));
        PutValue(ToPixels(in.drawable.y));
        PutValue(ToPixels(in.window.x));
        PutValue(ToPixels(in.window.y));
    }
    if ((flags & FLAG_JOYSTICK) != 0) {
        PutValue(in.joystick);
    }
    if ((flags & FLAG_POINTER) != 0) {
        PutValue(in.pointer);
    }
    if ((flags & FLAG_KEYS) != 0) {
        PutValue(keyMask);
        for (std::size_t i = 0; i < RECORDED_KEYS.size(); ++i) {
            if ((keyMask & (1U << i)) != 0) {
                PutValue(in.keyPresses[i]);
                PutValue<std::uint8_t>(in.keyHeld[i] ? 1 : 0);
            }
        }
    }
    if ((flags & FLAG_PRESSES) != 0) {
        PutValue(in.pressCount);
        // Only the points in use are written; the rest of the fixed array stays out of the file.
        Put(in.presses.data(), sizeof(glm::vec2) * in.pressCount);
    }
    if ((flags & FLAG_RELEASES) != 0) {
        PutValue(in.releaseCount);
        Put(in.releases.data(), sizeof(glm::vec2) * in.releaseCount);
    }
    if ((flags & FLAG_BUTTONS) != 0) {
        PutValue(in.buttonCount);
        for (std::size_t i = 0; i < in.buttonCount; ++i) {
            PutValue(static_cast<std::uint8_t>(in.buttons[i].kind));
            PutValue(in.buttons[i].pathLength);
            Put(in.buttons[i].path.data(), in.buttons[i].pathLength);
        }
    }
    m_Last = in;
    // The sizes are recorded in whole pixels: the next frame compares with what a replay reads back.
    m_Last.drawable = {ToPixels(in.drawable.x), ToPixels(in.drawable.y)};
    m_Last.window = {ToPixels(in.window.x), ToPixels(in.window.y)};
    m_HasLast = true;
}

void SessionRecorder::Frame(const FrameInput& input) {
    // Room is made here for what FrameRan adds as well, since it puts the hash and a checkpoint
    // right behind this record without asking again.
    if (m_Used + MAX_RECORD_BYTES > BUFFER_BYTES) {
        Flush();
    }
    PutFrame(input);
}

// Field by field, because writing the struct whole would put its padding in the file. The record
// array is written even without a player, which keeps the length fixed. A change of its size
// changes the file format.
void SessionRecorder::PutCheckpoint(const Checkpoint& c) {
    PutValue<std::uint8_t>(TAG_CHECKPOINT);
    PutValue(c.frame);
    PutValue(c.seconds);
    PutValue(c.state.save);
    PutValue(c.state.army);
    PutValue<std::uint8_t>(c.state.hasRecord ? 1 : 0);
    Put(c.state.record.data(), sizeof c.state.record);
    PutValue(c.state.armySize);
}

// Must follow Frame for each frame that really ran, and not for a paused one: the reader expects a
// hash directly after each frame without FLAG_PAUSED. The checkpoint comes after the hash for the
// same reason.
void SessionRecorder::FrameRan(float dt) {
    const StateDigest state = DigestState();
    PutValue(state.Short());
    ++m_Frames;
    m_Seconds += static_cast<double>(dt);
    if (m_Seconds >= m_NextCheckpoint) {
        // Moves the due time past the present, so a long frame gives one checkpoint and not
        // several. With a spacing of 5, a due time of 10 and 21 seconds played, the next one is
        // due at 25.
        while (m_NextCheckpoint <= m_Seconds) {
            m_NextCheckpoint += CHECKPOINT_SECONDS;
        }
        PutCheckpoint({static_cast<std::uint32_t>(m_Frames), m_Seconds, state});
    }
}

void SessionRecorder::Quit(UtcTime clock) {
    PutValue<std::uint8_t>(TAG_QUIT);
    PutClock(clock);
    Flush();
}

// Puts down an event that was already read, with its stored hash and checkpoint instead of new
// ones from the running game. Frames are compared with the last one written here, so the copy
// stays readable when the caller leaves some out. The destructor writes the rest of the buffer.
void SessionRecorder::Write(const RecordedEvent& event) {
    if (m_Used + MAX_RECORD_BYTES > BUFFER_BYTES) {
        Flush();
    }
    switch (event.kind) {
    case RecordedEvent::Kind::Frame:
        PutFrame(event.input);
        if (event.hash) {
            PutValue(*event.hash);
        }
        break;
    case RecordedEvent::Kind::Pause:
    case RecordedEvent::Kind::Resume:
        PutValue<std::uint8_t>(event.kind == RecordedEvent::Kind::Pause ? TAG_PAUSE : TAG_RESUME);
        PutClock(event.clock);
        break;
    case RecordedEvent::Kind::Checkpoint:
        PutCheckpoint(event.checkpoint);
        break;
    case RecordedEvent::Kind::Quit:
        PutValue<std::uint8_t>(TAG_QUIT);
        PutClock(event.clock);
        break;
    case RecordedEvent::Kind::End:
        break;
    }
}

// ---- reading

RecordingReader::RecordingReader(const std::filesystem::path& file) {
    auto bytes = ReadBytes(file);
    if (!bytes) {
        throw RecordingError("cannot read " + file.string());
    }
    m_Bytes = std::move(*bytes);
    std::array<char, 8> magic{};
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    if (!Get(magic.data(), magic.size()) || magic != MAGIC) {
        throw RecordingError(file.string() + " is not a session recording");
    }
    if (!GetValue(version) || !GetValue(length)) {
        throw RecordingError(file.string() + " is cut short in its header");
    }
    // Tested before the JSON is looked at, since a newer format may have changed what follows.
    if (version > RECORDING_FORMAT_VERSION) {
        throw RecordingError(file.string() + " is a recording of format version " + std::to_string(version) +
                             ", written by a newer build; this build reads versions up to " +
                             std::to_string(RECORDING_FORMAT_VERSION));
    }
    if (version < 1) {
        throw RecordingError(file.string() + " is a recording of format version " + std::to_string(version) +
                             ", which this build cannot replay (it reads versions 1 to " +
                             std::to_string(RECORDING_FORMAT_VERSION) + ")");
    }
    // The length comes from the file, so it is compared with what is left before it is used to
    // read.
    if (length > m_Bytes.size() - m_Pos) {
        throw RecordingError(file.string() + " is cut short in its header");
    }
    const std::string json(reinterpret_cast<const char*>(m_Bytes.data() + m_Pos), length);
    m_Pos += length;
    // With exceptions switched off, a text that is not JSON comes back as a discarded value.
    const Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded()) {
        throw RecordingError(file.string() + ": the header is not JSON");
    }
    try {
        m_Header = RecordingHeader::FromJson(parsed);
    } catch (const RecordingError& e) {
        throw RecordingError(file.string() + ": " + e.what());
    }
    m_Header.formatVersion = version;
    m_LastClock = m_Header.clockStart.Microseconds();
}

// Compares with the bytes left instead of adding to m_Pos, so a huge count cannot overflow. On
// false nothing is copied and the position stays.
bool RecordingReader::Get(void* data, std::size_t bytes) {
    if (bytes > m_Bytes.size() - m_Pos) {
        return false;
    }
    std::memcpy(data, m_Bytes.data() + m_Pos, bytes);
    m_Pos += bytes;
    return true;
}

// The reverse of PutVarint: AC 02 gives 0x2C + (2 << 7) = 300. Ten bytes is the most a 64-bit
// number needs, so a tenth byte that still announces another one is an error.
bool RecordingReader::GetVarint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        std::uint8_t b = 0;
        if (!GetValue(b)) {
            return false;
        }
        value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

bool RecordingReader::GetClock(UtcTime& clock) {
    std::uint64_t raw = 0;
    if (!GetVarint(raw)) {
        return false;
    }
    m_LastClock += UnZigZag(raw);
    clock = UtcTime::FromMicroseconds(m_LastClock);
    return true;
}

// Starts from the last frame, as a field without its flag has not changed. Presses, releases,
// buttons and key presses happen in one frame only and are cleared, or they would repeat in the
// next; keyHeld is a state and carries over.
bool RecordingReader::GetFrame(Record& record) {
    FrameInput in = m_Last;
    in.pressCount = 0;
    in.releaseCount = 0;
    in.buttonCount = 0;
    in.keyPresses = {};
    std::uint16_t flags = 0;
    if (!GetValue(flags) || !GetClock(in.clock)) {
        return false;
    }
    in.paused = (flags & FLAG_PAUSED) != 0;
    if ((flags & FLAG_DT) != 0 && !GetValue(in.dt)) {
        return false;
    }
    if ((flags & FLAG_SIZE) != 0) {
        std::array<std::uint16_t, 4> size{};
        if (!Get(size.data(), sizeof size)) {
            return false;
        }
        in.drawable = {size[0], size[1]};
        in.window = {size[2], size[3]};
    }
    if ((flags & FLAG_JOYSTICK) != 0 && !GetValue(in.joystick)) {
        return false;
    }
    if ((flags & FLAG_POINTER) != 0 && !GetValue(in.pointer)) {
        return false;
    }
    if ((flags & FLAG_KEYS) != 0) {
        std::uint8_t mask = 0;
        if (!GetValue(mask)) {
            return false;
        }
        for (std::size_t i = 0; i < RECORDED_KEYS.size(); ++i) {
            if ((mask & (1U << i)) != 0) {
                std::uint8_t held = 0;
                if (!GetValue(in.keyPresses[i]) || !GetValue(held)) {
                    return false;
                }
                in.keyHeld[i] = held != 0;
            }
        }
    }
    // The count is tested against the array's size before any point is read into it.
    auto points = [&](std::uint8_t& count, std::array<glm::vec2, FrameInput::MAX_POINTS>& list) {
        return GetValue(count) && count <= FrameInput::MAX_POINTS &&
               Get(list.data(), sizeof(glm::vec2) * count);
    };
    if ((flags & FLAG_PRESSES) != 0 && !points(in.pressCount, in.presses)) {
        return false;
    }
    if ((flags & FLAG_RELEASES) != 0 && !points(in.releaseCount, in.releases)) {
        return false;
    }
    if ((flags & FLAG_BUTTONS) != 0) {
        if (!GetValue(in.buttonCount) || in.buttonCount > FrameInput::MAX_BUTTONS) {
            return false;
        }
        for (std::size_t i = 0; i < in.buttonCount; ++i) {
            std::uint8_t kind = 0;
            ButtonEvent& event = in.buttons[i];
            // The kind is tested before the cast so that it stays one of the values written by
            // PutFrame, and the path length before the copy into the fixed array.
            if (!GetValue(kind) || kind > 2 || !GetValue(event.pathLength) ||
                event.pathLength > ButtonEvent::MAX_PATH || !Get(event.path.data(), event.pathLength)) {
                return false;
            }
            event.kind = static_cast<ButtonEvent::Kind>(kind);
        }
    }
    // A frame whose hash is missing did not finish before the recording stopped. It is not
    // returned, and the recording ends before it.
    if (!in.paused) {
        std::uint16_t hash = 0;
        if (!GetValue(hash)) {
            return false;
        }
        record.hash = hash;
    }
    record.input = in;
    record.clock = in.clock;
    // Only a frame that was read completely becomes the base for the next.
    m_Last = in;
    return true;
}

// Returns an untouched Record at the end and on a broken record; m_Truncated tells the two apart.
// After a broken record each later call ends at once, because the differences that follow would
// have no base.
RecordingReader::Record RecordingReader::Next() {
    Record record;
    if (m_Truncated || m_Pos == m_Bytes.size()) {
        return record;
    }
    const std::size_t start = m_Pos;
    std::uint8_t tag = 0;
    // Needs no test, as at least one byte is left here.
    GetValue(tag);
    bool ok = false;
    switch (tag) {
    case TAG_FRAME:
        record.kind = Kind::Frame;
        ok = GetFrame(record);
        break;
    case TAG_PAUSE:
    case TAG_RESUME:
        record.kind = tag == TAG_PAUSE ? Kind::Pause : Kind::Resume;
        ok = GetClock(record.clock);
        break;
    case TAG_QUIT:
        record.kind = Kind::Quit;
        ok = GetClock(record.clock);
        break;
    case TAG_CHECKPOINT: {
        record.kind = Kind::Checkpoint;
        Checkpoint& c = record.checkpoint;
        std::uint8_t hasRecord = 0;
        ok = GetValue(c.frame) && GetValue(c.seconds) && GetValue(c.state.save) && GetValue(c.state.army) &&
             GetValue(hasRecord) && Get(c.state.record.data(), sizeof c.state.record) &&
             GetValue(c.state.armySize);
        c.state.hasRecord = hasRecord != 0;
        break;
    }
    // An unknown tag counts as broken: records do not carry their length, so there is no way to
    // step over one.
    default:
        break;
    }
    if (!ok) {
        m_Truncated = true;
        // Goes back to the start of the broken record, so m_Pos marks the end of what could be
        // read.
        m_Pos = start;
        return Record{};
    }
    return record;
}

} // namespace tw
