#include "formats/tournament/arena.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "support/exe_builder.hpp"

namespace kq::arena {
namespace {

using test::ExeBuilder;

TEST(ArenaTables, FourSignExtendedValues) {
    ExeBuilder b;
    b.put_u16(0x8013b8d4, 0xffff).put_i16(0x8013b8d6, 1200).put_u16(0x8013b8d8, 0x8000).put_i16(0x8013b8da, 7);
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->values, (std::array<std::int32_t, 4>{-1, 1200, -32768, 7}));
}

TEST(ArenaTables, Failures) {
    struct Case {
        const char* what;
        test::Bytes file;
        const char* message;
    } cases[] = {
        {"no header", test::Bytes(4096, 0), "not a PS-X EXE"},
        {"text ends before the table", ExeBuilder(0x80100000, 0x3b8d4).build(), "0x8013b8d4 is outside the executable"},
        {"file ends inside the table", ExeBuilder(0x80100000, 0x3b8d6).build(),
         "0x8013b8d4+8 runs past the executable"},
    };
    for (const Case& c : cases) {
        const auto t = load_tables(c.file);
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
}

TEST(ArenaSlide, ResetGivesTheArenaForm) {
    for (const std::uint8_t winner : {0, 1}) {
        ArenaSlide s;
        s.order.fill(9);
        s.glow.fill(-3);
        s.cursor.fill(7);
        s.slides[2] = {1, 2, 3, 4, 5, 6};
        s.frame = 99;
        s.phase = kNotShown;
        reset_slide(s, winner);
        for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(s.order[i], i);
        EXPECT_EQ(s.glow, (std::array<std::int16_t, 32>{}));
        EXPECT_EQ(s.cursor, (std::array<std::uint64_t, 5>{}));
        const std::int32_t xs[] = {-340, -155, 0, 132, 253};
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(s.slides[k], (SlideEntry{xs[k], 0, -1232, 0, 0, 0})) << k;
        EXPECT_EQ(s.frame, 0);
        EXPECT_EQ(s.kind, 1);
        EXPECT_EQ(s.winner, winner);
        EXPECT_EQ(s.phase, kFlyIn);
    }
}

TEST(ArenaSlide, RowValuesSlideOneAfterAnother) {
    SlideRow row{{1000, 1000, 1000, 1000}, {0, 0, 0, 0}, 0};
    struct Step {
        std::int32_t frame;
        std::array<std::int32_t, 4> pos;
    } steps[] = {
        {1, {800, 1000, 1000, 1000}}, {5, {0, 1000, 1000, 1000}}, {6, {0, 800, 1000, 1000}}, {10, {0, 0, 1000, 1000}},
        {11, {0, 0, 800, 1000}},      {16, {0, 0, 0, 800}},       {20, {0, 0, 0, 0}},        {81, {0, 0, 0, 0}},
    };
    std::int32_t frame = 0;
    for (const Step& s : steps) {
        while (frame < s.frame) frame = slide_step(row);
        EXPECT_EQ(row.frame, s.frame);
        EXPECT_EQ(row.pos, s.pos) << s.frame;
    }

    // Values at their targets only count frames; one below its target jumps to it.
    SlideRow still{{5, -5, 7, 0}, {5, -5, 7, 0}, 41};
    EXPECT_EQ(slide_step(still), 42);
    EXPECT_EQ(still.pos, (std::array<std::int32_t, 4>{5, -5, 7, 0}));
    SlideRow below{{-500, 150, 0, 0}, {100, 0, 0, 0}, 0};
    slide_step(below);
    EXPECT_EQ(below.pos[0], 100);
    EXPECT_EQ(below.pos[1], 150);  // not before frame 6

    // The frame stops at the largest value; a far-off value does not wrap.
    SlideRow last{{std::numeric_limits<std::int32_t>::min() + 10, 0, 0, 0},
                  {std::numeric_limits<std::int32_t>::min(), 0, 0, 0},
                  std::numeric_limits<std::int32_t>::max()};
    EXPECT_EQ(slide_step(last), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(last.pos[0], std::numeric_limits<std::int32_t>::min());
}

Bytes b(const char* s) { return Bytes(s, s + std::strlen(s)); }
std::string str(const Bytes& v) { return std::string(v.begin(), v.end()); }

EntryTexts entry_texts() {
    EntryTexts t;
    t.pieces = {b("<"), b(" drops "), b(">"), b(" learns!"), b("|"), b(" found."), b("["), b("]")};
    t.keyed_lines = {{5, b("five"), 1}, {7, b("seven"), 3}, {7, b("later"), 9}};
    t.keyed_texts = {{1, b("one")}, {2, b("two")}, {2, b("other")}};
    t.item_lines = {b("a;"), b("b;")};
    return t;
}

TEST(ArenaEntryTexts, PartsInOrder) {
    const std::vector<Bytes> first = {b("Tamer"), b("Bolt"), b("Fang"), b("Kid")};
    const std::vector<Bytes> second = {b("Meat"), b("Fish")};
    const EntryNames names{first, second};
    const EntryTexts texts = entry_texts();

    EntryResults none;
    none.gains = {{1, 0}};
    EXPECT_EQ(compose_entry_texts(texts, none, std::vector<std::uint8_t>{1}, 0, 1, names), EntryMessage{});

    EntryResults all;
    all.gains = {{1, 1}, {0, 0}, {2, 9}, {1, 0}};  // the fourth lies past the count
    all.learned = true;
    all.keyed_line = true;
    all.line_key = 7;
    all.item = true;
    all.item_key = 2;
    all.last = true;
    const std::vector<std::uint8_t> values = {2, 1, 8};
    const EntryMessage m = compose_entry_texts(texts, all, values, 3, 3, names);
    EXPECT_EQ(str(m.text),
              "<Fang drops Fish>"  // gain 0: value 2 in the first table, 1 in the second
              "< drops >"          // gain 2: both names past their tables
              "<Kid learns!"       // the learned line names `move` 3
              "seven|"             // the first keyed line of key 7
              "a;b;two found."     // the item lines, then the first text of key 2
              "[Kid]");            // the last line
    EXPECT_EQ(m.lines, 2u + 2 + 2 + 3 + 7 + 2);

    // Keys without a record give nothing; a move past the table an empty name.
    EntryResults missing;
    missing.keyed_line = true;
    missing.line_key = 6;
    missing.item = true;
    missing.item_key = 3;
    missing.last = true;
    const EntryMessage n = compose_entry_texts(texts, missing, {}, 0, 200, names);
    EXPECT_EQ(str(n.text), "[]");
    EXPECT_EQ(n.lines, 2u);
}

}  // namespace
}  // namespace kq::arena
