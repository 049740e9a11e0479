#pragma once

#include "platform/core/Object.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tw::test {

// A lookup the test relies on: when it finds nothing the test fails naming what was missing,
// instead of dereferencing nothing.
template <class T> T& Must(T* object, std::string_view what) {
    if (object == nullptr) {
        throw std::runtime_error("missing: " + std::string(what));
    }
    return *object;
}
template <class T> T& Must(const Ref<T>& ref, std::string_view what) {
    return Must(ref.Get(), what);
}

} // namespace tw::test
