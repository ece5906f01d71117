/*
 * Checks how load_type_sound_bank turns a slot number and a type into a stored bank. The fixture
 * gives the bank in each battle section a master volume of 100 plus the section index, so the
 * volume read back shows which section was loaded. A store also raises change_counter, so entry
 * count and counter together tell a new bank, a replacement and a no-op apart.
 */
#include "formats/audio/type_sound_bank.hpp"

#include <gtest/gtest.h>

#include "support/vab_builder.hpp"

namespace kq::scene_view {
namespace {

std::string message_of(const Status& s) { return s ? std::string("(success)") : s.error().message; }

TEST(LoadTypeSoundBank, OnlySlotsFourToSevenTakeABattleBank) {
    const vab::SoundData fresh = test::marked_sound_data(16, 10);
    // slot is an int because a std::uint8_t can't reach 256 and the loop would never end.
    for (int slot = 0; slot < 256; ++slot) {
        vab::SoundData data = fresh;
        const auto result = load_type_sound_bank(data, static_cast<std::uint8_t>(slot), 13);
        ASSERT_TRUE(result) << slot << ": " << result.error().message;
        if (slot >= 4 && slot <= 7) {
            ASSERT_EQ(data.bank_list.entries.size(), 1u) << slot;
            EXPECT_EQ(data.bank_list.find(static_cast<std::uint8_t>(slot))->master_volume, 103) << slot;
            EXPECT_EQ(data.bank_list.change_counter, 1u);
        } else {
            EXPECT_TRUE(data.bank_list.entries.empty()) << slot;
            EXPECT_EQ(data.bank_list.change_counter, 0u);
        }
    }
}

TEST(LoadTypeSoundBank, AStoredBankReplacesItsSlot) {
    vab::SoundData data = test::marked_sound_data(16, 10);
    ASSERT_TRUE(load_type_sound_bank(data, 5, 1));
    ASSERT_TRUE(load_type_sound_bank(data, 6, 2));
    // Type 179 maps to section 9 here, hence volume 109 below. The counter reaches 3 although slot
    // 5 keeps one entry.
    ASSERT_TRUE(load_type_sound_bank(data, 5, 179));
    EXPECT_EQ(data.bank_list.entries.size(), 2u);
    EXPECT_EQ(data.bank_list.find(5)->master_volume, 109);
    EXPECT_EQ(data.bank_list.find(6)->master_volume, 102);
    EXPECT_EQ(data.bank_list.change_counter, 3u);
}

TEST(LoadTypeSoundBank, FailuresStoreNothing) {
    // The fixture has sections 0..9, so table value 10 is the first one outside, and dropping the
    // last byte of vb_all cuts section 9 only. Byte 0 of a section is the low byte of its VH
    // offset; byte 16 is the first letter of the VAB magic.
    struct Case {
        const char* what;
        std::uint8_t type;
        void (*damage)(vab::SoundData&);
        std::string message;
    } cases[] = {
        {"type past the table", 180, [](vab::SoundData&) {}, "no VBALL section for type 180"},
        {"type 255", 255, [](vab::SoundData&) {}, "no VBALL section for type 255"},
        {"section past the file", 7, [](vab::SoundData& d) { d.battle_section_table[7] = 10; },
         "VBALL section for type 7 past the file"},
        {"section cut short", 9, [](vab::SoundData& d) { d.vb_all.pop_back(); },
         "VBALL section for type 9 past the file"},
        {"not a VHB", 4, [](vab::SoundData& d) { d.vb_all[4 * kBattleSectionSize] = 4; },
         "bad VHB offsets 0x4 / 0xa34"},
        {"not a VAB", 4, [](vab::SoundData& d) { d.vb_all[4 * kBattleSectionSize + 16] = 'X'; }, "not a VAB (pBAV)"},
    };
    for (const auto& c : cases) {
        vab::SoundData data = test::marked_sound_data(16, 10);
        c.damage(data);
        EXPECT_EQ(message_of(load_type_sound_bank(data, 4, c.type)), c.message) << c.what;
        EXPECT_TRUE(data.bank_list.entries.empty()) << c.what;
        EXPECT_EQ(data.bank_list.change_counter, 0u) << c.what;
    }
}

}  // namespace
}  // namespace kq::scene_view
