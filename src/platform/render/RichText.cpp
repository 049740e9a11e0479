/*
 * Turns colour-tagged markup into coloured text runs in one left-to-right scan. The scan keeps a
 * fixed-size stack of open colours and the start of the text not yet written. When a tag is
 * recognised, the text before it goes to RunWriter in the colour still in force, and only then
 * does the stack change. RunWriter overwrites the caller's runs in place, so markup must not view
 * text held in those same runs.
 */
#include "platform/render/RichText.h"

#include "platform/text/NumberText.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <optional>

namespace tw {

namespace {

// Deeper nesting than this is shown as typed rather than growing a stack per frame.
constexpr std::size_t MAX_COLOR_DEPTH = 16;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // tolower is undefined for negative values, which the bytes of UTF-8 text can be where
        // char is signed.
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

std::optional<glm::vec4> ParseHexColor(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) {
        return std::nullopt;
    }
    // Starting from ones leaves alpha at 1 when only six digits are given. For FF8000 the green
    // pair gives 8 * 16 + 0 = 128, so 128 / 255, about 0.502.
    glm::vec4 color(1.0f);
    for (std::size_t channel = 0; channel * 2 < hex.size(); ++channel) {
        const int high = HexDigit(hex[channel * 2]);
        const int low = HexDigit(hex[channel * 2 + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        color[static_cast<glm::length_t>(channel)] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return color;
}

struct OpenTag {
    glm::vec4 color;
    std::size_t length;
};

// `text` starts at '<'.
std::optional<OpenTag> ParseOpenTag(std::string_view text) {
    constexpr std::string_view PREFIX = "<color=";
    if (!StartsWithNoCase(text, PREFIX)) {
        return std::nullopt;
    }
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // The prefix holds no '>', so close is at least PREFIX.size() and the subtraction cannot wrap.
    std::string_view value = text.substr(PREFIX.size(), close - PREFIX.size());
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    if (value.empty() || value.front() != '#') {
        return std::nullopt;
    }
    const std::optional<glm::vec4> color = ParseHexColor(value.substr(1));
    if (!color) {
        return std::nullopt;
    }
    // The length counts from '<' through '>': 15 for <color=#FF0000>, where close is 14.
    return OpenTag{*color, close + 1};
}

class RunWriter {
public:
    explicit RunWriter(std::vector<TextRun>& runs) : m_Runs(runs) {}

    void Append(std::string_view text, glm::vec4 color) {
        if (text.empty()) {
            return;
        }
        // Looks only at runs written in this pass, since those from m_Used on are leftovers. An
        // empty tag pair therefore leaves no split: a<color=#FF0000></color>b becomes the single
        // run "ab".
        if (m_Used > 0 && m_Runs[m_Used - 1].color == color) {
            m_Runs[m_Used - 1].text.append(text);
            return;
        }
        if (m_Used == m_Runs.size()) {
            m_Runs.emplace_back();
        }
        TextRun& run = m_Runs[m_Used++];
        run.text.assign(text);
        run.color = color;
    }

    // Drops leftover runs when this text needed fewer than the last; without it they would trail
    // the new text.
    void Finish() { m_Runs.resize(m_Used); }

private:
    std::vector<TextRun>& m_Runs;
    std::size_t m_Used = 0;
};

} // namespace

void ParseRichText(std::string_view markup, glm::vec4 baseColor, std::vector<TextRun>& runs) {
    constexpr std::string_view CLOSE_TAG = "</color>";
    RunWriter writer(runs);
    std::array<glm::vec4, MAX_COLOR_DEPTH> stack{};
    std::size_t depth = 0;
    auto current = [&] { return depth > 0 ? stack[depth - 1] : baseColor; };

    std::size_t textStart = 0;
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = markup.substr(i);
        if (const std::optional<OpenTag> tag = ParseOpenTag(rest); tag && depth < MAX_COLOR_DEPTH) {
            writer.Append(markup.substr(textStart, i - textStart), current());
            stack[depth++] = tag->color;
            i += tag->length;
            textStart = i;
            continue;
        }
        if (depth > 0 && StartsWithNoCase(rest, CLOSE_TAG)) {
            writer.Append(markup.substr(textStart, i - textStart), current());
            --depth;
            i += CLOSE_TAG.size();
            textStart = i;
            continue;
        }
        // Steps past the '<' alone, so a tag starting at the very next character is still found.
        // textStart stays put, which keeps the '<' in the text.
        ++i;
    }
    writer.Append(markup.substr(textStart), current());
    writer.Finish();
}

std::vector<TextRun> ParseRichText(std::string_view markup, glm::vec4 baseColor) {
    std::vector<TextRun> runs;
    ParseRichText(markup, baseColor, runs);
    return runs;
}

std::string PlainText(const std::vector<TextRun>& runs) {
    std::string text;
    for (const TextRun& run : runs) {
        text += run.text;
    }
    return text;
}

} // namespace tw
