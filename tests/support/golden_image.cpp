/*
 * Checks a picture against a stored PNG, or stores the picture as the new PNG when an update is
 * asked for. Both public functions only choose the paths and the tolerance and leave the work to
 * compare. That function gathers a description of the first problem it meets; an empty description
 * means success. Success also deletes an earlier actual picture, so one left in the build folder
 * belongs to a comparison that has not passed since.
 */
#include "support/golden_image.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/png.hpp"
#include "support/golden_text.hpp"
#include "support/png_reader.hpp"

namespace kq::test {

std::string golden_path(const std::string& name) { return std::string(KQ_GOLDEN_DIR) + "/" + name + ".png"; }

namespace {

// Alpha counts like the colours. With tolerance 2, levels 100 and 102 match, while 100 and 103 do
// not.
bool within(const std::uint8_t* a, const std::uint8_t* b, int tolerance) {
    for (int c = 0; c < 4; ++c) {
        if (std::abs(int{a[c]} - int{b[c]}) > tolerance) return false;
    }
    return true;
}

// The comparison, with the golden at `path` and the actual picture written
// to `actual_path` on a mismatch.
testing::AssertionResult compare(const std::filesystem::path& path, const std::filesystem::path& actual_path,
                                 const RgbaPicture& picture, int tolerance) {
    // Returns before the golden is read, so a new test needs no file to start from.
    if (updating_goldens()) {
        std::filesystem::create_directories(path.parent_path());
        const auto w = engine::write_png_rgba(path.string(), picture.width, picture.height, picture.rgba);
        if (!w) return testing::AssertionFailure() << w.error().message;
        std::filesystem::remove(actual_path);
        return testing::AssertionSuccess() << "wrote " << path.string();
    }
    const auto expected = read_png_rgba(path.string());
    std::string problem;
    if (!expected) {
        // A golden that cannot be read counts as a mismatch, so the actual picture is still
        // written and can be looked at.
        problem = expected.error().message;
    } else if (expected->width != picture.width || expected->height != picture.height) {
        problem = "expected " + std::to_string(expected->width) + " x " + std::to_string(expected->height) + ", got " +
                  std::to_string(picture.width) + " x " + std::to_string(picture.height);
    } else if (expected->rgba != picture.rgba) {
        // Reached only with equal sizes, so one index serves both pictures. Bytes that differ
        // within the tolerance leave the count at 0, and the comparison passes.
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < picture.rgba.size() / 4; ++i) {
            if (!within(&expected->rgba[4 * i], &picture.rgba[4 * i], tolerance)) {
                if (differing++ == 0) first = i;
            }
        }
        if (differing != 0) {
            problem = std::to_string(differing) + " pixels differ";
            if (tolerance != 0) problem += " by more than " + std::to_string(tolerance) + " levels";
            // Turns the pixel index back into a column and row: index 645 in a picture 320 wide is
            // (5, 2).
            problem += ", the first at (" + std::to_string(first % picture.width) + ", " +
                       std::to_string(first / picture.width) + ")";
        }
    }
    if (problem.empty()) {
        std::filesystem::remove(actual_path);
        return testing::AssertionSuccess();
    }
    // The error code keeps a failed folder creation from throwing; the write that follows then
    // reports its own error in the message.
    std::error_code ec;
    std::filesystem::create_directories(actual_path.parent_path(), ec);
    const auto written = engine::write_png_rgba(actual_path.string(), picture.width, picture.height, picture.rgba);
    return testing::AssertionFailure() << path.filename().string() << ": " << problem << "; the actual image is "
                                       << (written ? actual_path.string() : written.error().message);
}

}  // namespace

testing::AssertionResult matches_golden(const std::string& name, const RgbaPicture& picture) {
    return compare(golden_path(name), actual_path(name + ".actual.png"), picture, 0);
}

testing::AssertionResult matches_golden_file(const std::filesystem::path& expected, const RgbaPicture& picture,
                                             int tolerance) {
    return compare(expected, actual_path(actual_name(expected)), picture, tolerance);
}

}  // namespace kq::test
