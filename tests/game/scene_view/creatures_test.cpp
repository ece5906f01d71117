// A creature type's banks and model for the scene, on the test disc.

#include "game/scene_view/creatures.hpp"

#include <gtest/gtest.h>

#include "game/test_disc_data.hpp"
#include "game/world/map_entry.hpp"
#include "support/error_text.hpp"

namespace kq::scene_view {
namespace {

using test::error_of;

// Loads a creature type's sound banks and its model from a test disc, covering success, a type
// that does not exist and a damaged model file. Failures are compared by their message text, so
// rewording an error breaks these tests.
TEST(CreatureSounds, TheTypesVoiceAndBattleBanks) {
    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    const vab::BankList& banks = data->sound.bank_list;
    // The counter is compared with its value from here, and banks is a reference, so it sees the
    // later loads. Each replaced bank adds one.
    const std::uint32_t before = banks.change_counter;

    EXPECT_EQ(error_of(load_creature_sounds(*data, 5)), "ok");
    EXPECT_EQ(data->partner_type, 5);
    EXPECT_EQ(banks.find(vab::kVoiceBankSlot)->master_volume, 2);     // VLALL block 5 % 3
    EXPECT_EQ(banks.find(vab::kBattleBankSlot)->master_volume, 101);  // VBALL section 5 % 4
    EXPECT_EQ(banks.change_counter, before + 2);

    EXPECT_EQ(error_of(load_creature_sounds(*data, 180)), "no zendrak type 180");
    // A refused type must leave the earlier one fully in place, with neither the partner type nor
    // a bank touched.
    EXPECT_EQ(data->partner_type, 5);
    EXPECT_EQ(banks.change_counter, before + 2);
}

TEST(CreatureModel, TheTypesModelOrWhyNot) {
    test::DiscBuilder disc = test::test_disc_builder();
    disc.remove_file("/CHDAT/MMD0/NPC2.MMD");
    disc.add_file("/CHDAT/MMD0/NPC2.MMD", test::Bytes{1, 2, 3, 4});
    auto data = test::load_test_disc_data(disc);
    // The disc still loads with the four-byte model file in it; the damage only shows when type
    // 2's model is requested, and the error then starts with the file's path.
    ASSERT_TRUE(data) << data.error().message;

    const auto velk = load_creature_model(*data, test::kTestDiscCreatureType, world::kPartnerPlacement);
    ASSERT_TRUE(velk) << velk.error().message;
    EXPECT_FALSE(velk->skeleton.empty());

    const auto broken = load_creature_model(*data, 2, world::kPartnerPlacement);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().message.starts_with("/CHDAT/MMD0/NPC2.MMD: ")) << broken.error().message;
    EXPECT_EQ(error_of(load_creature_model(*data, 180, world::kPartnerPlacement)), "no zendrak type 180");
}

}  // namespace
}  // namespace kq::scene_view
