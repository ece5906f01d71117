#pragma once
// Runs of the built program on the test disc: a temporary folder holding the
// disc and its configuration, and the picture's pixels read at the window's
// scale.

#include <array>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "game/main/run_program.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"

namespace kq::test {

inline constexpr std::uint32_t kWindowScale = 3;  // the window shows the 320 x 240 picture three times its size

using Pixel = std::array<int, 4>;

// The picture's pixel (x, y) of the 320 x 240 picture, read from a screenshot of the window.
inline Pixel at(const RgbaPicture& picture, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kWindowScale * picture.width + x * kWindowScale) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

// A fixture running kq-game-testdisc in a temporary folder on the test disc.
struct TestDiscProgram : ::testing::Test {
    explicit TestDiscProgram(std::string_view name) : dir(name) {}

    TempDir dir;
    std::filesystem::path config;

    void SetUp() override {
        if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty()) GTEST_SKIP() << "kq-game accepts one executable only";
        dir.write("test-disc.bin", build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    }
    main::Ran run(const std::string& args) {
        return main::run_program(KQ_GAME_TESTDISC_EXE, "--config " + main::quoted(config) + " " + args, dir.path(),
                                 "offscreen");
    }
    // A run with `args` and its screenshot `name` in the folder: exit 0 and a
    // picture are expected; an empty picture when either fails.
    RgbaPicture shot(const std::string& args, const std::string& name) {
        const std::filesystem::path file = dir.path() / name;
        const main::Ran ran = run(args + " --screenshot " + main::quoted(file));
        EXPECT_EQ(ran.code, 0) << ran.out;
        auto picture = read_png_rgba(file.string());
        EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
        return picture ? *picture : RgbaPicture{};
    }
};

}  // namespace kq::test
