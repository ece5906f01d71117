// The partner as the status screens show it, its kind's sizes and the card
// pictures, on the test disc's data set (the cards added to the disc here).

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "game/test_disc_data.hpp"
#include "game/world/world.hpp"
#include "support/error_text.hpp"
#include "support/tim_builder.hpp"

namespace kq::world {
namespace {

// Every move m: power 10 m + 1, cost m % 9, byte 7 m % 3, kind m % 4;
// creature type t's row gives code 46 + i the move (t + i) % 100 and its
// three types t % 7, 7 and (t + 1) % 7.
std::shared_ptr<const moves::MoveTable> move_table() {
    // Fields are derived from the move number by different rules, so a value copied from the wrong
    // move or field shows up in the tests.
    auto t = std::make_shared<moves::MoveTable>();
    for (std::uint32_t m = 0; m < moves::kMoveCount; ++m) {
        moves::MoveEntry e;
        // The added 1 keeps move 0's power apart from a field that was left at 0.
        e.power = static_cast<std::int16_t>(10 * m + 1);
        e.mp_cost = static_cast<std::uint8_t>(m % 9);
        e.hit_effect = static_cast<std::uint8_t>(m % 3);
        e.kind = static_cast<std::uint8_t>(m % 4);
        t->moves.push_back(e);
        t->names.push_back(text::ascii_to_sjis(("M" + std::to_string(m)).c_str()));
    }
    t->type_moves.resize(moves::kTypeCount);
    for (std::uint32_t type = 0; type < moves::kTypeCount; ++type) {
        auto& row = t->type_moves[type];
        // Codes start at 46, so column i answers code 46 + i: for type 61, code 47 is column 1 and
        // gives move 62. The sum wraps at 100.
        for (std::uint32_t i = 0; i < 16; ++i) row[i] = static_cast<std::uint8_t>((type + i) % 100);
        row[18] = static_cast<std::uint8_t>(type % 7);
        // The other two types are 0 to 6. This 7 has to come out of partner_info as kNoType.
        row[19] = 7;
        row[20] = static_cast<std::uint8_t>((type + 1) % 7);
    }
    return t;
}

struct PartnerViews : ::testing::Test {
    void SetUp() override { load(test::test_disc_builder()); }
    void load(test::DiscBuilder disc) {
        auto loaded = test::load_test_disc_data(disc);
        ASSERT_TRUE(loaded) << loaded.error().message;
        data.emplace(std::move(*loaded));
        // Must follow the emplace, which replaces the whole data set and with it any table put in
        // earlier.
        data->moves = move_table();
    }
    std::optional<main::GameData> data;
};

TEST_F(PartnerViews, MoveSlotsAndTheKindsRow) {
    // A code from 46 to 61 picks a column of the kind's row: kind 61 with code 60 gives 61 + 14 =
    // 75. Kind 60 with code 60 is the exception, giving 112 where its row says 74. Codes 0, 45, 62
    // and 255 lie outside the range and leave the slot empty.
    const struct {
        std::uint8_t kind;
        std::array<std::uint8_t, 4> codes;
        std::array<std::optional<std::uint8_t>, 4> moves;
    } cases[] = {
        {60, {60, 255, 47, 46}, {112, std::nullopt, 61, 60}},
        {61, {60, 255, 47, 61}, {75, std::nullopt, 62, 76}},
        {3, {45, 62, 0, 48}, {std::nullopt, std::nullopt, std::nullopt, 5}},
    };
    for (const auto& c : cases) {
        save::State state;
        game_state::Partner& p = state.game.partner;
        p.kind = c.kind;
        p.moves = c.codes;
        // The second word becomes the upper half of the 64-bit mask: 0x2 << 32 joined with
        // 0x80000001 is 0x280000001. Bit 31 is set so that a sign extension while joining would
        // show.
        p.learned = {0x80000001u, 0x2u};
        p.hp = 301;
        p.max_hp = 999;
        p.discipline = 50;
        p.happiness = -100;
        p.virus = 7;
        p.lives = 3;
        p.condition = 0x48;
        const zendrak_view::PartnerInfo info = partner_info(state, *data);
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(info.moves[i].has_value(), c.moves[i].has_value()) << int(c.kind) << " slot " << i;
            if (!c.moves[i]) continue;
            const std::uint8_t m = *c.moves[i];
            EXPECT_EQ(info.moves[i]->move, m) << int(c.kind) << " slot " << i;
            EXPECT_EQ(info.moves[i]->power, 10 * m + 1);
            EXPECT_EQ(info.moves[i]->cost, m % 9);
            EXPECT_EQ(info.moves[i]->range, m % 3);
            EXPECT_EQ(info.moves[i]->kind, m % 4);
            EXPECT_EQ(info.moves[i]->name, text::ascii_to_sjis(("M" + std::to_string(m)).c_str()));
        }
        EXPECT_EQ(info.learned, 0x280000001u);
        EXPECT_EQ(info.learnable[0], c.kind % 100);
        EXPECT_EQ(info.learnable[15], (c.kind + 15) % 100);
        // For kind 60 this is 60 % 7 = 4, no type, and 61 % 7 = 5.
        EXPECT_EQ(info.types, (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c.kind % 7), zendrak_view::kNoType,
                                                           static_cast<std::uint8_t>((c.kind + 1) % 7)}));
        EXPECT_EQ(info.stage, data->needs_tables.stage(c.kind));
        EXPECT_EQ(info.highlighted, (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(info.hp, 301);
        EXPECT_EQ(info.max_hp, 999);
        EXPECT_EQ(info.discipline, 50);
        EXPECT_EQ(info.happiness, -100);
        EXPECT_EQ(info.virus, 7);
        EXPECT_EQ(info.lives, 3);
        EXPECT_EQ(info.condition, 0x48u);
    }
    // A kind past the move table: no moves, nothing learnable, no types.
    save::State state;
    state.game.partner.kind = 200;
    // These codes are all valid for a kind with a row, so the empty slots below come from the kind
    // and not from the codes.
    state.game.partner.moves = {46, 47, 48, 49};
    const zendrak_view::PartnerInfo info = partner_info(state, *data);
    for (const auto& m : info.moves) EXPECT_FALSE(m);
    for (const std::uint8_t m : info.learnable) EXPECT_EQ(m, moves::kNoMove);
    EXPECT_EQ(info.types,
              (std::array<std::uint8_t, 3>{zendrak_view::kNoType, zendrak_view::kNoType, zendrak_view::kNoType}));
}

TEST_F(PartnerViews, NamesAndSizesOfThePartnersKind) {
    // Guards the indexing here and below, as the tests read the rows directly.
    ASSERT_LT(data->partner_type, data->creature_types.size());
    const zendrak::CreatureType& row = data->creature_types[data->partner_type];
    EXPECT_EQ(partner_kind_radius(*data), row.radius);
    EXPECT_EQ(partner_kind_second_size(*data), row.second_size);
    EXPECT_EQ(partner_display_name(*data), data->font.creature_names[data->partner_type]);
    data->partner_name = text::ascii_to_sjis("Spot");
    EXPECT_EQ(partner_display_name(*data), text::ascii_to_sjis("Spot"));
    save::State state;
    // The kind is held in the state and in the data set. Both are made to agree, so the name and
    // the sizes speak of one partner.
    state.game.partner.kind = static_cast<std::uint8_t>(data->partner_type);
    const zendrak_view::PartnerInfo info = partner_info(state, *data);
    EXPECT_EQ(info.name, text::ascii_to_sjis("Spot"));
    // A given name replaces the display name but not the kind's own name.
    EXPECT_EQ(info.kind_name, data->font.creature_names[data->partner_type]);

    // The size of the table is the first index past its end, where a wrong comparison would read
    // one row too far. Both sizes fall back to 0.
    data->partner_type = static_cast<std::uint16_t>(data->creature_types.size());
    // Cleared because a given name is returned whatever the kind, and the empty name below would
    // not be reached.
    data->partner_name.reset();
    EXPECT_EQ(partner_kind_radius(*data), 0);
    EXPECT_EQ(partner_kind_second_size(*data), 0);
    data->partner_type = 4000;
    EXPECT_TRUE(partner_display_name(*data).empty());
}

// A 16-bit TIM of w x h in one colour, padded to a card block.
test::Bytes card_block(std::uint16_t w, std::uint16_t h, std::uint16_t colour) {
    test::Bytes b = test::build_tim(test::tim16(0, 0, w, h, std::vector<std::uint16_t>(std::size_t{w} * h, colour)));
    // Pads with a byte other than 0, so reading past the TIM's end would not look like blank
    // picture data. The TIM has to fit in the block, as resize would cut off a longer one.
    b.resize(kCardBlockSize, 0xEE);
    return b;
}

TEST_F(PartnerViews, CardPicturesFromTheirBlocks) {
    test::Bytes cards = card_block(8, 4, 0x001f);            // red
    const test::Bytes second = card_block(160, 80, 0x7c00);  // blue, wider than a card
    cards.insert(cards.end(), second.begin(), second.end());
    // The file ends in the middle of block 2, so that card has a start but not all of its bytes.
    cards.resize(cards.size() + kCardBlockSize / 2, 0);  // half a third block
    test::DiscBuilder disc = test::test_disc_builder();
    disc.add_file("/CARD/CARD.ALL", cards);
    load(disc);

    auto first = load_card_image(*data, 0);
    ASSERT_TRUE(first) << first.error().message;
    // The result has the full card size even for the 8 by 4 picture; what the picture does not
    // cover stays transparent.
    ASSERT_EQ(first->size(), std::size_t{kCardWidth} * kCardHeight * 4);
    const auto pixel = [](const test::Bytes& rgba, std::size_t x, std::size_t y) {
        const std::uint8_t* p = rgba.data() + 4 * (y * kCardWidth + x);
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    // The last pixel of the 8 by 4 picture. The next two checks step one to the right and one
    // down, where the transparent part begins.
    EXPECT_EQ(pixel(*first, 7, 3), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*first, 8, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*first, 0, 4), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    ASSERT_TRUE(data->card_image);
    // The kept copy is the whole file, including the half block at the end, and not just the card
    // asked for.
    EXPECT_EQ(data->card_image->size(), cards.size()) << "the file is kept";

    auto wide = load_card_image(*data, 1);
    ASSERT_TRUE(wide) << wide.error().message;
    EXPECT_EQ(pixel(*wide, 149, 79), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    // One row below the 80-high picture: its extra width is cut off at the card's edge and must
    // not run on into the next row.
    EXPECT_EQ(pixel(*wide, 149, 80), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

    EXPECT_EQ(test::error_of(load_card_image(*data, 2)), "card past CARD.ALL");
    // The largest index, for which index times block size does not fit in 32 bits; a wrapped
    // offset could land inside the file.
    EXPECT_EQ(test::error_of(load_card_image(*data, 0xFFFFFFFFu)), "card past CARD.ALL");
}

TEST_F(PartnerViews, WithoutTheCardFileTheDiscReaderSaysSo) {
    auto card = load_card_image(*data, 0);
    ASSERT_FALSE(card);
    EXPECT_NE(card.error().message.find("CARD.ALL"), std::string::npos) << card.error().message;
    // The failed read leaves the kept copy unset, so a later call does not mistake it for a loaded
    // file.
    EXPECT_FALSE(data->card_image);
}

}  // namespace
}  // namespace kq::world
