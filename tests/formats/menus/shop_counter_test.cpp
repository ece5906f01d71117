// The shop counter: its lists, prices and deals, and its flows run frame by
// frame on the recording host (scripted pad words, text box and answers).

#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/menus/shop.hpp"
#include "formats/script/vm.hpp"
#include "support/psx_rng.hpp"
#include "support/recording_host.hpp"
#include "support/script_builder.hpp"

namespace kq::shop {
namespace {

using test::Bytes;
using vm::AnswerKind;
using vm::TextBoxAnswer;

// Pad words carry one bit per button, so a test can combine a press with a button held beside it.
// Up, Down, Cross, Square and Triangle act through the `pressed` word. Circle and R1 act as
// modifiers through the `held` word, except on the keeper's lists, where Circle is a press of its
// own.
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint16_t kCircle = 0x20;
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kSquare = 0x80;
constexpr std::uint16_t kStart = 0x800;
constexpr std::uint16_t kR1 = 0x08;

// One item record of the item table.
struct Item {
    // The id is the record's position in the table, not a stored field: `catalog` uses it to find
    // the record's offset and never writes it.
    std::uint8_t id = 0;
    std::int32_t price = 0;
    std::int16_t merit = 0;
    bool sellable = false;
};

// Builds a table of `count` zeroed records and fills in the listed ones. A record left out
// therefore has price 0, merit price 0 and no sell byte. The ids are not checked against `count`,
// so a test that passes a small count must keep its ids below it.
Bytes catalog(std::initializer_list<Item> items, std::size_t count = 128) {
    Bytes out(count * kGoodsRecordSize, 0);
    for (const Item& i : items) {
        std::uint8_t* r = out.data() + std::size_t{i.id} * kGoodsRecordSize;
        // Writes the price low byte first. The cast to unsigned comes before the shift, so that a
        // negative price such as -5 also yields its plain byte pattern. 300 is 0x12C and becomes
        // 2C 01 00 00.
        for (int b = 0; b < 4; ++b) r[b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(i.price) >> (8 * b));
        r[4] = static_cast<std::uint8_t>(i.merit);
        r[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(i.merit) >> 8);
        // Byte 9 holds the sell flag. Bytes 6 to 8, 10 and 11 stay zero, as no test that uses this
        // table depends on them.
        r[9] = i.sellable ? 1 : 0;
    }
    return out;
}

// A card table: card n gets `records[n]` (price, name, rarity).
Bytes card_table(const std::vector<CardRecord>& records) {
    Bytes out;
    for (const CardRecord& c : records) {
        // A record is four bytes: the price low byte first, the name, the rarity. The card's id is
        // its position, so a table has to list filler records before the card a test is about.
        out.push_back(static_cast<std::uint8_t>(c.price));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(c.price) >> 8));
        out.push_back(c.name);
        out.push_back(c.rarity);
    }
    return out;
}

// Fills the slots from 0 in the order given, and an item may appear twice. `size` is independent
// of the number of pairs: a size equal to it makes a full bag, and a size of 0 leaves no usable
// slot. A type of 255 writes an empty slot between used ones.
game_state::Inventory bag_of(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> slots,
                             std::uint8_t size = 10) {
    game_state::Inventory bag;
    bag.size = size;
    std::uint8_t i = 0;
    for (const auto& [type, amount] : slots) {
        bag.types[i] = type;
        bag.amounts[i] = amount;
        // The `names` value is the slot's place in the bag's display order. It runs 0, 1, 2 here,
        // so an item the counter adds later takes the next free number.
        bag.names[i] = i;
        ++i;
    }
    return bag;
}

// MAPHEAD with every counter's text section.
Bytes counter_maphead() {
    test::ScriptBuilder b;
    // Sections 1220 to 1240 exist and no others. The test of missing lines relies on this by using
    // section 1250.
    for (std::uint16_t id = 1220; id <= 1240; ++id) b.text_section(id);
    return b.build();
}

// One frame's input: the pad words and the question's answer.
struct Frame {
    std::uint16_t pressed = 0;
    std::uint16_t held = 0;
    // The default answer is the first choice and the default text box is finished, so a plain
    // frame moves past a text and would also answer an open question. A test that wants the
    // question to stay open has to set `Pending`, and one that wants the text to stay has to clear
    // `box_done`.
    TextBoxAnswer answer{AnswerKind::Chosen, 0};
    bool box_done = true;
};
Frame press(std::uint16_t pressed, std::uint16_t held = 0) { return {pressed, held}; }
// Picks a choice by its index from 0. The pad words stay 0, so the frame cannot also act on a
// list.
Frame answer(std::uint8_t a) { return {.answer = {AnswerKind::Chosen, a}}; }
Frame cancel() { return {.answer = {AnswerKind::Cancelled, 0}}; }
const Frame next{};

// A counter with the script thread's values it works on, and the host.
struct Shop {
    // The saved state the counter reads and changes. Tests set it up before the first frame and
    // read the results from it afterwards, since the counter itself keeps just its flow: step,
    // wait, list, deal and log.
    save::State st;
    std::array<std::uint8_t, 128> stock{};
    std::array<std::uint8_t, 6> destinations{};
    std::vector<std::uint8_t> recycle_kinds;
    // The host gets the same MAPHEAD that the text lookups of `said` rest on, so a recorded offset
    // can be turned back into a section and line.
    test::RecordingHost host{counter_maphead(), {}};
    ShopCounter c;

    explicit Shop(ShopKind kind, std::uint16_t section) {
        c.kind = kind;
        c.section = section;
        // The owner's number must differ from 253, or `said` would report the owner's lines as
        // questions.
        c.owner = 7;
        st.game.money = 1000;
        st.game.inventory.size = 10;  // an empty bag of ten slots
    }

    // Made anew for a frame. It refers to this object's own members, which is how a purchase shows
    // up in `st`. Because no context is stored, a helper can return a Shop by value and a test can
    // replace the bag or the money between frames without leaving a stale reference behind.
    CounterContext context() {
        return CounterContext{.stock = stock,
                              .destinations = destinations,
                              .bag = st.game.inventory,
                              .money = st.game.money,
                              .partner_kind = st.game.partner.kind,
                              .recycled = st.recycled,
                              .recycle_kinds = recycle_kinds,
                              .kept = st.kept,
                              .merit = st.game.merit,
                              .cards = st.cards,
                              .daily = st.daily,
                              .rng = st.game.rng,
                              .pstats = st.pstats};
    }

    // Puts the frame's input on the host and runs the counter once. True means the counter is
    // still open, false that it closed on this frame. The input is overwritten on the next call,
    // so a press lasts one frame.
    bool frame(const Frame& f = {}) {
        host.pressed = f.pressed;
        host.held = f.held;
        host.answer = f.answer;
        host.box_done = f.box_done;
        CounterContext x = context();
        return run_counter(c, x, host);
    }
    // Runs the frames; the number of frames run when the counter closed on
    // the last of them, -1 while it stays open (or when it closed early).
    int play(const std::vector<Frame>& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // A close on the last frame returns the number of frames, a close on an earlier one
            // returns -2, and a counter open after all of them falls through to -1. Comparing with
            // the exact length thus pins the frame on which the counter closes.
            if (!frame(frames[i])) return i + 1 == frames.size() ? static_cast<int>(i + 1) : -2;
        }
        return -1;
    }

    // What was said: "L{n}" by the counter's owner, "Q{n}" by 253.
    std::vector<std::string> said() const {
        std::vector<std::string> out;
        for (const std::string& call : host.calls_starting("show_text ")) {
            unsigned script = 0, speaker = 0;
            unsigned long long offset = 0;
            // Takes the script, text offset and speaker back out of the recorded call. A call that
            // does not have these three values is left out of the result.
            if (std::sscanf(call.c_str(), "show_text %u 0x%llx %u", &script, &offset, &speaker) != 3) continue;
            const test::TextLine at = test::text_line_at(offset);
            // A side check on each line read: the text must come from the counter's own section. A
            // line from another section fails here even if its number is the expected one.
            EXPECT_EQ(at.section, c.section) << call;
            // A speaker who is neither 253 nor the owner gives "?", which matches no expected list
            // and so fails the comparison.
            out.push_back(fmt::format("{}{}", speaker == 253 ? "Q" : speaker == c.owner ? "L" : "?", at.line));
        }
        return out;
    }
    std::vector<std::uint8_t> sounds() const {
        std::vector<std::uint8_t> out;
        for (const auto& s : host.sounds) {
            // The first value of a recorded sound is expected to be 0 throughout, so the result
            // keeps just the second, the number the tests compare.
            EXPECT_EQ(s[0], 0);
            out.push_back(s[1]);
        }
        return out;
    }
};

