/*
 * Writes analytics events to a file as one JSON object per line. The throwing constructor opens
 * the stream and the nothrow one builds on it; Append turns an event into text through ToJsonLine,
 * then writes and flushes it. A null m_Stream means the events are dropped.
 */
#include "platform/services/JsonLinesAnalytics.h"

#include "platform/log/Log.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tw {

namespace {

std::string_view SdkName(AnalyticsSdk sdk) {
    return sdk == AnalyticsSdk::Publisher ? "publisher" : "service";
}

std::string_view KindName(AnalyticsEventKind kind) {
    switch (kind) {
    case AnalyticsEventKind::Initialize:
        return "initialize";
    case AnalyticsEventKind::Design:
        return "design";
    case AnalyticsEventKind::Progression:
        return "progression";
    }
    return "unknown";
}

// The double nearest to the float's shortest text, so 0.1f is written as 0.1 and not 0.10000000149011612.
double ShortestAsDouble(float value) {
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The plainly widened value stays as the fallback if the text conversion fails.
    double result = static_cast<double>(value);
    if (written.ec == std::errc()) {
        std::from_chars(buffer.data(), written.ptr, result);
    }
    return result;
}

} // namespace

void AnalyticsEventFile::FileCloser::operator()(std::FILE* file) const {
    std::fclose(file);
}

AnalyticsEventFile::AnalyticsEventFile(std::filesystem::path file) : m_File(std::move(file)) {
    if (m_File.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(m_File.parent_path(), error);
        if (error) {
            throw std::runtime_error("analytics file " + m_File.string() + ": " + error.message());
        }
    }
    // Append mode keeps the lines of earlier runs, and binary mode writes the newline as it is.
    m_Stream.reset(std::fopen(m_File.c_str(), "ab"));
    if (!m_Stream) {
        throw std::runtime_error("analytics file " + m_File.string() + ": " + std::strerror(errno));
    }
}

AnalyticsEventFile::AnalyticsEventFile(std::filesystem::path file, std::nothrow_t) : m_File(std::move(file)) {
    try {
        // The throwing constructor does the work on a temporary, whose stream is then moved here;
        // on failure m_Stream stays null and Append returns at once.
        AnalyticsEventFile opened(m_File);
        m_Stream = std::move(opened.m_Stream);
    } catch (const std::exception& e) {
        m_WarnedOnce = true;
        LogWarning(std::string(e.what()) + "; analytics events of this run are not kept");
    }
}

std::string AnalyticsEventFile::ToJsonLine(const AnalyticsEvent& event) {
    // ordered_json keeps the fields in the order written, which makes the file easy to read.
    nlohmann::ordered_json object;
    object["sdk"] = SdkName(event.sdk);
    object["kind"] = KindName(event.kind);
    object["name"] = event.name;
    if (event.kind == AnalyticsEventKind::Progression) {
        object["status"] = event.status;
    }
    // An absent value leaves the field out, while a NaN or infinite one is written as null, so the
    // two can be told apart.
    if (event.value) {
        const float value = *event.value;
        // JSON has no NaN or infinity.
        if (std::isfinite(value)) {
            object["value"] = ShortestAsDouble(value);
        } else {
            object["value"] = nullptr;
        }
    }
    if (event.score) {
        object["score"] = *event.score;
    }
    // An indent of -1 keeps the object on one line, and invalid UTF-8 is replaced instead of
    // making dump throw.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnalyticsEventFile::Append(const AnalyticsEvent& event) {
    if (!m_Stream) {
        return;
    }
    std::string line = ToJsonLine(event);
    line += '\n';
    // The flush is part of the test, since fwrite may only have filled the buffer.
    const bool written = std::fwrite(line.data(), 1, line.size(), m_Stream.get()) == line.size() &&
                         std::fflush(m_Stream.get()) == 0;
    // Later events are still tried after a failure; only the warning is limited to one.
    if (!written && !m_WarnedOnce) {
        m_WarnedOnce = true;
        LogWarning("analytics file " + m_File.string() + ": cannot write: " + std::strerror(errno));
    }
}

} // namespace tw
