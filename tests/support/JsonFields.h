#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tw::test {

// The members of one JSON object as text ("a": 1, "b": 2), the defaults with each override in place of
// the default it names: scene data may write a key once only.
inline std::string MergeFields(const std::string& defaults, const std::string& overrides) {
    nlohmann::json merged = nlohmann::json::parse("{" + defaults + "}");
    merged.update(nlohmann::json::parse("{" + overrides + "}"));
    const std::string text = merged.dump();
    return text.substr(1, text.size() - 2);
}

} // namespace tw::test
