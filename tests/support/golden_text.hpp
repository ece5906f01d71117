#pragma once
// Golden texts: a test's output compared with a checked-in file. A mismatch
// writes the actual output into the build folder (golden-actual/ below it,
// never into the source tree) and the failure names that path, so that a
// person can compare the two. With KQ_UPDATE_GOLDEN=1 in the environment the
// expected file is (re)written instead.

#include <filesystem>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>

namespace kq::test {

// Where a failing comparison writes its actual output: <build>/golden-actual/<name>.
std::filesystem::path actual_path(std::string_view name);

// Writes `bytes` to actual_path(name) and returns the path written, or the
// reason it could not be.
std::string write_actual(std::string_view name, std::string_view bytes);

// The name of the actual file of golden `expected`: its stem, ".actual" and its extension.
std::string actual_name(const std::filesystem::path& expected);

// Whether KQ_UPDATE_GOLDEN=1 asks for the goldens to be rewritten.
bool updating_goldens();

// Compares `actual` with the whole text of the file `expected`.
testing::AssertionResult matches_golden_text(const std::filesystem::path& expected, std::string_view actual);

}  // namespace kq::test
