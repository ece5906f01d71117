#include "support/golden_image.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/png.hpp"
#include "support/golden_text.hpp"
#include "support/png_reader.hpp"

namespace kq::test {

std::string golden_path(const std::string& name) { return std::string(KQ_GOLDEN_DIR) + "/" + name + ".png"; }

testing::AssertionResult matches_golden(const std::string& name, const RgbaPicture& picture) {
    const std::string path = golden_path(name);
    const std::string actual_path = test::actual_path(name + ".actual.png").string();
    if (updating_goldens()) {
        std::filesystem::create_directories(KQ_GOLDEN_DIR);
        const auto w = engine::write_png_rgba(path, picture.width, picture.height, picture.rgba);
        if (!w) return testing::AssertionFailure() << w.error().message;
        std::filesystem::remove(actual_path);
        return testing::AssertionSuccess() << "wrote " << path;
    }
    const auto expected = read_png_rgba(path);
    std::string problem;
    if (!expected) {
        problem = expected.error().message;
    } else if (expected->width != picture.width || expected->height != picture.height) {
        problem = "expected " + std::to_string(expected->width) + " x " + std::to_string(expected->height) + ", got " +
                  std::to_string(picture.width) + " x " + std::to_string(picture.height);
    } else if (expected->rgba != picture.rgba) {
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < picture.rgba.size() / 4; ++i) {
            if (std::memcmp(&expected->rgba[4 * i], &picture.rgba[4 * i], 4) != 0) {
                if (differing++ == 0) first = i;
            }
        }
        problem = std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % picture.width) +
                  ", " + std::to_string(first / picture.width) + ")";
    }
    if (problem.empty()) {
        std::filesystem::remove(actual_path);
        return testing::AssertionSuccess();
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(actual_path).parent_path(), ec);
    const auto written = engine::write_png_rgba(actual_path, picture.width, picture.height, picture.rgba);
    return testing::AssertionFailure() << name << ": " << problem << "; the actual image is "
                                       << (written ? actual_path : written.error().message);
}

}  // namespace kq::test
