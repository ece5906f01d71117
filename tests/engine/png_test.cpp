/*
 * Pixels go out through the PNG writer to a file in the test temp folder, come back through the
 * support reader and must match byte for byte, for a handmade image and for a captured frame.
 * Rejected input is checked by its exact message.
 */
#include "engine/png.hpp"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/png_reader.hpp"
#include "support/render_scene_builder.hpp"

namespace kq::engine {
namespace {

std::string temp_path(const std::string& name) { return (std::filesystem::path(::testing::TempDir()) / name).string(); }

TEST(Png, WrittenPixelsReadBackUnchanged) {
    // Every alpha and an odd width, so row strides and alpha both matter.
    const std::uint32_t w = 3, h = 2;
    // The third pixel is blue at alpha 0: a writer that scaled colour by alpha would bring it back
    // as black.
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0,   255, 0,   128, 0, 0, 255, 0,
                                      1,   2, 3, 4,   250, 251, 252, 253, 9, 8, 7,   255};
    const std::string path = temp_path("kq_png_test.png");
    ASSERT_TRUE(write_png_rgba(path, w, h, rgba));
    const auto back = test::read_png_rgba(path);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(std::vector<std::uint8_t>(back->rgba.begin(), back->rgba.end()), rgba);
    // Reached after a failed EXPECT too, but a failed ASSERT above returns first and leaves the
    // file.
    std::filesystem::remove(path);
}

TEST(Png, BadSizesAndPathsAreErrors) {
    const auto empty = encode_png_rgba(0, 5, {});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "PNG of 0x5 pixels has no area");
    // One byte short of 1 * 2 * 4 = 8.
    const std::vector<std::uint8_t> seven(7);
    const auto short_data = encode_png_rgba(1, 2, seven);
    ASSERT_FALSE(short_data);
    EXPECT_EQ(short_data.error().message, "PNG of 1x2 pixels needs 8 bytes, got 7");
    const std::string path = temp_path("no_such_folder/shot.png");
    // Four bytes fit 1x1 exactly, so the missing folder is what fails, not the size check.
    const Status s = write_png_rgba(path, 1, 1, std::vector<std::uint8_t>(4));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::Io);
    EXPECT_EQ(s.error().message, "cannot create " + path + ": No such file or directory");
}

// The window's capture, written and read back, is the frame as drawn.
TEST(Png, ScreenshotOfTheReferenceSceneRoundTrips) {
    App app;
    test::add_render_plugins(app);
    test::spawn_reference_scene(app.world());
    const ScreenshotImage shot = test::capture_frame(app);
    ASSERT_EQ(shot.rgba.size(), std::size_t{320} * 240 * 4);
    const std::string path = temp_path("kq_reference_scene.png");
    ASSERT_TRUE(write_png_rgba(path, shot.width, shot.height, shot.rgba));
    const auto back = test::read_png_rgba(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<std::uint8_t>(back->rgba.begin(), back->rgba.end()), shot.rgba);
    // Setting the variable to any value, even an empty one, keeps the file.
    if (!std::getenv("KQ_KEEP_PNG")) std::filesystem::remove(path);
}

}  // namespace
}  // namespace kq::engine
