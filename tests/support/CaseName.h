#pragma once

#include <cctype>
#include <string>

namespace tw::test {

// Names a table case for gtest from its label: letters and digits only.
inline std::string CaseName(std::string label) {
    for (char& c : label) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return label;
}

} // namespace tw::test
