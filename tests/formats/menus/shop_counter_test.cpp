// The least shop counter: its kinds' words and the bag list of the discard
// chooser.

#include <gtest/gtest.h>

#include "formats/menus/shop.hpp"

namespace kq::shop {
namespace {

TEST(ShopCounter, KindWords) {
    EXPECT_EQ(kind_name(0), "Buy");
    EXPECT_EQ(kind_name(2), "Recycle");
    EXPECT_EQ(kind_name(7), "MeritCards");
    EXPECT_EQ(kind_name(11), "Schedule");
    EXPECT_EQ(kind_name(12), "kind 12");
}

TEST(ShopCounter, BagItemsThatMayBeThrownAway) {
    // Goods records of 12 bytes; byte 9 of a record says the item can be sold.
    std::vector<std::uint8_t> goods(12 * 5, 0);
    goods[12 * 2 + 9] = 1;
    goods[12 * 4 + 9] = 0xff;
    game_state::Inventory bag;
    bag.size = 6;
    bag.types[0] = 2;
    bag.amounts[0] = 3;
    bag.types[1] = 3;       // no sell byte: kept
    bag.amounts[1] = 0x81;  // only the low seven bits of the amount fit beside the flag
    bag.types[3] = 9;       // beyond the goods table: kept
    bag.amounts[3] = 99;
    bag.types[4] = 4;
    bag.amounts[4] = 5;
    bag.types[6] = 2;  // past the bag's size

    const BagItems all = collect_bag_items(bag, goods, 30);
    EXPECT_TRUE(all.found);
    EXPECT_EQ(all.entries, (std::vector<BagEntry>{{2, 0x83}, {3, 0x01}, {9, 99}, {4, 0x85}}));

    EXPECT_EQ(collect_bag_items(bag, goods, 2).entries, (std::vector<BagEntry>{{2, 0x83}, {3, 0x01}}));
    EXPECT_EQ(collect_bag_items(bag, {}, 30).entries.front(), (BagEntry{2, 0x03}));
    const BagItems none = collect_bag_items(game_state::Inventory{}, goods, 30);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.entries.empty());
}

TEST(ShopCounter, EveryCounterClosesOnItsFirstStep) {
    std::array<std::uint8_t, 128> stock{}, kept{};
    std::array<std::uint8_t, 6> destinations{}, daily{};
    std::array<std::uint8_t, 78> recycled{};
    std::array<std::uint8_t, 33> cards{};
    std::array<std::uint8_t, save::kPstatCount> pstats{};
    game_state::Inventory bag;
    std::int32_t money = 100;
    std::int16_t merit = 5;
    std::uint32_t rng = 7;
    CounterContext context{.stock = stock,
                           .destinations = destinations,
                           .bag = bag,
                           .money = money,
                           .recycled = recycled,
                           .kept = kept,
                           .merit = merit,
                           .cards = cards,
                           .daily = daily,
                           .rng = rng,
                           .pstats = pstats};
    for (std::uint8_t kind = 0; kind < 12; ++kind) {
        ShopCounter counter;
        counter.kind = static_cast<ShopKind>(kind);
        const ShopCounter before = counter;
        EXPECT_FALSE(run_counter(counter, context)) << int{kind};
        EXPECT_FALSE(run_counter_second_host(counter, context)) << int{kind};
        EXPECT_EQ(counter, before);
    }
    EXPECT_EQ(money, 100);
    EXPECT_EQ(rng, 7u);
}

}  // namespace
}  // namespace kq::shop
