// The field's small rules: the script bytes, the panel's slide, the map's two
// groups, byte lists, the partner's night and rest and the limits of its
// stats, chests and items next to the tamer, the battle line-up, the menus'
// text layers and windows, the mark table and the bar.

#include "formats/state/field_helpers.hpp"

#include <gtest/gtest.h>
#include <set>

#include "formats/state/partner.hpp"
#include "support/care_builder.hpp"
#include "support/font_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::scene_view {
namespace {

TEST(FieldBytes, ScriptsListsAndWords) {
    const std::vector<Bytes> startup = {{7, 8}, {9}};
    EXPECT_EQ(current_script_bytes(Bytes{1, 2, 3}, startup), (Bytes{1, 2, 3}));
    EXPECT_EQ(current_script_bytes(Bytes{}, startup), Bytes{});  // an empty map script is still the map's
    EXPECT_EQ(current_script_bytes(std::nullopt, startup), (Bytes{7, 8}));
    EXPECT_EQ(current_script_bytes(std::nullopt, {}), Bytes{});

    EXPECT_EQ(filled_bytes(0xAB, 0), Bytes{});
    EXPECT_EQ(filled_bytes(0xAB, 3), (Bytes{0xAB, 0xAB, 0xAB}));
    const std::uint32_t words[] = {0x12345678, 0xFF, 0x100};
    EXPECT_EQ(decode_words_to_bytes(words), (Bytes{0x78, 0xFF, 0x00}));

    TextBytes text{1, Bytes{1}};
    replace_text_bytes(text, Bytes{4, 5});
    EXPECT_EQ(text, (TextBytes{0, Bytes{4, 5}}));
    replace_text_bytes(text, std::nullopt);
    EXPECT_EQ(text, (TextBytes{0, std::nullopt}));
}

TEST(SlidePanel, StepsAndLimits) {
    struct Case {
        PanelPosition from;
        bool outward;
        PanelPosition want;
    } cases[] = {
        {{-220, 240}, false, {-220, 240}},                                     // already all the way in
        {{-220, 240}, true, {-170, 190}},  {{-135, 75}, true, {-135, 75}},     // already all the way out
        {{-135, 75}, false, {-185, 125}},  {{-200, 100}, false, {-220, 150}},  // x stops first
        {{-150, 230}, false, {-200, 240}},                                     // y stops first
        {{-180, 100}, true, {-135, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from[0] << "," << c.from[1] << " out " << c.outward);
        EXPECT_EQ(slide_panel(c.from, c.outward), c.want);
    }
}

TEST(GroupOf, TheFirstMatchInTheInterleavedOrder) {
    struct Case {
        std::array<std::int32_t, 8> entries;
        std::uint8_t value;
        std::uint8_t want;
    } cases[] = {
        {{5, 0, 0, 0, 5, 0, 0, 0}, 5, 1},                                         // entry 0 before entry 4
        {{0, 7, 0, 0, 7, 0, 0, 0}, 7, 2},                                         // entry 4 before entry 1
        {{0, 0, 0, 9, 0, 0, 9, 0}, 9, 2},                                         // entry 6 before entry 3
        {{0, 0, 0, 9, 0, 0, 0, 9}, 9, 1},                                         // entry 3 before entry 7
        {{1, 2, 3, 4, 5, 6, 7, 8}, 9, 0}, {{-1, 0, 0, 0, 255, 0, 0, 0}, 255, 2},  // -1 is no byte value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.value});
        EXPECT_EQ(group_of(c.entries, c.value), c.want);
    }
}

// A partner of `kind` at 22:00 that woke at 08:00 and sleeps ten hours.
save::State evening(std::uint8_t kind) {
    save::State st;
    game_state::GameState& g = st.game;
    g.clock.day = 3;
    g.clock.hour = 22;
    g.clock.minute = 30;
    g.clock.frame = 22 * 1200 + 30 * 20;
    game_state::Partner& p = g.partner;
    p.kind = kind;
    p.wakeup_hour = 8;
    p.wakeup_minute = 15;
    p.hours_asleep_default = 10;
    p.hours_awake_default = 14;
    p.evo_timer = 20;
    p.lifetime = 100;
    p.age = 4;
    p.weight = 20;
    p.happiness = 50;
    p.discipline = 50;
    p.tiredness = 30;
    p.condition = partner::kSleepy | partner::kHungry;
    p.time_awake_today = 3;
    p.tiredness_sleep_timer = 70;
    return st;
}

TEST(AdvancePartnerClock, TheNightRunsToTheWakeTime) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = evening(1);  // stage 1: the short rhythm
    const NightResult r = advance_partner_clock(st, tables, {15, 40, 41, 0});
    const game_state::GameState& g = st.game;
    const game_state::Partner& p = g.partner;
    EXPECT_EQ(r, NightResult{});
    EXPECT_EQ(g.clock.day, 4);
    EXPECT_EQ(p.age, 5);
    EXPECT_EQ(g.clock.hour, 8);
    EXPECT_EQ(g.clock.minute, 15);
    EXPECT_EQ(g.clock.frame, 8 * 1200 + 15 * 20);
    EXPECT_EQ(p.evo_timer, 30);
    EXPECT_EQ(p.lifetime, 90);  // 22 -> 8 is ten hours
    EXPECT_EQ(p.sleepy_hour, 22);
    EXPECT_EQ(p.wakeup_hour, 8);
    EXPECT_EQ(p.sleepy_minute, 0);
    EXPECT_EQ(p.wakeup_minute, 0);
    EXPECT_EQ(p.time_awake_today, 14 * 6);
    EXPECT_EQ(p.tiredness_sleep_timer, 0);
    EXPECT_EQ(p.condition, 0u);
    EXPECT_EQ(g.piles.piles[0].size, 0);
}

TEST(AdvancePartnerClock, DaysPilesSicknessAndTheAdultSchedule) {
    const needs::NeedsTables tables = test::care_line_tables();
    {
        // A nap before the wake time: no day passes; an adult takes its class schedule.
        save::State st = evening(5);
        st.game.clock.hour = 2;
        st.game.partner.lifetime = 3;
        advance_partner_clock(st, tables, {});
        EXPECT_EQ(st.game.clock.day, 3);
        EXPECT_EQ(st.game.partner.age, 4);
        EXPECT_EQ(st.game.partner.lifetime, 0);  // six hours off three
        const needs::SleepSchedule s = tables.sleep_schedules[partner::kind_attribute(tables, 5)];
        EXPECT_EQ(st.game.partner.sleepy_hour, s.sleepy_hour);
        EXPECT_EQ(st.game.partner.wakeup_hour, s.wakeup_hour);
    }
    {
        // The thirtieth day starts the next year; a due pile is dropped.
        save::State st = evening(1);
        st.game.clock.day = 29;
        st.game.clock.year = 2;
        st.game.partner.condition |= partner::kNeedsPoop;
        st.game.partner.poop_level = 1;
        const NightResult r = advance_partner_clock(st, tables, {15, 40, 41, 0x800});
        EXPECT_EQ(st.game.clock.day, 0);
        EXPECT_EQ(st.game.clock.year, 3);
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(st.game.piles.piles[r.value].map, 15);
        EXPECT_EQ(st.game.partner.condition & partner::kNeedsPoop, 0u);
        EXPECT_EQ(st.game.partner.poop_level, 18);
        EXPECT_EQ(st.game.partner.weight, 20);  // hunger ended before the pile
    }
    {
        save::State st = evening(1);
        st.game.partner.condition = partner::kSick | partner::kInjured;
        advance_partner_clock(st, tables, {});
        const game_state::Partner& p = st.game.partner;
        EXPECT_EQ(p.sickness_timer, 10);
        EXPECT_EQ(p.injury_timer, 10);
        EXPECT_EQ(p.discipline, 35);
        EXPECT_EQ(p.tiredness, 45);
        EXPECT_EQ(p.happiness, 20);
        EXPECT_EQ(p.condition, partner::kSick | partner::kInjured);
    }
}

TEST(RecoverAfterRest, PercentOfTheNightBySleepClass) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        std::uint8_t mode;
        bool rest_item;
        std::int16_t minute;
        std::int16_t tiredness, hp, mp;
    } cases[] = {
        // Awake 14 hours of a 10-hour sleep: (25 - 14) x 100 / 10 = 110 %. Both
        // draws are 16384: r2 = 70 + 5 = 75 % of the maxima, r1 = 80 + 10 = 90 %
        // of the tiredness. Tiredness 40 - 110 x 36 / 100 = 1; HP 100 + 110 x
        // 150 / 100 capped at 200; MP 0 + 110 x 75 / 100 = 82.
        {0, false, 30, 1, 200, 82}, {1, false, 30, 0, 200, 99},  // 132 %
        {2, false, 30, 9, 200, 66},                              // 88 %
        {0, true, 30, 0, 200, 99},                               // the rest item: 132 %
        {0, false, 0, 4, 200, 75},                               // minute 0 counts one hour less: 100 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " item " << c.rest_item << " min " << c.minute);
        game_state::GameState g;
        g.clock.hour = 22;
        g.clock.minute = c.minute;
        game_state::Partner& p = g.partner;
        p.kind = 1;
        p.wakeup_hour = 8;
        p.sleepy_hour = 23;
        p.hours_asleep_default = 10;
        p.tiredness = 40;
        p.max_hp = 200;
        p.hp = 100;
        p.max_mp = 100;
        p.mp = 0;
        p.weight = 20;
        g.inventory.size = 30;
        if (c.rest_item) {
            ASSERT_TRUE(g.inventory.add_item(34, 1));
        }
        // 0x40000000 steps to 0x40003039: both draws are 16384.
        g.rng = test::rng_state_for_value(16384);
        recover_after_rest(g, tables, c.mode);
        EXPECT_EQ(p.tiredness, c.tiredness);
        EXPECT_EQ(p.hp, c.hp);
        EXPECT_EQ(p.mp, c.mp);
        EXPECT_EQ(p.weight, 20);  // poop size 4 / 10 is 0
    }
}

