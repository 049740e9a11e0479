#pragma once

#include "platform/services/Analytics.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::string_view ANALYTICS_FILE_NAME = "analytics.jsonl";

// Appends one JSON object per event to a file, flushed line by line, shared by both SDKs so the lines
// keep the order of the calls. Fields: sdk, kind, name, then status (progression), value and score
// when the call had them.
class AnalyticsEventFile {
public:
    // Creates the directories and the file when missing, appends otherwise; throws std::runtime_error
    // naming the file when it cannot be opened.
    explicit AnalyticsEventFile(std::filesystem::path file);
    // The game's form: a file that cannot be opened logs one warning and the events are dropped.
    AnalyticsEventFile(std::filesystem::path file, std::nothrow_t);

    // A failed write logs a warning: delivering analytics is never worth stopping the game for.
    void Append(const AnalyticsEvent& event);

    static std::string ToJsonLine(const AnalyticsEvent& event);

    const std::filesystem::path& File() const { return m_File; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const;
    };

    std::filesystem::path m_File;
    std::unique_ptr<std::FILE, FileCloser> m_Stream;
    bool m_WarnedOnce = false;
};

// The file must outlive these.
class JsonLinesPublisherAnalytics final : public PublisherAnalyticsBase {
public:
    explicit JsonLinesPublisherAnalytics(AnalyticsEventFile& file) : m_File(file) {}

protected:
    void Deliver(const AnalyticsEvent& event) override { m_File.Append(event); }

private:
    AnalyticsEventFile& m_File;
};

class JsonLinesServiceAnalytics final : public ServiceAnalyticsBase {
public:
    explicit JsonLinesServiceAnalytics(AnalyticsEventFile& file) : m_File(file) {}

protected:
    void Deliver(const AnalyticsEvent& event) override { m_File.Append(event); }

private:
    AnalyticsEventFile& m_File;
};

} // namespace tw
