#pragma once

#include "platform/log/Log.h"

#include <cstddef>
#include <spdlog/common.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::test {

// Keeps the log lines of one level (warnings unless told otherwise) while it lives, only those holding
// `containing` when that is given. The capture is cleared when it goes, so a test that fails half-way
// does not leave its capture to the next test.
class CapturedLog {
public:
    explicit CapturedLog(std::string containing = {}, spdlog::level::level_enum level = spdlog::level::warn)
        : m_Containing(std::move(containing)), m_Level(level) {
        SetLogCapture([this](spdlog::level::level_enum lineLevel, std::string_view line) {
            if (lineLevel == m_Level && line.find(m_Containing) != std::string_view::npos) {
                m_Lines.emplace_back(line);
            }
        });
    }
    ~CapturedLog() { SetLogCapture({}); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<std::string>& Lines() const { return m_Lines; }
    std::size_t Count() const { return m_Lines.size(); }

private:
    std::string m_Containing;
    spdlog::level::level_enum m_Level;
    std::vector<std::string> m_Lines;
};

} // namespace tw::test