using Said = std::vector<std::string>;

// ---- Tables ----

TEST(ShopCounter, KindWords) {
    EXPECT_EQ(kind_name(0), "Buy");
    EXPECT_EQ(kind_name(2), "Recycle");
    EXPECT_EQ(kind_name(7), "MeritCards");
    EXPECT_EQ(kind_name(11), "Schedule");
    // 12 is the first number past the named kinds, and shows the fallback that prints the number
    // itself.
    EXPECT_EQ(kind_name(12), "kind 12");
}

TEST(ShopCounter, BagItemsThatMayBeThrownAway) {
    // Goods records of 12 bytes; byte 9 of a record says the item can be sold.
    std::vector<std::uint8_t> goods(12 * 5, 0);
    goods[12 * 2 + 9] = 1;
    // 0xff counts like 1: any value other than zero in this byte sets the flag.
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

    // An entry pairs the type with the amount in the low seven bits, and 0x80 marks an item that
    // may go. Three of type 2 give 0x83 and five of type 4 give 0x85. The unused slot 2 leaves no
    // gap in the result, and slot 6 is not reached because the size is 6.
    const BagItems all = collect_bag_items(bag, goods, 30);
    EXPECT_TRUE(all.found);
    EXPECT_EQ(all.entries, (std::vector<BagEntry>{{2, 0x83}, {3, 0x01}, {9, 99}, {4, 0x85}}));

    // The last argument limits the entries: with 2 the walk stops after the second. An empty goods
    // table, as in the next check, leaves the item listed but without its mark, so 0x83 becomes
    // 0x03.
    EXPECT_EQ(collect_bag_items(bag, goods, 2).entries, (std::vector<BagEntry>{{2, 0x83}, {3, 0x01}}));
    EXPECT_EQ(collect_bag_items(bag, {}, 30).entries.front(), (BagEntry{2, 0x03}));
    const BagItems none = collect_bag_items(game_state::Inventory{}, goods, 30);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.entries.empty());
}

TEST(ShopTables, RecordsPastTheirTablesAndOddValues) {
    const Bytes items = catalog({{1, 300, 20, true}, {2, -5, -3, false}}, 3);
    // Counts whole records of 12 bytes: 36 bytes hold three, and 11 bytes hold none.
    EXPECT_EQ(item_count(items), 3u);
    EXPECT_EQ(item_price(items, 1), 300);
    EXPECT_EQ(item_merit_price(items, 1), 20);
    EXPECT_TRUE(item_sellable(items, 1));
    EXPECT_EQ(item_price(items, 2), 0);  // negative prices count as none
    EXPECT_EQ(item_merit_price(items, 2), 0);
    EXPECT_EQ(item_price(items, 3), 0);  // past the table
    EXPECT_FALSE(item_sellable(items, 3));
    // A torn last record is no record.
    EXPECT_EQ(item_price(Bytes(items.begin(), items.end() - 1), 2), 0);
    EXPECT_EQ(item_count(Bytes(11, 0)), 0u);

    const Bytes cards = card_table({{100, 9, 0}, {200, 8, 4}, {300, 7, 6}});
    // The class price is looked up by the card's rarity, not taken from its record. Card 1 has a
    // price of 200 in its record, but its rarity is 4, so it costs 50.
    const std::array<std::int32_t, 5> prices{10, 20, 30, 40, 50};
    EXPECT_EQ(card_record(cards, 1), (CardRecord{200, 8, 4}));
    EXPECT_FALSE(card_record(cards, 3));
    EXPECT_EQ(class_price(prices, cards, 0), 10);
    EXPECT_EQ(class_price(prices, cards, 1), 50);
    EXPECT_EQ(class_price(prices, cards, 2), 0);    // a class above 4
    EXPECT_EQ(class_price(prices, cards, 40), 50);  // no record: the class-4 price

    Album album{};
    set_album_count(album, 3, 9);
    set_album_count(album, 4, 2);
    set_album_count(album, 66, 5);  // no such card
    // Two cards share a byte, the even card in the low half and the odd one in the high half. Card
    // 3 with 9 gives 0x90 in byte 1, card 4 with 2 gives 0x02 in byte 2. Card 66 is past the last
    // card: writing it changes nothing and reading it gives 0.
    EXPECT_EQ(album[1], 0x90);
    EXPECT_EQ(album[2], 0x02);
    EXPECT_EQ(album_count(album, 3), 9);
    EXPECT_EQ(album_count(album, 66), 0);

    // The discount kinds come in pairs 14 apart, from 1 and 2 up to 43 and 44. The pattern ends
    // there: 57 and 58 would continue it but get no discount, so a test by remainder alone would
    // be wrong.
    for (std::uint8_t kind = 0; kind < 60; ++kind) {
        const bool expected =
            kind == 1 || kind == 2 || kind == 15 || kind == 16 || kind == 29 || kind == 30 || kind == 43 || kind == 44;
        EXPECT_EQ(discount_kind(kind), expected) << int{kind};
    }
}

TEST(ShopTables, TheItemBoxRecordsAsTheItemTable) {
    std::vector<item_box::ItemRecord> records(3);
    records[1] = {
        .category = 0x0102, .use_class = 2, .discard = 1, .palette_row = 7, .price = 70000, .merit_price = 45};
    records[2].price = -1;
    const Bytes table = catalog_of(records);
    ASSERT_EQ(table.size(), 36u);
    // Record 1 as bytes: 70000 is 0x11170 and fills four bytes low byte first, then the merit
    // price in two, the category in two, the use class, the discard flag and the palette row. The
    // discard flag lands in byte 9, the one `item_sellable` reads.
    EXPECT_EQ(Bytes(table.begin() + 12, table.begin() + 24),
              (Bytes{0x70, 0x11, 0x01, 0x00, 45, 0, 0x02, 0x01, 2, 1, 7, 0}));
    EXPECT_EQ(item_price(table, 1), 70000);
    EXPECT_EQ(item_merit_price(table, 1), 45);
    EXPECT_TRUE(item_sellable(table, 1));
    EXPECT_FALSE(item_sellable(table, 0));
    EXPECT_EQ(item_price(table, 2), 0);
}

TEST(ShopTables, WhatFitsInTheBag) {
    struct Case {
        const char* what;
        game_state::Inventory bag;
        bool fits;
    } cases[] = {
        {"an empty bag", bag_of({}), true},
        {"a free slot and none of it", bag_of({{3, 5}}), true},
        {"a free slot and 98 of it", bag_of({{7, 98}}), true},
        {"a free slot and 99 of it", bag_of({{7, 99}}), false},
        {"full, with 98 of it", bag_of({{7, 98}, {3, 1}}, 2), true},
        {"full, with 99 of it", bag_of({{7, 99}, {3, 1}}, 2), false},
        {"full, without it", bag_of({{3, 1}, {4, 1}}, 2), false},
        {"no usable slot", bag_of({}, 0), false},
    };
    // An item already held is judged by its own amount: below 99 it fits even in a full bag, and
    // at 99 it is refused even with slots free. An item not held needs an empty slot within the
    // bag's size.
    for (const auto& c : cases) EXPECT_EQ(fits(c.bag, 7), c.fits) << c.what;
}

