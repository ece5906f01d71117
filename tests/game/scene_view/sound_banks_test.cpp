// The map's sound bank on the test disc: ESALL bank 0 (the whole small
// archive, marked 30) in slot 8, loaded once, and the failures.

#include "game/scene_view/sound_banks.hpp"

#include <gtest/gtest.h>

#include "formats/audio/vab.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"

namespace kq::scene_view {
namespace {

constexpr std::uint8_t kEsallMark = 30;

struct MapSounds : ::testing::Test {
    void SetUp() override {
        auto loaded = test::load_test_disc_data();
        ASSERT_TRUE(loaded) << loaded.error().message;
        data.emplace(std::move(*loaded));
    }
    std::uint8_t slot8_mark() const { return data->sound.bank_list.find(vab::kMapBankSlot)->master_volume; }
    std::uint32_t changes() const { return data->sound.bank_list.change_counter; }
    std::optional<main::GameData> data;
};

TEST_F(MapSounds, ASectionIsLoadedOnceIntoTheMapsSlot) {
    EXPECT_EQ(slot8_mark(), test::kTestDiscFixedBankMarks[2]) << "SB as start-up left it";
    testing::internal::CaptureStdout();
    EXPECT_EQ(test::error_of(load_map_sound_bank(*data, 0)), "ok");
    EXPECT_EQ(test::error_of(load_map_sound_bank(*data, 0)), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Map sounds: ESALL bank 0\n") << "the second load does nothing";
    EXPECT_EQ(slot8_mark(), kEsallMark);
    EXPECT_EQ(changes(), 1u);
    EXPECT_EQ(data->map_bank.mode, 1);
    EXPECT_EQ(data->map_bank.section, 0u);
    // After the battle's bank (mode 0) the same section loads again.
    data->map_bank.mode = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(test::error_of(load_map_sound_bank_by_id(*data, test::kTestDiscMapId)), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Map sounds: ESALL bank 0\n");
    EXPECT_EQ(changes(), 2u);
}

TEST_F(MapSounds, AFailedSectionLeavesTheBanksAndIsNotTriedAgain) {
    // Bank 1's place in the test disc's ESALL lies in the zeros before bank 19.
    testing::internal::CaptureStdout();
    EXPECT_EQ(test::error_of(load_map_sound_bank(*data, 1)), "bad VHB offsets 0x0 / 0x0");
    EXPECT_EQ(test::error_of(load_map_sound_bank(*data, 1)), "ok") << "the marker holds it already";
    EXPECT_EQ(test::error_of(load_map_sound_bank(*data, 22)), "no map sound bank 22");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(slot8_mark(), test::kTestDiscFixedBankMarks[2]);
    EXPECT_EQ(changes(), 0u);
    EXPECT_EQ(test::error_of(load_map_sound_bank_by_id(*data, 255)), "map ID 255 outside the 255-entry table");
}

}  // namespace
}  // namespace kq::scene_view
