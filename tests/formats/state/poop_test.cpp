#include "formats/state/poop.hpp"

#include <gtest/gtest.h>

#include "formats/state/partner.hpp"
#include "support/psx_rng.hpp"

namespace kq::poop {
namespace {

using game_state::GameState;
using game_state::Pile;

needs::NeedsTables poop_tables() {
    needs::NeedsTables t;
    t.kinds.records.resize(40);
    for (auto& r : t.kinds.records) {
        r.poop_size = 6;
        r.poop_level_reset = 25;
    }
    return t;
}

GameState partner_of(std::uint8_t kind) {
    GameState s;
    s.partner.kind = kind;
    s.partner.weight = 10;
    s.rng = 99;
    return s;
}

// A state whose next steps give words with these step codes (bits 29..30).
std::uint32_t rng_for_steps(std::initializer_list<std::uint32_t> codes) {
    const std::vector<std::uint32_t> c(codes);
    for (std::uint32_t low = 0;; ++low) {
        const std::uint32_t first = (c[0] << 29) | low;
        std::uint32_t x = first;
        bool ok = true;
        for (std::size_t i = 1; i < c.size() && ok; ++i) {
            x = x * 1103515245u + 12345u;
            ok = ((x >> 29) & 3) == c[i];
        }
        if (ok) return test::rng_state_before(first);
    }
}

TEST(DropPile, StepsOneTileTheWayItFaces) {
    struct Case {
        std::uint16_t facing;
        std::uint8_t x, y, want_x, want_y;
    } cases[] = {
        {0, 10, 10, 10, 9},      // north: y - 1
        {1500, 10, 10, 11, 11},  // x + 1 and y + 1
        {1024, 10, 10, 11, 10}, {2048, 10, 10, 10, 11}, {3072, 10, 10, 9, 10}, {2500, 10, 10, 9, 11},
        {3500, 10, 10, 9, 9},   {500, 10, 10, 11, 9},   {768, 10, 10, 11, 9},  // 768 is still "below 769"
        {769, 10, 10, 11, 10},  {0, 0, 0, 0, 255},                             // tiles are bytes
    };
    const needs::NeedsTables tables = poop_tables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        GameState s = partner_of(3);
        const std::uint32_t rng = s.rng;
        EXPECT_EQ(drop_pile(s, tables, 5, c.x, c.y, c.facing), 0u);
        EXPECT_EQ(s.piles.piles[0], (Pile{5, c.want_x, c.want_y, 6}));
        EXPECT_EQ(s.piles.current, 0u);
        ASSERT_EQ(s.piles.pending_pile_positions.size(), 1u);
        EXPECT_EQ(s.piles.pending_pile_positions[0], tile_centre(c.want_x, c.want_y));
        EXPECT_EQ(s.partner.virus, 1);
        EXPECT_EQ(s.rng, rng);
    }
}

TEST(DropPile, TileCentresAndTheVirusOfKind39) {
    EXPECT_EQ(tile_centre(0, 0), (std::array<std::int32_t, 2>{-4950, 4950}));
    EXPECT_EQ(tile_centre(99, 99), (std::array<std::int32_t, 2>{4950, -4950}));
    EXPECT_EQ(tile_centre(50, 50), (std::array<std::int32_t, 2>{50, -50}));
    GameState s = partner_of(39);
    drop_pile(s, poop_tables(), 1, 20, 20, 0);
    EXPECT_EQ(s.partner.virus, 0);
    GameState beyond = partner_of(200);  // no kind record: a pile of size 0
    drop_pile(beyond, poop_tables(), 1, 20, 20, 0);
    EXPECT_EQ(beyond.piles.piles[0], (Pile{1, 20, 19, 0}));
}

TEST(DropPile, TakenTilesMoveThePileAtRandom) {
    const needs::NeedsTables tables = poop_tables();
    GameState s = partner_of(3);
    s.piles.piles[0] = Pile{5, 10, 9, 6};   // the target tile
    s.piles.piles[1] = Pile{5, 11, 9, 6};   // where the first random step leads
    s.piles.piles[2] = Pile{6, 11, 10, 6};  // another map does not count
    // Step codes: 1 = x + 1 (onto the taken 11, 9), then 3 = y + 1.
    s.rng = rng_for_steps({1, 3});
    EXPECT_EQ(drop_pile(s, tables, 5, 10, 10, 0), 3u);
    EXPECT_EQ(s.piles.piles[3], (Pile{5, 11, 10, 6}));
    EXPECT_EQ(s.piles.pending_pile_positions.back(), tile_centre(11, 10));

    // The scan stops at the first free slot: a pile on the same tile in a
    // later slot is not seen.
    GameState t = partner_of(3);
    t.piles.piles[1] = Pile{5, 10, 9, 6};
    t.piles.piles[0] = Pile{5, 0, 0, 6};
    t.piles.piles[2] = Pile{0, 0, 0, 0};
    t.piles.piles[3] = Pile{5, 30, 30, 6};
    const std::uint32_t rng = t.rng = rng_for_steps({2});
    EXPECT_EQ(drop_pile(t, tables, 5, 10, 10, 0), 2u);
    EXPECT_EQ(t.piles.piles[2], (Pile{5, 10, 8, 6}));
    EXPECT_NE(t.rng, rng);
    GameState u = partner_of(3);
    u.piles.piles[3] = Pile{5, 10, 9, 6};
    EXPECT_EQ(drop_pile(u, tables, 5, 10, 10, 0), 0u);
    EXPECT_EQ(u.piles.piles[0], (Pile{5, 10, 9, 6}));
}

TEST(DropPile, SixteenPilesAMap) {
    const needs::NeedsTables tables = poop_tables();
    GameState s = partner_of(3);
    for (std::uint8_t i = 0; i < 16; ++i) s.piles.piles[i] = Pile{5, i, 50, 6};
    // The seventeenth of map 5 replaces the first map-5 pile at the cursor.
    EXPECT_EQ(drop_pile(s, tables, 5, 40, 41, 0), 0u);
    EXPECT_EQ(s.piles.piles[0], (Pile{5, 40, 40, 6}));
    EXPECT_EQ(s.piles.current, 1u);
    EXPECT_EQ(s.piles.piles[16], Pile{});
    // A pile of another map still takes a free slot.
    EXPECT_EQ(drop_pile(s, tables, 6, 40, 41, 0), 16u);
    EXPECT_EQ(s.piles.current, 1u);
    // From a cursor past the last map-5 pile the search wraps to slot 0.
    s.piles.current = 20;
    EXPECT_EQ(drop_pile(s, tables, 5, 30, 31, 0), 0u);
    EXPECT_EQ(s.piles.piles[0], (Pile{5, 30, 30, 6}));
    EXPECT_EQ(s.piles.current, 1u);
}

TEST(DropPile, FullStoreOverwritesTheSlotAtTheCursor) {
    const needs::NeedsTables tables = poop_tables();
    GameState s = partner_of(3);
    for (std::uint8_t i = 0; i < 100; ++i) s.piles.piles[i] = Pile{static_cast<std::uint8_t>(100 + i), 1, 1, 3};
    s.piles.current = 7;
    EXPECT_EQ(drop_pile(s, tables, 5, 40, 41, 0), 100u);
    EXPECT_EQ(s.piles.piles[7], (Pile{5, 40, 40, 6}));
    EXPECT_EQ(s.piles.current, 8u);
    // At the end of the ring the cursor comes back to 0.
    s.piles.current = 99;
    EXPECT_EQ(drop_pile(s, tables, 6, 40, 41, 0), 100u);
    EXPECT_EQ(s.piles.piles[99], (Pile{6, 40, 40, 6}));
    EXPECT_EQ(s.piles.current, 0u);
}

TEST(DropPile, SixteenthPileInTheLastSlotOfAFullStoreIsStoredTwice) {
    // The count reaches 16 only at slot 99, so the scan ends without a
    // replacement; the pile goes to the cursor's slot and then also replaces
    // the next map-5 pile from the advanced cursor on.
    const needs::NeedsTables tables = poop_tables();
    GameState s = partner_of(3);
    for (std::uint8_t i = 0; i < 100; ++i) s.piles.piles[i] = Pile{static_cast<std::uint8_t>(100 + i), 1, 1, 3};
    for (std::uint8_t i = 0; i < 16; ++i) s.piles.piles[84 + i] = Pile{5, i, 60, 6};
    s.piles.current = 10;
    EXPECT_EQ(drop_pile(s, tables, 5, 40, 41, 0), 84u);
    EXPECT_EQ(s.piles.piles[10], (Pile{5, 40, 40, 6}));
    EXPECT_EQ(s.piles.piles[84], (Pile{5, 40, 40, 6}));
    EXPECT_EQ(s.piles.current, 12u);
    EXPECT_EQ(s.piles.pending_pile_positions.size(), 1u);
}

TEST(PoopUpdates, GroundAndToilet) {
    const needs::NeedsTables tables = poop_tables();
    GameState ground = partner_of(3);
    ground.partner.condition = partner::kNeedsPoop | partner::kSick;
    ground.partner.happiness = -95;
    ground.partner.discipline = -3;
    ground.rng = test::rng_state_before(0);  // random part 0: (0 + 6) / 4 = 1
    after_ground_poop(ground, tables);
    EXPECT_EQ(ground.partner.condition, partner::kSick);
    EXPECT_EQ(ground.partner.happiness, -105);
    EXPECT_EQ(ground.partner.discipline, -8);
    EXPECT_EQ(ground.partner.care_mistakes, 1);
    EXPECT_EQ(ground.partner.poop_level, 25);
    EXPECT_EQ(ground.partner.weight, 9);

    GameState toilet = partner_of(3);
    toilet.partner.condition = partner::kNeedsPoop;
    toilet.partner.happiness = 99;
    toilet.partner.discipline = 100;
    toilet.rng = test::rng_state_before(0x40000000);  // random part 2: (2 + 6) / 4 = 2
    after_toilet(toilet, tables);
    EXPECT_EQ(toilet.partner.condition, 0u);
    EXPECT_EQ(toilet.partner.happiness, 101);
    EXPECT_EQ(toilet.partner.discipline, 102);
    EXPECT_EQ(toilet.partner.care_mistakes, 0);
    EXPECT_EQ(toilet.partner.poop_level, 25);
    EXPECT_EQ(toilet.partner.weight, 8);
}

TEST(PoopUpdates, WeightLossByPoopSize) {
    struct Case {
        std::int16_t weight;
        std::uint8_t size;
        std::uint32_t part;
        std::int16_t want;
    } cases[] = {
        {10, 6, 0, 9}, {10, 6, 1, 9}, {10, 6, 2, 8}, {10, 6, 3, 8}, {1, 6, 3, 1}, {2, 40, 3, 1}, {10, 0, 3, 10},
    };
    for (const Case& c : cases) {
        GameState s = partner_of(3);
        needs::KindTable kinds;
        kinds.records.resize(4);
        kinds.records[3].poop_size = c.size;
        s.partner.weight = c.weight;
        s.rng = test::rng_state_before(c.part << 29);
        partner::lose_poop_weight(s, kinds);
        EXPECT_EQ(s.partner.weight, c.want) << c.weight << " " << int(c.size) << " " << c.part;
        EXPECT_EQ(s.rng, c.part << 29);
    }
}

}  // namespace
}  // namespace kq::poop