TEST(ShopLists, EachListsEntries) {
    const Bytes items = catalog({{3, 100, 0, true}, {4, 2000, 50, false}, {5, 0, 60, true}, {6, 10, 0, true}});
    game_state::Inventory bag = bag_of({{3, 4}, {255, 0}, {6, 99}}, 4);
    // Marks slot 1 as empty in the display order too, to match its type of 255. An empty slot
    // between used ones shows which lists keep a row for it.
    bag.names[1] = 255;

    std::array<std::uint8_t, 128> stock{};
    stock[0] = stock[3] = stock[4] = stock[6] = 1;  // type 0 is never offered
    const BuiltList offer = build_offer(stock, items, bag, 1000);
    // The low byte is the item and 0x100 says it can be bought now. Item 3 costs 100 of 1000 and
    // gets the mark. Item 4 costs 2000, and item 6 is already held 99 times, so both are listed
    // without it.
    EXPECT_EQ(offer.list.entries, (std::vector<std::uint16_t>{0x0103, 0x0004, 0x0006}));
    EXPECT_TRUE(offer.any);
    // `any` asks whether something can be bought, not whether the list has rows. With 50 money
    // item 3 is too dear and item 6 is full, so it is false.
    EXPECT_FALSE(build_offer(stock, items, bag, 50).any);

    // One row per bag slot, empty slots included, so the row number is also the slot number. An
    // entry is the sell mark 0x8000, the amount in bits 8 to 14 and the item in the low byte: 99
    // of item 6 is 0x8000 + 0x6300 + 6 = 0xE306.
    EXPECT_EQ(sale_list(bag, items).entries, (std::vector<std::uint16_t>{0x8403, 0x00FF, 0xE306, 0x00FF}));

    // Items without a merit price are left out. With 55 merit, item 4 at 50 gets the mark 0x100
    // and item 5 at 60 does not.
    EXPECT_EQ(merit_list(items, bag, 55).entries, (std::vector<std::uint16_t>{0x0104, 0x0005}));

    Album album{};
    set_album_count(album, 0, 3);  // card 0 is not listed
    set_album_count(album, 2, 1);
    set_album_count(album, 64, 9);
    set_album_count(album, 65, 9);
    const BuiltList owned = album_list(album);
    // The rows stand for cards 1 to 64, so card n is on row n - 1, and cards 0 and 65 are left out
    // even when owned. A card not owned keeps its row as 0x00FF, otherwise the count sits above
    // the id: nine of card 64 give 0x0940.
    ASSERT_EQ(owned.list.entries.size(), 64u);
    EXPECT_EQ(owned.list.entries[0], 0x00FF);
    EXPECT_EQ(owned.list.entries[1], 0x0102);
    EXPECT_EQ(owned.list.entries[63], 0x0940);
    EXPECT_TRUE(owned.any);
    EXPECT_FALSE(album_list(Album{}).any);

    const Bytes cards = card_table({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    const std::array<std::int32_t, 5> prices{100, 500, 2000, 0, 0};
    // Six fixed rows, 255 being an empty one. In the entries 0x100 means the card can be bought
    // and 0x200 that none is owned yet, so card 1 at 500 of 600 money gives 0x0301. Card 64 has no
    // record here and its class-4 price is 0, so it is the nine owned that deny it the mark.
    const std::array<std::uint8_t, 6> daily{255, 2, 1, 64, 0, 255};
    const BuiltList days = day_list(daily, album, cards, prices, 600);
    // card 2 (price 2000) unaffordable; card 1 new and affordable; card 64 owned
    // nine times; card 0 owned, class 0.
    EXPECT_EQ(days.list.entries, (std::vector<std::uint16_t>{0x00FF, 0x0002, 0x0301, 0x0040, 0x0100, 0x00FF}));
    EXPECT_TRUE(days.any);
    EXPECT_FALSE(day_list(std::array<std::uint8_t, 6>{255, 255, 255, 255, 255, 255}, album, cards, prices, 600).any);

    const std::array<std::uint8_t, 6> flags{1, 0, 1, 0, 0, 1};
    // Rows whose flag is 0 are dropped, and an entry keeps the row's number in the table. 0x80
    // marks a fare the money covers. Row 2 costs 1500, as the paid flight further down shows, so
    // money equal to the fare is enough.
    EXPECT_EQ(collect_table_rows(flags, 1500).entries, (std::vector<std::uint16_t>{0x80, 0x82, 0x05}));

    std::array<std::uint8_t, 128> kept{};
    kept[3] = 2;
    kept[6] = 99;
    kept[9] = 1;
    const KeeperLists keeper = keeper_lists(kept, bag);
    EXPECT_EQ(keeper.kept.rows, 5);
    EXPECT_EQ(keeper.bag.rows, 5);
    // The mark 0x8000 means the other side has room. The keeper's list skips items it has none of,
    // while the bag's list keeps a row per slot. Item 6 is at 99 on both sides and is unmarked in
    // both lists. Item 9 is not in the bag but can go to an empty slot.
    EXPECT_EQ(keeper.kept.entries, (std::vector<std::uint16_t>{0x8203, 0x6306, 0x8109}));
    EXPECT_EQ(keeper.bag.entries, (std::vector<std::uint16_t>{0x8403, 0x00FF, 0x6306, 0x00FF}));

    const KepraLists page1 = kepra_lists(1, bag_of({{22, 1}, {65, 1}}));
    // The two lists run side by side: row n of `given` is what the item in row n of `asked` is
    // traded for. Just the asked side is marked with 0x8000 for an item in the bag, so item 22
    // stays plain although it is held. A page without rows gives empty lists.
    EXPECT_EQ(page1.asked.entries, (std::vector<std::uint16_t>{39, 0x8000 | 65, 17}));
    EXPECT_EQ(page1.given.entries, (std::vector<std::uint16_t>{22, 11, 14}));
    EXPECT_TRUE(kepra_lists(3, bag).asked.entries.empty());

    // The list is cut at 62 songs, or at 63 with the flag set. The flag raises the limit but adds
    // no song: three songs stay three.
    EXPECT_EQ(music_entries(70, false).size(), 62u);
    EXPECT_EQ(music_entries(70, true).size(), 63u);
    EXPECT_EQ(music_entries(63, true).back(), 62);
    EXPECT_EQ(music_entries(3, true), (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST(ShopLists, TheRecycledStockFromAPosition) {
    const Bytes items = catalog({{0x20, 100}, {0x21, 500}});
    std::vector<std::uint8_t> counts(80, 0), ids(80, 0x20);
    counts[0] = 3;
    counts[1] = 0;  // skipped
    counts[2] = 1;
    ids[2] = 0x21;
    counts[5] = 2;
    ids[5] = 0x90;   // past the table: price 0
    counts[78] = 4;  // past the 78 recycled counts
    // The entry holds the mark 0x8000 for a price within the money, the count from bit 8 and the
    // item in the low byte. With 300 money, item 0x20 at 100 is marked and item 0x21 at 500 is
    // not. Starting at position 2 with 500 money drops the first and marks the second, since the
    // price may equal the money.
    EXPECT_EQ(stock_entries(counts, ids, 0, items, 300), (std::vector<std::uint16_t>{0x8320, 0x0121, 0x8290}));
    EXPECT_EQ(stock_entries(counts, ids, 2, items, 500), (std::vector<std::uint16_t>{0x8121, 0x8290}));
    // Fewer ids than counts: the ids end the walk.
    EXPECT_EQ(stock_entries(counts, std::span(ids).first(2), 0, items, 300), (std::vector<std::uint16_t>{0x8320}));
}

TEST(ShopLists, BagEntries) {
    // Six records, so item 6 is the first without one and takes the fallback value 7, shifted to
    // 0x700.
    const Bytes items = catalog({{4, 0}, {5, 300}}, 6);
    const game_state::Inventory bag = bag_of({{5, 98}}, 1);
    const game_state::Inventory full = bag_of({{5, 99}}, 1);
    struct Case {
        std::uint8_t item;
        BagEntryContext context;
        std::uint32_t entry;
    } cases[] = {
        {6, {items, 7, false, &bag, 1000}, 0x700},                  // past the table: the fallback
        {4, {items, 7, true, &bag, 1000}, 4 * 768},                 // no price
        {5, {items, 7, false, &bag, 1000}, ((256u | 5) << 8) + 1},  // held fewer than 99 times
        {5, {items, 7, false, &full, 1000}, (5u << 8) + 1},         // held 99 times
        {5, {items, 7, true, &full, 1000}, ((256u | 5) << 8) + 1},  // the shop's own flag
        {5, {items, 7, true, &bag, 299}, (5u << 8) + 1},            // the value below the price
    };
    // For an item with a price, 256 is set in the item part when the value covers the price and
    // either the shop's flag is set or fewer than 99 are held. The flag overrides the limit on the
    // amount, but not the price: 299 against 300 fails in spite of it.
    for (const auto& c : cases) EXPECT_EQ(bag_entry(c.item, c.context), c.entry) << int{c.item};
    // The entry passes 16 bits.
    EXPECT_GT(bag_entry(5, {items, 7, true, &bag, 1000}), 0xFFFFu);
}

// ---- Deals ----

TEST(ShopDeals, HowManyCanBeTaken) {
    const Bytes items = catalog({{0x26, 300}, {0x27, 101, 0, true}, {0x28, 0}});
    // Puts the entry on row 1 behind an empty row, so a deal that ignored the cursor and read row
    // 0 would be refused.
    const auto one = [](std::uint16_t entry) {
        ShopList l;
        l.entries = {0x00FF, entry};
        l.cursor = 1;
        return l;
    };
    struct Case {
        const char* what;
        ShopKind kind;
        std::uint16_t entry;
        game_state::Inventory bag;
        std::int32_t money;
        std::optional<ShopDeal> deal;
    } cases[] = {
        {"97 held allows 2", ShopKind::Buy, 0x0126, bag_of({{0x26, 97}}), 100000, ShopDeal{300, 0x26, 2, 1, 0}},
        {"1,000 money at 300 allows 3", ShopKind::Buy, 0x0126, bag_of({}), 1000, ShopDeal{300, 0x26, 3, 1, 0}},
        {"a free item allows 99", ShopKind::Buy, 0x0128, bag_of({}), 0, ShopDeal{0, 0x28, 99, 1, 0}},
        {"not buyable", ShopKind::Buy, 0x0026, bag_of({}), 1000, std::nullopt},
        {"5 x 101 sell at 50", ShopKind::Sell, 0x8527, bag_of({{0x27, 5}}), 0, ShopDeal{50, 0x27, 5, 1, 1}},
        {"not sellable", ShopKind::Sell, 0x0527, bag_of({{0x27, 5}}), 0, std::nullopt},
        {"recycled 4 at 300 with 1,000", ShopKind::Recycle, 0x8426, bag_of({}), 1000, ShopDeal{300, 0x26, 3, 1, 2}},
        {"recycled, but 99 held", ShopKind::Recycle, 0x8426, bag_of({{0x26, 99}}), 1000, std::nullopt},
        {"recycled, but the bag is full", ShopKind::Recycle, 0x8426, bag_of({{1, 1}}, 1), 1000, std::nullopt},
        {"an empty row", ShopKind::Sell, 0x00FF, bag_of({}), 0, std::nullopt},
    };
    // A deal starts at a count of 1. Its most is the smallest of the limits that apply: room up to
    // 99 in the bag, the money divided by the price, and the recycled stock. Four in stock at 300
    // with 1,000 money give three. A free item skips the division. Selling pays half, rounded
    // down, so 101 gives 50.
    for (const auto& c : cases) EXPECT_EQ(deal_for(c.kind, one(c.entry), items, c.bag, c.money), c.deal) << c.what;
    ShopList past = one(0x0126);
    // Top 5 plus cursor 1 points at index 6 of a list with two entries, which must give no deal
    // rather than read past the end.
    past.top = 5;
    EXPECT_FALSE(deal_for(ShopKind::Buy, past, items, bag_of({}), 1000));
}

// A Buy, Sell or Recycle counter on its list, the list built.
Shop on_list(ShopKind kind, std::vector<std::uint16_t> entries, std::uint8_t cursor = 0) {
    // Places the counter directly on its list and skips the greeting and the question, so the
    // first frame already reads the pad. Whoever calls it must set the catalog as well, because
    // the deal takes its price from there.
    Shop s(kind, 1224);
    s.c.recycle = kind == ShopKind::Recycle;
    s.c.wait = kWaitList;
    s.c.step = kStepWaiting;
    s.c.list = ShopList{std::move(entries), 0, cursor, 6};
    return s;
}

TEST(ShopDeals, WhatADealDoes) {
    {
        SCOPED_TRACE("5 x 101 sells for 250; money stops at 999,999");
        for (const auto& [money, after] : {std::pair{1000, 1250}, std::pair{999900, 999999}}) {
            Shop s = on_list(ShopKind::Sell, {0x8527});
            s.c.catalog = catalog({{0x27, 101, 0, true}});
            s.st.game.inventory = bag_of({{0x27, 5}, {0x27, 7}});
            s.st.game.money = money;
            EXPECT_TRUE(s.frame(press(kCross)));
            // The three presses are the whole deal: Cross opens it at a count of 1, Square raises
            // the count to the most, and the second Cross carries it out.
            EXPECT_TRUE(s.frame(press(kSquare)));
            EXPECT_EQ(s.c.deal.count, 5);
            EXPECT_TRUE(s.frame(press(kCross)));
            EXPECT_EQ(s.st.game.money, after);
            // Every slot of the item gives up the count: the first is empty.
            EXPECT_EQ(s.st.game.inventory.types[0], 255);
            EXPECT_EQ(s.st.game.inventory.names[0], 255);
            EXPECT_EQ(s.st.game.inventory.amounts[1], 2);
            // The log holds the kind of deal, the item, the count and the money after it, with the
            // limit applied: 999,900 + 250 is logged as 999,999.
            EXPECT_EQ(s.c.log, (ShopLog{1, 0x27, 5, after}));
            EXPECT_EQ(s.said(), (Said{"L10"}));  // step 7
        }
    }
    {
        SCOPED_TRACE("a discount kind pays 270 for 3 x 100 and the counter shows 30");
        Shop s = on_list(ShopKind::Buy, {0x0126});
        s.c.catalog = catalog({{0x26, 100}});
        s.st.game.partner.kind = 15;
        s.st.game.inventory = bag_of({{0x11, 1}});
        // Cross opens the deal at 1, two Ups make it 3, and Cross pays. The full price is 300; a
        // tenth of it, 30, is taken off and left in `price` for the text. The line spoken changes
        // with it, 13 instead of 10.
        for (const std::uint16_t pad : {kCross, kUp, kUp, kCross}) EXPECT_TRUE(s.frame(press(pad)));
        EXPECT_EQ(s.st.game.money, 730);
        EXPECT_EQ(s.c.price, 30);
        EXPECT_EQ(s.st.game.inventory.types[1], 0x26);
        EXPECT_EQ(s.st.game.inventory.amounts[1], 3);
        EXPECT_EQ(s.st.game.inventory.names[1], 1);  // the lowest order no other slot uses
        EXPECT_EQ(s.c.log, (ShopLog{0, 0x26, 3, 730}));
        EXPECT_EQ(s.said(), (Said{"L13"}));
        EXPECT_FALSE(s.c.list);  // the flow left it
    }
    {
        SCOPED_TRACE("without the discount the same purchase pays 300");
        Shop s = on_list(ShopKind::Buy, {0x0126});
        s.c.catalog = catalog({{0x26, 100}});
        for (const std::uint16_t pad : {kCross, kUp, kUp, kCross}) EXPECT_TRUE(s.frame(press(pad)));
        EXPECT_EQ(s.st.game.money, 700);
        EXPECT_EQ(s.c.price, 0);
        EXPECT_EQ(s.said(), (Said{"L10"}));
    }
}

TEST(ShopDeals, TheQuantityChoice) {
    struct Case {
        const char* what;
        std::uint8_t count, max;
        std::uint16_t pressed, held;
        std::uint8_t after;
        std::vector<std::uint8_t> sounds;
    } cases[] = {
        {"Up", 5, 99, kUp, 0, 6, {2}},
        {"Up at the top", 99, 99, kUp, 0, 99, {}},
        {"Up with Circle at 95 of 99 stays", 95, 99, kUp, kCircle, 95, {2}},
        {"Up with Circle from 89 gives 99", 89, 99, kUp, kCircle, 99, {2}},
        {"Down", 5, 99, kDown, 0, 4, {2}},
        {"Down at 1", 1, 99, kDown, 0, 1, {}},
        {"Down with Circle at 10 stays", 10, 99, kDown, kCircle, 10, {2}},
        {"Down with Circle from 11 gives 1", 11, 99, kDown, kCircle, 1, {2}},
        {"Square takes the most", 2, 40, kSquare, 0, 40, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shop s = on_list(ShopKind::Buy, {0x0126});
        // A deal whose kind is not `kNoDeal` sends the pad to the quantity choice instead of the
        // list behind it.
        s.c.deal = {10, 0x26, c.max, c.count, 0};
        // Held Circle turns a step into ten, and the step happens in full or not at all: 95 + 10
        // passes 99, so the count stays at 95. That refused step of ten still makes sound 2, while
        // a refused single step is silent.
        EXPECT_TRUE(s.frame(press(c.pressed, c.held)));
        EXPECT_EQ(s.c.deal.count, c.after);
        EXPECT_EQ(s.sounds(), c.sounds);
    }
    Shop s = on_list(ShopKind::Buy, {0x0126});
    s.c.deal = {10, 0x26, 9, 3, 0};
    EXPECT_TRUE(s.frame(press(kTriangle)));
    EXPECT_EQ(s.c.deal.kind, kNoDeal);
    EXPECT_EQ(s.c.wait, kWaitList);  // back on the list, nothing bought
    EXPECT_EQ(s.st.game.money, 1000);
    EXPECT_EQ(s.sounds(), std::vector<std::uint8_t>{4});
}

TEST(ShopLists, MovingInAList) {
    struct Case {
        const char* what;
        std::size_t count;
        std::uint8_t top, cursor;
        std::uint16_t pressed, held;
        std::uint8_t top_after, cursor_after;
        std::uint8_t sound;
    } cases[] = {
        {"Down with R1 on 3 entries: the third", 3, 0, 0, kDown, kR1, 0, 2, 2},
        {"Down with R1 on 10 entries: the last page", 10, 1, 2, kDown, kR1, 4, 5, 2},
        {"Down with R1 on no entry", 0, 0, 0, kDown, kR1, 0, 0, 2},
        {"Up with R1", 10, 3, 2, kUp, kR1, 0, 0, 2},
        {"Down", 10, 0, 2, kDown, 0, 0, 3, 2},
        {"Down on the last row scrolls", 10, 0, 5, kDown, 0, 1, 5, 2},
        {"Down at the last entry", 10, 4, 5, kDown, 0, 4, 5, 11},
        {"Down at the last of 3", 3, 0, 2, kDown, 0, 0, 2, 11},
        {"Up", 10, 2, 3, kUp, 0, 2, 2, 2},
        {"Up on the first row scrolls", 10, 2, 0, kUp, 0, 1, 0, 2},
        {"Up at the first entry", 10, 0, 0, kUp, 0, 0, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The chosen entry is top plus cursor, with six rows on screen. R1 with Down goes to the
        // last page: ten entries give top 4 and cursor 5, and three give top 0 and cursor 2. An
        // empty list must stay at 0 and 0 rather than fall below it. Single steps past either end
        // make sound 11.
        Shop s = on_list(ShopKind::Buy, std::vector<std::uint16_t>(c.count, 0x0101));
        s.c.list->top = c.top;
        s.c.list->cursor = c.cursor;
        EXPECT_TRUE(s.frame(press(c.pressed, c.held)));
        EXPECT_EQ(s.c.list->top, c.top_after);
        EXPECT_EQ(s.c.list->cursor, c.cursor_after);
        EXPECT_EQ(s.sounds(), std::vector<std::uint8_t>{c.sound});
    }
}

TEST(ShopDeals, CardDraws) {
    // One card of each class 0..4 (ids 1..5); card 0 is of no class drawn.
    const Bytes cards = card_table({{0, 0, 9}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}});
    // The pairs sit on both sides of the class limits 328, 1639, 6554 and 16384. Over the values 0
    // to 0x7FFF this gives class 0 about 1 in 100 draws, class 1 about 4, class 2 about 15, class
    // 3 about 30 and class 4 half.
    const std::pair<std::uint16_t, std::uint8_t> classes[] = {
        {0, 0}, {327, 0}, {328, 1}, {1638, 1}, {1639, 2}, {6553, 2}, {6554, 3}, {16383, 3}, {16384, 4}, {0x7FFF, 4}};
    for (const auto& [value, rarity] : classes) {
        std::uint32_t rng = test::rng_state_for_value(value);
        const std::uint32_t before = rng;
        // Class c belongs to card c + 1 in this table, because record 0 holds a class that is not
        // drawn. The state passed in must also move on, or repeated draws would give the same
        // card.
        EXPECT_EQ(draw_card(rng, cards), rarity + 1) << value;
        EXPECT_NE(rng, before);
    }
    // No card of the drawn class: card 1.
    std::uint32_t rng = test::rng_state_for_value(0);
    EXPECT_EQ(draw_card(rng, card_table({{0, 0, 4}, {0, 0, 4}})), 1);
    rng = 12345;
    EXPECT_EQ(draw_card(rng, {}), 1);
    // Only the first 66 records take part.
    std::vector<CardRecord> many(70, CardRecord{0, 0, 9});
    // Record 68 is the one card of class 0, but it lies past the 66 that count, so the draw falls
    // back to card 1.
    many[68].rarity = 0;
    rng = test::rng_state_for_value(0);
    EXPECT_EQ(draw_card(rng, card_table(many)), 1);
    // Two cards of the class: the second draw picks among them.
    std::vector<CardRecord> two(10, CardRecord{0, 0, 9});
    two[3].rarity = two[8].rarity = 0;
    rng = test::rng_state_for_value(0);
    const std::uint8_t drawn = draw_card(rng, card_table(two));
    // Which of the two comes out depends on the next random value, so either is accepted. A
    // fallback to card 1 would fail.
    EXPECT_TRUE(drawn == 3 || drawn == 8) << int{drawn};
}

// ---- The keeper ----

TEST(ShopKeeper, TheHighlightFollowsTheItem) {
    // Starts the counter at step 4, past the greeting, and runs one frame to build both lists.
    // `kept` and the bag must be set before that frame. The side is chosen after it: 0 is the
    // keeper's list, 1 the bag's.
    const auto keeper = [](std::array<std::uint8_t, 128> kept, game_state::Inventory bag, std::uint8_t side) {
        Shop s(ShopKind::Keeper, 1237);
        s.st.kept = kept;
        s.st.game.inventory = bag;
        s.c.step = 4;
        EXPECT_TRUE(s.frame());  // builds the lists, line 3, on the list
        s.c.keeper_side = side;
        return s;
    };
    {
        SCOPED_TRACE("an item handed in is kept: the keeper's highlight goes to it");
        std::array<std::uint8_t, 128> kept{};
        kept[1] = kept[2] = 1;
        Shop s = keeper(kept, bag_of({{5, 3}, {9, 1}}), 1);
        EXPECT_TRUE(s.frame(press(kCross)));
        EXPECT_EQ(s.st.kept[5], 1);
        EXPECT_EQ(s.st.game.inventory.amounts[0], 2);
        // The keeper's list is ordered by item, so the new item 5 goes behind 1 and 2, and the
        // highlight moves from index 0 to index 2.
        EXPECT_EQ(s.c.list->entries, (std::vector<std::uint16_t>{0x8101, 0x8102, 0x8105}));
        EXPECT_EQ(s.c.list->chosen_index(), 2u);
        EXPECT_EQ(s.c.list2->chosen_index(), 0u);  // still on the bag's slot of the item
        EXPECT_EQ(s.sounds(), std::vector<std::uint8_t>{3});
    }
    {
        SCOPED_TRACE("the keeper's last item taken: the list is empty and starts at 0");
        std::array<std::uint8_t, 128> kept{};
        kept[7] = 1;
        Shop s = keeper(kept, bag_of({{9, 1}}), 0);
        EXPECT_TRUE(s.frame(press(kCross)));
        EXPECT_TRUE(s.c.list->entries.empty());
        EXPECT_EQ(s.c.list->top, 0);
        EXPECT_EQ(s.c.list->cursor, 0);
        EXPECT_EQ(s.st.game.inventory.types[1], 7);
        EXPECT_EQ(s.c.list2->chosen_index(), 1u);  // the bag's highlight goes to it
    }
    {
        SCOPED_TRACE("the last entry of a scrolled list taken: the top falls by one");
        std::array<std::uint8_t, 128> kept{};
        // Seven kinds, 10 to 16, with five rows on screen. Top 2 and cursor 4 are index 6, item
        // 16. Once it is gone six entries remain and index 6 no longer exists. Lowering the top to
        // 1 gives index 5, the new last entry, with the cursor on the same row.
        for (std::uint8_t t = 10; t < 17; ++t) kept[t] = 3;
        Shop s = keeper(kept, bag_of({}), 0);
        s.c.list->top = 2;
        s.c.list->cursor = 4;
        EXPECT_TRUE(s.frame(press(kSquare)));  // all three
        EXPECT_EQ(s.st.kept[16], 0);
        EXPECT_EQ(s.st.game.inventory.amounts[0], 3);
        EXPECT_EQ(s.c.list->entries.size(), 6u);
        EXPECT_EQ(s.c.list->top, 1);
        EXPECT_EQ(s.c.list->cursor, 4);
    }
    {
        SCOPED_TRACE("ten at once, and refusals");
        std::array<std::uint8_t, 128> kept{};
        kept[4] = 12;
        kept[6] = 9;
        Shop s = keeper(kept, bag_of({{4, 85}}), 0);
        // Circle moves ten or nothing: 12 kept become 2, and 85 in the bag become 95. The next
        // press finds fewer than ten and is refused with sound 11, without moving the rest.
        EXPECT_TRUE(s.frame(press(kCircle)));
        EXPECT_EQ(s.st.kept[4], 2);
        EXPECT_EQ(s.st.game.inventory.amounts[0], 95);
        EXPECT_TRUE(s.frame(press(kCircle)));  // 2 left: refused
        EXPECT_TRUE(s.frame(press(kDown)));
        EXPECT_TRUE(s.frame(press(kCircle)));  // 9 of item 6: refused
        EXPECT_EQ(s.st.kept[6], 9);
        EXPECT_TRUE(s.frame(press(kRight)));
        EXPECT_EQ(s.c.keeper_side, 1);
        // Square moves as many as the other side can take. The keeper has 2 and can hold 99, so
        // there is room for 97 and all 95 go across, which empties the bag's slot.
        EXPECT_TRUE(s.frame(press(kSquare)));  // 95 of item 4 into the keeper: as many as fit (97)
        EXPECT_EQ(s.st.kept[4], 97);
        EXPECT_EQ(s.st.game.inventory.types[0], 255);
        EXPECT_EQ(s.sounds(), (std::vector<std::uint8_t>{3, 11, 2, 11, 2, 3}));
    }
}

// ---- Flows ----

// The Buy counter of a shop with item 0x26 at 90 in stock.
Shop buy_counter(bool stocked) {
    Shop s(ShopKind::Buy, 1224);
    s.c.catalog = catalog({{0x26, 90}});
    if (stocked) s.stock[0x26] = 1;
    return s;
}

TEST(ShopFlows, Buy) {
    {
        SCOPED_TRACE("no stock: line 1 and the counter closes with no menu");
        Shop s = buy_counter(false);
        // Closing on the second frame shows that the line needs one frame to appear and one to be
        // finished, with no question between.
        EXPECT_EQ(s.play({next, next}), 2);
        EXPECT_EQ(s.said(), (Said{"L1"}));
        EXPECT_FALSE(s.c.screen_open);
    }
    {
        SCOPED_TRACE("a purchase, then leaving: line 4");
        Shop s = buy_counter(true);
        EXPECT_EQ(s.play({next, next, answer(0), press(kCross), press(kUp), press(kUp), press(kCross), next, answer(2),
                          next}),
                  10);
        EXPECT_EQ(s.said(), (Said{"L0", "Q2", "L8", "L10", "Q2", "L4"}));
        EXPECT_EQ(s.st.game.money, 730);
        EXPECT_EQ(s.c.log, (ShopLog{0, 0x26, 3, 730}));
        EXPECT_TRUE(s.c.bought);
        EXPECT_FALSE(s.c.screen_open);
    }
    {
        SCOPED_TRACE("leaving without a purchase: line 5");
        Shop s = buy_counter(true);
        EXPECT_EQ(s.play({next, next, answer(2), next}), 4);
        EXPECT_EQ(s.said(), (Said{"L0", "Q2", "L5"}));
    }
    {
        SCOPED_TRACE("a question cancelled takes its last answer, leave");
        Shop s = buy_counter(true);
        EXPECT_EQ(s.play({next, next, cancel(), next}), 4);
        EXPECT_EQ(s.said(), (Said{"L0", "Q2", "L5"}));
    }
    {
        SCOPED_TRACE("an answer past the choices takes the last too");
        Shop s = buy_counter(true);
        EXPECT_EQ(s.play({next, next, answer(7), next}), 4);
        EXPECT_EQ(s.said(), (Said{"L0", "Q2", "L5"}));
    }
    {
        SCOPED_TRACE("the sale list, left with Triangle: line 11, then the question again");
        Shop s = buy_counter(true);
        s.st.game.inventory = bag_of({{0x26, 2}});
        EXPECT_EQ(s.play({next, next, answer(1), press(kTriangle), next, answer(2), next}), 7);
        EXPECT_EQ(s.said(), (Said{"L0", "Q2", "L9", "L11", "Q2", "L5"}));
        EXPECT_EQ(s.sounds(), std::vector<std::uint8_t>{4});
    }
    {
        SCOPED_TRACE("a text box still open holds the counter");
        Shop s = buy_counter(true);
        EXPECT_TRUE(s.frame());
        Frame open;
        open.box_done = false;
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(s.frame(open));
        EXPECT_EQ(s.said(), (Said{"L0"}));
        Frame pending;
        // `box_done` keeps its default of true here, so the first such frame ends the text and
        // opens the question, and the second finds the question unanswered and leaves it open
        // without asking twice.
        pending.answer = {AnswerKind::Pending, 0};
        EXPECT_TRUE(s.frame(pending));  // the box closes, the question opens
        EXPECT_TRUE(s.frame(pending));
        EXPECT_EQ(s.said(), (Said{"L0", "Q2"}));
        EXPECT_EQ(s.c.wait, kWaitQuestion);
    }
}

TEST(ShopFlows, RecycleOfTheLastItem) {
    Shop s(ShopKind::Recycle, 1224);
    s.c.recycle = true;
    s.c.catalog = catalog({{0x26, 100}});
    // The counts and the kinds run in parallel: position 1 of `recycled` counts the item at
    // position 1 of `recycle_kinds`, here 0x26. A sale has to lower the count at that position,
    // not at the item's id.
    s.recycle_kinds = {0x30, 0x26};
    s.st.recycled[1] = 2;
    EXPECT_EQ(s.play({next, next, answer(0), press(kCross), press(kSquare), press(kCross), next, next, next}), 9);
    EXPECT_EQ(s.said(), (Said{"L0", "Q3", "L8", "L10", "L12", "L4"}));
    EXPECT_EQ(s.st.recycled[1], 0);
    EXPECT_EQ(s.st.game.money, 800);
    EXPECT_EQ(s.st.game.inventory.count_of(0x26), 2);
    EXPECT_EQ(s.c.log, (ShopLog{2, 0x26, 2, 800}));

    Shop none(ShopKind::Recycle, 1224);
    none.c.recycle = true;
    EXPECT_EQ(none.play({next, next}), 2);
    EXPECT_EQ(none.said(), (Said{"L1"}));
}

TEST(ShopFlows, Kepra) {
    const auto kepra = [](std::uint8_t page, game_state::Inventory bag) {
        Shop s(ShopKind::Kepra, 1238);
        s.c.page = page;
        s.st.game.inventory = bag;
        return s;
    };
    {
        SCOPED_TRACE("an item that does not fit: nothing taken, no trigger, line 14");
        Shop s = kepra(0, bag_of({{44, 1}, {50, 3}}, 2));
        EXPECT_EQ(s.play({next, next, press(kCross), next, answer(0), next}), 6);
        EXPECT_EQ(s.said(), (Said{"L8", "L9", "L11", "Q12", "L14"}));
        // The trade is all or nothing. Both slots are in use and the item in return has no room,
        // so the whole bag must come out as it went in, although the player answered yes.
        EXPECT_EQ(s.st.game.inventory, bag_of({{44, 1}, {50, 3}}, 2));
        EXPECT_EQ(s.c.set_trigger, 0);
        EXPECT_EQ(s.st.pstats[249], 44);
    }
    {
        SCOPED_TRACE("page 1 row 2: item 17 for item 14, trigger 10");
        Shop s = kepra(1, bag_of({{17, 2}}));
        // Two Downs reach row 2 of page 1, the pair 17 and 14 that the list test above shows. One
        // of the two items 17 is given up, and the trigger is set just for a trade that went
        // through.
        EXPECT_EQ(s.play({next, next, press(kDown), press(kDown), press(kCross), next, answer(0), next}), 8);
        EXPECT_EQ(s.said(), (Said{"L8", "L9", "L11", "Q12", "L13"}));
        EXPECT_EQ(s.st.game.inventory.count_of(17), 1);
        EXPECT_EQ(s.st.game.inventory.count_of(14), 1);
        EXPECT_EQ(s.c.set_trigger, 1);
        EXPECT_EQ(s.c.trigger, 10);
    }
    {
        SCOPED_TRACE("an item not held buzzes; no: line 10");
        Shop s = kepra(0, bag_of({}));
        EXPECT_TRUE(s.frame());
        EXPECT_TRUE(s.frame());
        EXPECT_TRUE(s.frame(press(kCross)));
        EXPECT_EQ(s.sounds(), std::vector<std::uint8_t>{11});
        EXPECT_FALSE(s.c.picked);
        EXPECT_EQ(s.play({press(kTriangle), next}), 2);
        EXPECT_EQ(s.said(), (Said{"L8", "L9", "L10"}));
    }
}

TEST(ShopFlows, Skyrel) {
    {
        SCOPED_TRACE("an unaffordable fare buzzes and opens nothing");
        Shop s(ShopKind::Skyrel, 1238);
        s.destinations = {1, 0, 0, 0, 0, 0};
        s.st.game.money = 999;
        // The -1 means the counter is still open: the refused fare leaves it on its list with
        // `price` untouched, so that Triangle can still leave it.
        EXPECT_EQ(s.play({next, next, press(kCross)}), -1);
        EXPECT_EQ(s.said(), (Said{"L4"}));
        EXPECT_EQ(s.sounds(), std::vector<std::uint8_t>{11});
        EXPECT_EQ(s.c.price, 0);
        EXPECT_EQ(s.c.wait, kWaitList);
        EXPECT_EQ(s.play({press(kTriangle), next}), 2);
        EXPECT_EQ(s.said(), (Said{"L4", "L5"}));
        EXPECT_FALSE(s.c.travel);
    }
    {
        SCOPED_TRACE("a paid flight to row 2");
        Shop s(ShopKind::Skyrel, 1238);
        s.destinations = {1, 0, 1, 0, 0, 1};
        s.st.game.money = 2000;
        // Rows 0, 2 and 5 are offered, so one Down reaches the second entry, which stands for
        // table row 2 and not row 1. The flight must take its fare and its target from the table
        // row. The counter closes on the answer itself, with no farewell.
        EXPECT_EQ(s.play({next, next, press(kDown), press(kCross), next, answer(0)}), 6);
        EXPECT_EQ(s.said(), (Said{"L4", "L6", "Q7"}));
        EXPECT_EQ(s.host.mirrored.number, 1500);  // the fare on the HUD
        EXPECT_TRUE(s.c.travel);
        // The shift binds before the or: 79 is the low byte and 9 the high byte.
        EXPECT_EQ(s.c.travel_to, 79 | 9 << 8);
        EXPECT_EQ(s.st.game.money, 500);
    }
}

TEST(ShopFlows, MeritCounter) {
    {
        SCOPED_TRACE("a card sold at 9990 merit with a price of 50 leaves 9999");
        Shop s(ShopKind::Merit, 1236);
        s.c.merit_mode = true;
        s.c.cards = card_table({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {50, 3, 2}});
        s.st.game.merit = 9990;
        set_album_count(s.st.cards, 5, 1);
        // The album list begins at card 1, so four Downs reach card 5. The price comes from the
        // card's own record here, unlike the money counters, which go by class. 9990 + 50 would be
        // 10040 and stops at 9999.
        EXPECT_EQ(s.play({next, next, answer(0), press(kDown), press(kDown), press(kDown), press(kDown), press(kCross),
                          next, answer(0), answer(2)}),
                  11);
        EXPECT_EQ(s.said(), (Said{"L0", "Q1", "L5", "L9", "Q2", "Q1"}));  // line 7 + class 2
        EXPECT_EQ(s.st.game.merit, 9999);
        EXPECT_EQ(album_count(s.st.cards, 5), 0);
    }
    {
        SCOPED_TRACE("an item for 30 of 40 merit");
        Shop s(ShopKind::Merit, 1236);
        s.c.merit_mode = true;
        s.c.catalog = catalog({{0x12, 500, 30}, {0x13, 500, 45}});
        s.st.game.merit = 40;
        // Both items are listed, but Cross on the second is refused at 45 against 40 merit. Up
        // goes back to the first, which costs 30. The price of 500 in the same record plays no
        // part, so the money stays at 1000.
        EXPECT_EQ(s.play({next, next, answer(1), press(kDown), press(kCross), press(kUp), press(kCross), answer(0),
                          answer(2)}),
                  9);
        EXPECT_EQ(s.said(), (Said{"L0", "Q1", "L6", "Q3", "Q1"}));
        EXPECT_EQ(s.sounds(), (std::vector<std::uint8_t>{2, 11, 2, 3}));  // 0x13 is beyond the merit
        EXPECT_EQ(s.st.game.merit, 10);
        EXPECT_EQ(s.st.game.inventory.count_of(0x12), 1);
        EXPECT_EQ(s.st.game.money, 1000);
    }
    {
        SCOPED_TRACE("merit never falls below 0: short merit changes nothing");
        Shop s(ShopKind::Merit, 1236);
        s.c.merit_mode = true;
        // Sets up the paying step directly, with a price of 100 that the list would have refused
        // at 40 merit. The step checks the merit again, and takes neither the merit nor hands out
        // the item.
        s.c.picked = true;
        s.c.picked_item = 0x12;
        s.c.price = 100;
        s.c.step = 12;
        s.st.game.merit = 40;
        EXPECT_TRUE(s.frame());
        EXPECT_EQ(s.st.game.merit, 40);
        EXPECT_EQ(s.st.game.inventory.count_of(0x12), 0);
        EXPECT_EQ(s.said(), (Said{"Q1"}));  // back at the question
    }
}

TEST(ShopFlows, CardCounters) {
    // All 66 cards have class 9, which is never drawn, so each draw gives card 1 whatever the
    // random state. That makes the count and the lines predictable.
    const Bytes no_class = card_table(std::vector<CardRecord>(66, CardRecord{0, 0x44, 9}));
    struct Pack {
        std::uint8_t before;
        Said said;
        std::uint8_t after;
    } packs[] = {
        {0, {"Q4", "Q5", "Q5"}, 3},  // every draw finds no card of its class: card 1
        {5, {"Q5", "Q6", "Q6"}, 8},
        {9, {"Q6", "Q6", "Q6"}, 9},  // owned nine times: not counted up
    };
    for (const auto& p : packs) {
        SCOPED_TRACE(int{p.before});
        Shop s(ShopKind::CardBuy, 1235);
        s.c.card_mode = kCardPack;
        s.c.cards = no_class;
        s.st.game.rng = 99;
        set_album_count(s.st.cards, 1, p.before);
        EXPECT_EQ(s.play({next, next, next, next}), 4);
        EXPECT_EQ(s.said(), p.said);
        EXPECT_EQ(album_count(s.st.cards, 1), p.after);
        // The name byte of the drawn card's record is left here for the text.
        EXPECT_EQ(s.st.pstats[249], 0x44);
        EXPECT_NE(s.st.game.rng, 99u);
    }
    {
        SCOPED_TRACE("a card of the day bought");
        Shop s(ShopKind::CardBuy, 1235);
        s.c.card_mode = kCardOfTheDay;
        s.c.cards = card_table({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
        s.c.card_prices = {100, 400, 0, 0, 0};
        // Card 3 lies on row 2 of the day's list, and row 0 is empty. The cursor still stops on
        // empty rows, so it takes two Downs. Its class is 1, so it costs 400.
        s.st.daily = {255, 2, 3, 255, 255, 255};
        EXPECT_TRUE(s.frame());
        EXPECT_EQ(s.said(), (Said{"L0"}));
        EXPECT_TRUE(s.frame(press(kDown)));
        EXPECT_TRUE(s.frame(press(kDown)));
        EXPECT_TRUE(s.frame(press(kCross)));  // the chooser, yes first
        EXPECT_TRUE(s.c.confirm_open);
        EXPECT_TRUE(s.frame(press(kRight)));
        EXPECT_TRUE(s.frame(press(kCross)));  // no: closed again
        EXPECT_FALSE(s.c.confirm_open);
        EXPECT_TRUE(s.frame(press(kCross)));
        EXPECT_TRUE(s.frame(press(kRight)));
        EXPECT_TRUE(s.frame(press(kLeft)));
        // Right and Left have moved the choice to no and back to yes. Buying closes the counter on
        // this frame and puts 255 in the card's place, so the same card cannot be bought again
        // that day.
        EXPECT_FALSE(s.frame(press(kCross)));
        EXPECT_EQ(album_count(s.st.cards, 3), 1);
        EXPECT_EQ(s.st.game.money, 600);
        EXPECT_EQ(s.st.daily, (std::array<std::uint8_t, 6>{255, 2, 255, 255, 255, 255}));
        EXPECT_EQ(s.sounds(), (std::vector<std::uint8_t>{2, 2, 3, 2, 4, 3, 2, 2, 3}));
    }
    {
        SCOPED_TRACE("no card of the day: line 1");
        Shop s(ShopKind::CardBuy, 1235);
        s.c.card_mode = kCardOfTheDay;
        s.st.daily.fill(255);
        EXPECT_EQ(s.play({next, next}), 2);
        EXPECT_EQ(s.said(), (Said{"L1"}));
    }
    {
        SCOPED_TRACE("the album sale: two of card 2 at half of 300; money stops at 999,999");
        for (const auto& [money, after] : {std::pair{1000, 1300}, std::pair{999800, 999999}}) {
            Shop s(ShopKind::CardSell, 1235);
            s.c.card_mode = kAlbumSale;
            s.c.cards = card_table({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
            s.c.card_prices = {0, 300, 0, 0, 0};
            s.st.game.money = money;
            set_album_count(s.st.cards, 2, 3);
            // One Down reaches card 2, Cross opens the sale at 1, Up makes it 2 and the second
            // Cross sells. Class 1 costs 300, so a card brings 150 and the two bring 300. The
            // counter closes on that press.
            EXPECT_EQ(s.play({next, press(kDown), press(kCross), press(kUp), press(kCross)}), 5);
            EXPECT_EQ(s.said(), (Said{"L8"}));
            EXPECT_EQ(s.st.game.money, after);
            EXPECT_EQ(album_count(s.st.cards, 2), 1);
        }
    }
}

TEST(ShopFlows, Jukebox) {
    Shop s(ShopKind::Jukebox, 1238);
    // Two values per song: song 1 is the pair 29, 1. They are the last two numbers of its music
    // request below.
    s.c.songs = {29, 0, 29, 1, 31, 2};
    s.c.list = ShopList{music_entries(3, false), 0, 0, 6};
    EXPECT_TRUE(s.frame());  // nothing plays: silence, line 3
    EXPECT_TRUE(s.frame());  // line 0, on the list
    EXPECT_TRUE(s.frame(press(kDown)));
    EXPECT_TRUE(s.frame(press(kCross)));  // song 1, line 2
    EXPECT_EQ(s.st.pstats[249], 1);
    EXPECT_TRUE(s.frame());  // song 1 goes to the music
    EXPECT_TRUE(s.frame());  // once
    EXPECT_EQ(s.play({press(kTriangle), next}), 2);
    EXPECT_EQ(s.said(), (Said{"L3", "L0", "L2", "L1"}));
    // Three requests in all: silence at the start, the song, and the return on the way out. Two
    // frames run after the song is chosen, so a counter that sent it on each frame would record a
    // fourth.
    EXPECT_EQ(s.host.calls_starting("request_counter_music"),
              (std::vector<std::string>{"request_counter_music 0 0 0", "request_counter_music 1 29 1",
                                        "request_counter_music 2 0 0"}));

    Shop empty(ShopKind::Jukebox, 1238);
    empty.c.list = ShopList{};
    EXPECT_EQ(empty.play({next, next, next}), 3);
    EXPECT_EQ(empty.said(), (Said{"L3", "L1"}));  // no song: it says goodbye
}

TEST(ShopFlows, Schedule) {
    const auto schedule = [] {
        Shop s(ShopKind::Schedule, 1240);
        TournamentSchedule t;
        t.days.fill(255);
        // A column has six rows, so column 1, row 1 is index 6 + 1 = 7. The low bits hold the cup
        // and 64 marks it as open. 255 is a day without a cup.
        t.days[7] = 64 | 3;  // column 1, row 1: cup 3, open
        t.days[8] = 5;       // column 1, row 2: cup 5, closed
        // The list's index is the cup's number: cup 3 takes kinds 4 and 9, and the partner below
        // is of kind 9.
        t.cup_kinds = {{}, {}, {}, {4, 9}};
        t.day_value = 20;
        t.kind = 9;
        s.c.schedule = t;
        s.st.game.partner.kind = 9;
        return s;
    };
    {
        SCOPED_TRACE("registering for cup 3");
        Shop s = schedule();
        EXPECT_TRUE(s.frame());
        EXPECT_EQ(s.st.pstats[3], 255);
        EXPECT_TRUE(s.c.schedule->open);
        EXPECT_EQ(s.host.calls_starting("clear_dialogue").size(), 1u);
        // Left from the first column wraps to the last, so the two Rights that follow end in
        // column 1. Two Downs then reach row 2, cup 5. Start shows its detail even though the cup
        // is closed.
        for (const std::uint16_t pad : {kLeft, kRight, kRight, kDown, kDown, kStart}) EXPECT_TRUE(s.frame(press(pad)));
        EXPECT_EQ(s.c.schedule->detail, 1);  // cup 5's detail
        EXPECT_EQ(s.c.schedule->detail_cup, 5);
        EXPECT_TRUE(s.frame(press(kCross)));  // closes the detail
        EXPECT_TRUE(s.frame(press(kCross)));  // cup 5 is not open
        EXPECT_TRUE(s.frame(press(kUp)));
        EXPECT_TRUE(s.frame(press(kCross)));  // cup 3: line 3, eligible
        EXPECT_EQ(s.st.pstats[3], 3);
        EXPECT_FALSE(s.c.schedule->open);
        EXPECT_TRUE(s.c.schedule->eligible);
        EXPECT_EQ(s.play({next, answer(0)}), 2);
        EXPECT_EQ(s.said(), (Said{"L3", "Q4"}));
        EXPECT_EQ(s.c.registration, (Registration{1, 21 | 0x80, 9, 1, 3}));
        // The single 11 is the Cross on the closed cup. Cross on the open detail made sound 3 and
        // just closed it, so the same button needs the detail gone before it can choose a cup.
        EXPECT_EQ(s.sounds(), (std::vector<std::uint8_t>{2, 2, 2, 2, 2, 3, 3, 11, 2, 3}));
    }
    {
        SCOPED_TRACE("a kind the cup does not take: line 2; no: nothing registered");
        Shop s = schedule();
        s.st.game.partner.kind = 5;
        // A partner the cup does not take changes the line from 3 to 2, but the question is still
        // asked. Answering no leaves `registration` empty and closes the counter.
        EXPECT_EQ(s.play({next, press(kRight), press(kDown), press(kCross), next, answer(1)}), 6);
        EXPECT_EQ(s.said(), (Said{"L2", "Q4"}));
        EXPECT_FALSE(s.c.registration);
        EXPECT_EQ(s.c.schedule->detail, 2);
    }
    {
        SCOPED_TRACE("left with Triangle: no cup, no line");
        Shop s = schedule();
        EXPECT_EQ(s.play({next, press(kUp), press(kTriangle)}), 3);
        EXPECT_EQ(s.c.schedule->row, 5);  // Up from row 0 wraps
        EXPECT_TRUE(s.said().empty());
    }
}

TEST(ShopFlows, AMissingLineIsReportedAndTheCounterGoesOn) {
    Shop s(ShopKind::Keeper, 1250);  // no such section
    // 1250 is 0x4e2. Each missing text logs its own line number and shows nothing, and the flow
    // keeps its usual frames: greeting, question, the answer no, farewell.
    EXPECT_EQ(s.play({next, next, answer(1), next}), 4);
    EXPECT_TRUE(s.host.calls_starting("show_text").empty());
    EXPECT_EQ(s.host.logs, (std::vector<std::string>{"shop line 1250/0: MAPHEAD has no section 0x4e2",
                                                     "shop line 1250/1: MAPHEAD has no section 0x4e2",
                                                     "shop line 1250/2: MAPHEAD has no section 0x4e2"}));
}

TEST(ShopSecondHost, TextsEndAtOnceAndListsWaitForEver) {
    const auto second = [](Shop& s) {
        CounterContext x = s.context();
        // This way of running a counter gets the MAPHEAD alone and not the recording host, so it
        // has no pad, no answers and no sound. That is why the call list must stay empty.
        return run_counter_second_host(s.c, x, s.host.maphead);
    };
    {
        SCOPED_TRACE("the first answer of every question: buy, then a list that never ends");
        Shop s = buy_counter(true);
        // Fifty frames are far more than the texts and the question take, so a counter still open
        // then is waiting on its list.
        for (int i = 0; i < 50; ++i) EXPECT_TRUE(second(s));
        EXPECT_EQ(s.c.kind, ShopKind::Buy);
        EXPECT_EQ(s.c.wait, kWaitList);
        EXPECT_TRUE(s.host.calls.empty());  // nothing shown, heard or asked
    }
    {
        SCOPED_TRACE("a Keeper counter takes yes and waits on its list; a pack ends after its three texts");
        Shop s(ShopKind::Keeper, 1237);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(second(s));
        EXPECT_EQ(s.c.wait, kWaitList);
        EXPECT_TRUE(s.c.list2);
        Shop pack(ShopKind::CardBuy, 1235);
        pack.c.card_mode = kCardPack;
        // One record of class 9 makes each of the three draws fall back to card 1, so its count
        // ends at 3. The cards are really added, even though no text is shown.
        pack.c.cards = card_table({{0, 0, 9}});
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(second(pack));
        EXPECT_FALSE(second(pack));
        EXPECT_EQ(album_count(pack.st.cards, 1), 3);
    }
    {
        SCOPED_TRACE("the jukebox only records its song");
        Shop s(ShopKind::Jukebox, 1238);
        s.c.songs = {29, 0, 29, 1};
        s.c.list = ShopList{music_entries(2, false), 0, 0, 6};
        s.c.song = 1;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(second(s));  // its text, its list, the song applied
        // The song is marked as applied in the counter's own state, while no music request reaches
        // the host.
        EXPECT_EQ(s.c.song_applied, 1);
        EXPECT_EQ(s.c.wait, kWaitList);
        EXPECT_TRUE(s.host.calls.empty());
    }
}

}  // namespace
}  // namespace kq::shop
