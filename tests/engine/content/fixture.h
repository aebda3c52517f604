// Shared helpers: a library over the fixture content, or over a scratch folder that a
// test fills with documents of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "tests/engine/content/test_types.h"

namespace eng::testing {

inline std::filesystem::path fixtureRoot(const char* which) {
  return std::filesystem::path(BONECRUX_SOURCE_DIR) / "tests/engine/content/fixtures" / which;
}

/// A scratch content root, unique to the running test and removed afterwards.
class ScratchContent {
 public:
  explicit ScratchContent(const std::string& suffix = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = std::filesystem::temp_directory_path() / ("bonecrux-content-" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~ScratchContent() { std::filesystem::remove_all(root_); }

  void write(const std::string& resourcePath, const std::string& text) const {
    auto p = root_ / (resourcePath + ".json");
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace eng::testing
