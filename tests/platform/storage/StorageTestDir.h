#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace tw {

// A fresh directory per test, under the build tree when ctest runs us (a real disk), removed afterwards.
class StorageTestDir : public testing::Test {
protected:
    void SetUp() override {
        const char* binaryDir = std::getenv("TW_BINARY_DIR");
        const std::filesystem::path root = binaryDir != nullptr
                                               ? std::filesystem::path(binaryDir) / "test-tmp"
                                               : std::filesystem::temp_directory_path();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("tw-storage-") + info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(::getpid());
        // Parameterised names carry slashes.
        std::replace(leaf.begin(), leaf.end(), '/', '_');
        m_Dir = root / leaf;
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }

    std::filesystem::path m_Dir;
};

} // namespace tw
