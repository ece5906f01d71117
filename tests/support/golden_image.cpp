#include "support/golden_image.hpp"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "support/png_reader.hpp"

namespace kq::test {

Status write_png_rgba(const std::string& path, const RgbaPicture& picture) {
    if (picture.rgba.size() != std::size_t{picture.width} * picture.height * 4) {
        return invalid_data("{}: the picture holds {} bytes, not {} x {} x 4", path, picture.rgba.size(),
                            picture.width, picture.height);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return io_error("{}: {}", path, message);
    }
    return {};
}

std::string golden_path(const std::string& name) { return std::string(KQ_GOLDEN_DIR) + "/" + name + ".png"; }

testing::AssertionResult matches_golden(const std::string& name, const RgbaPicture& picture) {
    const std::string path = golden_path(name);
    const std::string actual_path = std::string(KQ_GOLDEN_DIR) + "/" + name + ".actual.png";
    const char* update = std::getenv("KQ_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        std::filesystem::create_directories(KQ_GOLDEN_DIR);
        if (auto w = write_png_rgba(path, picture); !w) return testing::AssertionFailure() << w.error().message;
        std::filesystem::remove(actual_path);
        return testing::AssertionSuccess() << "wrote " << path;
    }
    const auto expected = read_png_rgba(path);
    std::string problem;
    if (!expected) {
        problem = expected.error().message;
    } else if (expected->width != picture.width || expected->height != picture.height) {
        problem = "expected " + std::to_string(expected->width) + " x " + std::to_string(expected->height) +
                  ", got " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    } else if (expected->rgba != picture.rgba) {
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < picture.rgba.size() / 4; ++i) {
            if (std::memcmp(&expected->rgba[4 * i], &picture.rgba[4 * i], 4) != 0) {
                if (differing++ == 0) first = i;
            }
        }
        problem = std::to_string(differing) + " pixels differ, the first at (" +
                  std::to_string(first % picture.width) + ", " + std::to_string(first / picture.width) + ")";
    }
    if (problem.empty()) {
        std::filesystem::remove(actual_path);
        return testing::AssertionSuccess();
    }
    const auto written = write_png_rgba(actual_path, picture);
    return testing::AssertionFailure() << name << ": " << problem << "; the actual image is "
                                       << (written ? actual_path : written.error().message);
}

}  // namespace kq::test
