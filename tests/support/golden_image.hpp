#pragma once
// Golden images: RGBA8 pictures compared pixel for pixel with PNG files
// under tests/golden/. A mismatch writes the actual picture into the build
// folder as golden-actual/<name>.actual.png (support/golden_text.hpp) and
// names it, so a person can look at both. With KQ_UPDATE_GOLDEN=1 in the
// environment the expected file is (re)written.

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "base/error.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

// The path of a golden file: tests/golden/<name>.png.
std::string golden_path(const std::string& name);

// Compares the picture with tests/golden/<name>.png.
testing::AssertionResult matches_golden(const std::string& name, const RgbaPicture& picture);

// Compares the picture with the PNG file `expected` (for goldens kept beside
// their test): every channel of every pixel within `tolerance` levels of the
// golden's. A mismatch writes golden-actual/<stem>.actual.png.
testing::AssertionResult matches_golden_file(const std::filesystem::path& expected, const RgbaPicture& picture,
                                             int tolerance = 0);

}  // namespace kq::test