TEST(ClampPartnerStats, EachValueToItsRange) {
    needs::NeedsTables tables = test::care_line_tables();
    tables.kinds.records[1].energy_cap = 60;
    struct Case {
        std::int16_t in, want_happiness, want_low, want_energy, want_weight;
    } cases[] = {
        {-300, -100, 0, 0, 1},
        {300, 100, 100, 60, 99},
        {50, 50, 50, 50, 50},
        {0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        game_state::Partner p;
        p.kind = 1;
        p.happiness = p.discipline = p.tiredness = p.energy = p.weight = c.in;
        clamp_partner_stats(p, tables);
        EXPECT_EQ(p.happiness, c.want_happiness);
        EXPECT_EQ(p.discipline, c.want_low);
        EXPECT_EQ(p.tiredness, c.want_low);
        EXPECT_EQ(p.energy, c.want_energy);
        EXPECT_EQ(p.weight, c.want_weight);
    }
}

TEST(ProximityTile, TruncatesAndSteps) {
    EXPECT_EQ(proximity_tile(0, 0), (std::array<std::int32_t, 2>{50, 50}));
    EXPECT_EQ(proximity_tile(150, -150), (std::array<std::int32_t, 2>{51, 51}));
    EXPECT_EQ(proximity_tile(-150, 150), (std::array<std::int32_t, 2>{48, 48}));
    EXPECT_EQ(proximity_tile(-100, 100), (std::array<std::int32_t, 2>{48, 48}));  // not floor: -1 - 1
    EXPECT_EQ(proximity_tile(-99, 99), (std::array<std::int32_t, 2>{49, 49}));
}

TEST(ChestAtTamer, TheFirstChestWhoseFrontTileIsNextToTheTamer) {
    scene::ChestSlots chests{};
    chests[1] = {.front_column = 51, .front_row = 50, .state = scene::kChestClosed};
    chests[2] = {.front_column = 51, .front_row = 51, .state = scene::kChestOpened};
    chests[0] = {.front_column = 50, .front_row = 50, .state = scene::kChestFree};  // no chest
    struct Case {
        std::int32_t x, z;
        SpotFound want;
    } cases[] = {
        {50, -50, {true, 1}},   // tile (50, 50): on the free slot 0, next to chests 1 and 2: the first wins
        {50, -150, {true, 1}},  // tile (50, 51)
        {50, -250, {true, 2}},  // tile (50, 52): two rows from chest 1
        {-150, 50, {}},         // tile (48, 49)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(chest_at_tamer(chests, c.x, c.z), c.want);
    }
}

TEST(ItemAtTamer, OfferedOnceUntilTheTamerLeaves) {
    scene::PlacedItems items{};
    items[0] = {.used = false, .tile_x = 50, .tile_y = 50};
    items[3] = {.used = true, .tile_x = 51, .tile_y = 50};
    std::uint8_t latch = 0;
    struct Step {
        std::int32_t x, z;
        SpotFound want;
        std::uint8_t latch;
    } steps[] = {
        {50, -50, {true, 3}, 1},    // next to item 3; item 0 is not there
        {50, -50, {false, 3}, 1},   // standing still: not again
        {150, -50, {false, 3}, 1},  // on its tile, still the same stay
        {-250, -50, {}, 0},         // away
        {50, -50, {true, 3}, 1},    // back: offered again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.z);
        EXPECT_EQ(item_at_tamer(items, latch, s.x, s.z), s.want);
        EXPECT_EQ(latch, s.latch);
    }
}

TEST(PickBattleLineup, FixedAndDrawnSetUps) {
    const std::array<std::uint8_t, 12> chances = {0, 100, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // {eligible, stays, benched, joins, fighter, class}
    const std::vector<LineupCandidate> candidates = {
        {1, 0, 1, 0, 5, 1},    // stays: waits
        {1, 1, 1, 1, 6, 2},    // class 2 in set-up class 1: chance 100
        {0, 1, 1, 1, 7, 2},    // not eligible
        {1, 1, 0, 0, 8, 1},    // class 1: chance 0
        {1, 1, 1, 1, 9, 2},    // the opponent
        {1, 1, 1, 1, 10, 20},  // a class beyond the table: never
    };
    {
        LineupSetup fixed{.fixed = 1, .fighters = {6, 255, 9}};
        std::uint32_t rng = 77;
        EXPECT_EQ(pick_battle_lineup(chances, fixed, candidates, rng), (Lineup{{1, 6, 9}, {5}, {8}}));
        EXPECT_EQ(rng, 77u);  // no draw
    }
    {
        LineupSetup drawn{.opponent = 9, .set_class = 1};
        std::uint32_t rng = 77;
        EXPECT_EQ(pick_battle_lineup(chances, drawn, candidates, rng), (Lineup{{1, 9, 6}, {5}, {8, 10}}));
        std::uint32_t three = 77;
        for (int i = 0; i < 3; ++i) game_state::psx_rand(three);
        EXPECT_EQ(rng, three);  // one draw a candidate tried
    }
    {
        // Joins-only: 8 (joins 0) is benched without a draw; the first modifier
        // makes every draw 0, which joins at chance 100 and nowhere else.
        LineupSetup drawn{.opponent = 9, .joins_only = 1, .set_class = 1, .modifiers = {1, 0, 0}};
        std::uint32_t rng = 5;
        EXPECT_EQ(pick_battle_lineup(chances, drawn, candidates, rng), (Lineup{{1, 9, 6}, {5}, {8, 10}}));
    }
    {
        // No class: a second draw whose bits 17..30 decide, 0x599a against them.
        LineupSetup drawn{.opponent = 9};
        const std::vector<LineupCandidate> one = {{1, 1, 1, 1, 6, 2}};
        std::uint32_t low = test::rng_state_before(test::rng_state_before(0x59980000u));
        EXPECT_EQ(pick_battle_lineup(chances, drawn, one, low).fighters, (Bytes{1, 9, 6}));
        std::uint32_t high = test::rng_state_before(test::rng_state_before(0x599a0000u));
        EXPECT_EQ(pick_battle_lineup(chances, drawn, one, high).benched, (Bytes{6}));
    }
    {
        // Four fighters at most: later candidates are benched.
        LineupSetup drawn{.opponent = 9, .set_class = 1};
        const std::vector<LineupCandidate> many = {
            {1, 1, 1, 1, 2, 2}, {1, 1, 1, 1, 3, 2}, {1, 1, 1, 1, 4, 2}, {1, 1, 1, 1, 5, 2}};
        std::uint32_t rng = 1;
        EXPECT_EQ(pick_battle_lineup(chances, drawn, many, rng), (Lineup{{1, 9, 2, 3}, {}, {4, 5}}));
    }
}

std::size_t inked_in_row(const font::TextLayer& layer, std::size_t y) {
    std::size_t n = 0;
    for (std::size_t x = 0; x < font::kLayerSize; ++x) n += layer.at(x, y) != 0;
    return n;
}

TEST(FieldLayers, LinesAtTwelvePixelSteps) {
    const font::Font font = test::synthetic_font();
    const Bytes a = {0x82, 0x60};  // 'A' of the synthetic font
    const font::TextLayer two = two_line_layer(font, a, a);
    const font::TextLayer three = three_line_layer(font, a, a, a);
    for (const std::size_t y : {0u, 12u, 24u}) {
        SCOPED_TRACE(y);
        std::size_t two_ink = 0, three_ink = 0;
        for (std::size_t r = y; r < y + 11; ++r) {
            two_ink += inked_in_row(two, r);
            three_ink += inked_in_row(three, r);
        }
        EXPECT_EQ(two_ink != 0, y < 24);
        EXPECT_NE(three_ink, 0u);
    }
    std::set<std::uint8_t> colours(three.bytes.begin(), three.bytes.end());
    EXPECT_EQ(colours, (std::set<std::uint8_t>{0, 1}));
}

TEST(FieldWindows, TheTextAndTheNameWindow) {
    const font::Font font = test::synthetic_font();
    const Bytes name = {0x82, 0x60};
    const FieldWindow text = new_text_window(font, name, {1, 2, 3});
    EXPECT_EQ(text.rect, (std::array<std::int32_t, 4>{10, 31, 300, 190}));
    EXPECT_EQ(text.style, (std::array<std::uint8_t, 6>{115, 0, 111, 0, 0, 0}));
    EXPECT_EQ(text.second, Bytes{0});
    EXPECT_EQ(text.record, (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_NE(inked_in_row(text.layer, 5), 0u);

    const std::array<std::uint8_t, 6> style = {1, 2, 3, 4, 5, 6};
    const FieldWindow wide = new_name_window(font, name, {}, style, false, true);
    EXPECT_EQ(wide.rect, (std::array<std::int32_t, 4>{94, 40, 132, 149}));
    EXPECT_EQ(wide.frame, (std::array<std::uint8_t, 2>{7, 8}));
    EXPECT_EQ(wide.inverse_flag, 1);
    EXPECT_EQ(wide.wide, 1);
    EXPECT_EQ(wide.style, style);
    EXPECT_NE(inked_in_row(wide.layer, 237), 0u);
    EXPECT_EQ(inked_in_row(wide.layer, 5), 0u);
    const FieldWindow narrow = new_name_window(font, name, {}, style, true, false);
    EXPECT_EQ(narrow.rect[3], 110);
    EXPECT_EQ(narrow.frame, (std::array<std::uint8_t, 2>{1, 7}));
    EXPECT_EQ(narrow.inverse_flag, 0);
    EXPECT_EQ(narrow.wide, 0);
}

TEST(MarkTable, ClaimAgeAndFree) {
    MarkTable table{};
    EXPECT_TRUE(slots_all_free(table));
    const std::uint64_t packed = (std::uint64_t{0xFFFFFF9Cu} << 32) | 0x12345u;  // y -100, x 0x12345
    ASSERT_TRUE(claim_free_slot(table, packed));
    EXPECT_EQ(table[0], (MarkSlot{1, 0x2345, 0xFF9C, 0}));
    EXPECT_FALSE(slots_all_free(table));
    for (std::size_t i = 1; i < kMarkSlots; ++i) ASSERT_TRUE(claim_free_slot(table, i));
    const MarkTable full = table;
    EXPECT_FALSE(claim_free_slot(table, 999));
    EXPECT_EQ(table, full);

    MarkTable one{};
    claim_free_slot(one, 7);
    for (int frame = 1; frame <= 13; ++frame) {
        age_mark_slots(one);
        ASSERT_EQ(one[0][0], 1) << "frame " << frame;
    }
    age_mark_slots(one);
    EXPECT_TRUE(slots_all_free(one));
    EXPECT_EQ(one[0], MarkSlot{});
}

TEST(StepBar, FillsOrRunsDown) {
    struct Case {
        Bar from;
        Bar want;
    } cases[] = {
        {{0, 0, 0, 4, 100}, {0, 0, 0, 4, 140}},    // rate 4: +40
        {{0, 0, 0, 3, 150}, {0, 0, 0, 3, 160}},    // capped
        {{0, 0, 0, 200, 10}, {0, 0, 0, 200, 10}},  // 160 / 200 is 0
        {{1, 0, 4, 0, 160}, {1, 1, 4, 0, 0}},      // step 0: the product is 0, the value the step
        {{1, 1, 4, 0, 0}, {1, 2, 4, 0, 120}},      // 160 - 40
        {{1, 3, 4, 0, 40}, {0, 4, 4, 0, 0}},       // the last step ends the bar
        {{0, 1, 4, 0, 77}, {0, 1, 4, 0, 77}},      // not active
        {{1, 4, 4, 0, 77}, {1, 4, 4, 0, 77}},      // run out
        {{1, 2, 200, 0, 9}, {1, 3, 200, 0, 2}},    // 160 / 200 is 0: the step itself
        {{1, 0, 0, 0, 9}, {1, 0, 0, 0, 9}},        // no steps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.from.active} << " " << c.from.step << "/" << c.from.steps << " r "
                                        << c.from.rate);
        Bar bar = c.from;
        step_bar(bar);
        EXPECT_EQ(bar, c.want);
    }
}

}  // namespace
}  // namespace kq::scene_view
