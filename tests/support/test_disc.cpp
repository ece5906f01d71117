#include "support/test_disc.hpp"

#include <array>

#include "support/exe_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/test_layouts.hpp"

namespace kq::test {

namespace {

constexpr std::uint32_t kTitleWidth = 320;
constexpr std::uint32_t kTitleHeight = 240;

// Sixteen colours, each channel a multiple of 8 so that the five-bit TIM
// colours widen back to exactly these values' quantised form.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kBlockColours = {{
    {248, 0, 0},    {0, 248, 0},    {0, 0, 248},    {248, 248, 0},
    {0, 248, 248},  {248, 0, 248},  {248, 248, 248}, {128, 64, 32},
    {32, 64, 128},  {64, 128, 32},  {200, 120, 40}, {40, 200, 120},
    {120, 40, 200}, {96, 96, 96},   {16, 16, 16},   {248, 160, 200},
}};

void put_pixel(RgbaPicture& picture, std::uint32_t x, std::uint32_t y, const std::array<std::uint8_t, 3>& rgb) {
    const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
    picture.rgba[at] = rgb[0];
    picture.rgba[at + 1] = rgb[1];
    picture.rgba[at + 2] = rgb[2];
    picture.rgba[at + 3] = 255;
}

}  // namespace

Bytes test_disc_boot_exe() {
    ExeBuilder exe;
    exe.put(ExeBuilder::kDefaultTextAddress, std::string("kq synthetic test disc"));
    put_creature_types(exe, {test_creature(kTestDiscCreatureType, std::string(kTestDiscCreatureName)).row});
    return exe.build();
}

void register_test_disc_layout() { register_test_layout(test_disc_boot_exe()); }

RgbaPicture test_disc_title_picture() {
    RgbaPicture picture{kTitleWidth, kTitleHeight, Bytes(std::size_t{kTitleWidth} * kTitleHeight * 4, 0)};
    for (std::uint32_t y = 0; y < kTitleHeight; ++y) {
        for (std::uint32_t x = 0; x < kTitleWidth; ++x) {
            put_pixel(picture, x, y, kBlockColours[(y / kTitleBlockHeight) * 4 + x / kTitleBlockWidth]);
        }
    }
    return quantised(picture);
}

RgbaPicture test_disc_title2_picture() {
    RgbaPicture picture{64, 32, Bytes(64 * 32 * 4, 0)};
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) put_pixel(picture, x, y, kBlockColours[x < 32 ? 2 : 3]);
    }
    return quantised(picture);
}

DiscBuilder test_disc_builder() {
    DiscBuilder disc;
    disc.volume_id("KQ_TEST_DISC");
    install_boot_exe(disc, test_disc_boot_exe());
    disc.add_file(std::string(kTestDiscTitleTim), build_tim(tim_from_picture(test_disc_title_picture(), 8, 320, 0, 0, 480)));
    disc.add_file(std::string(kTestDiscTitle2Tim), build_tim(tim_from_picture(test_disc_title2_picture(), 16, 640, 0)));
    disc.add_file(std::string(kTestDiscMap), Bytes(16, 0));
    const TestCreature creature = test_creature(kTestDiscCreatureType, std::string(kTestDiscCreatureName));
    disc.add_file(std::string(kTestDiscCreatureMmd), creature.mmd);
    disc.add_file(std::string(kTestDiscAlltim), build_alltim(kTestDiscCreatureType + 1u, {{kTestDiscCreatureType, creature.tim}}));
    disc.add_file(std::string(kTestDiscClearTim), build_tim(tim16(0, 0, 16, 16, std::vector<std::uint16_t>(256, 0))));
    return disc;
}

Bytes build_test_disc() { return test_disc_builder().build().image; }

}  // namespace kq::test
