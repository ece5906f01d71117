/*
 * Checks the two-player versus screens by feeding them pad words frame by frame: the roster
 * select, then the battle-count and arena menus, and last the tables read from VS_REL.BIN.
 * build_rosters makes the select state and select_step advances it by a frame; new_menu and
 * append_text do the same for the menus, and menu_input is also tried by itself on a cursor. Cues
 * pile up over the frames, so comparing the whole list shows their order as well as the frames
 * that must stay silent. The table tests plant values at fixed addresses and then cut the image
 * short.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/menus/vs_select.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "support/exe_builder.hpp"

namespace kq::vs_zendrak {
namespace {

using game_state::BattleRecord;
using test::AddressImage;

std::vector<BattleRecord> records(std::vector<std::uint8_t> kinds) {
    std::vector<BattleRecord> out;
    for (const std::uint8_t k : kinds) {
        BattleRecord r;
        r.zendrak = k;
        out.push_back(r);
    }
    return out;
}

// Kinds start at 10, so no entry is the empty kind 0 and places in the roster equal record
// indexes.
std::vector<BattleRecord> roster_of(std::size_t n) {
    std::vector<std::uint8_t> kinds;
    for (std::size_t i = 0; i < n; ++i) kinds.push_back(static_cast<std::uint8_t>(10 + i));
    return records(kinds);
}

// Player 1's pad is the low 16 bits of the word, player 2's the high 16.
std::uint32_t p2(std::uint32_t bits) { return bits << 16; }

// The roster keeps record indexes, not kinds: the zeros at 1 and 4 are skipped, which leaves 0, 2,
// 3, 5 and 6. Five entries at four a row take two rows.
TEST(VersusRosters, EmptyEntriesAreLeftOutAndRowsHoldFour) {
    const auto first = records({5, 0, 7, 8, 0, 9, 1});
    const auto second = records({});
    const VsSelect s = build_rosters(first, second, 3);
    EXPECT_EQ(s.cursors[0].roster, (Bytes{0, 2, 3, 5, 6}));
    EXPECT_EQ(s.cursors[0].rows, 2);
    EXPECT_TRUE(s.cursors[1].roster.empty());
    EXPECT_EQ(s.cursors[1].rows, 0);
    for (const std::uint8_t t : s.teams) EXPECT_EQ(t, kNoCreature);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.team_size, 3);
}

struct SelectCase {
    const char* name;
    std::size_t roster = 5;
    std::uint8_t team_size = 3;
    // One word a frame. Left and Right change the row, and the four face buttons pick a column in
    // it: with five entries, Right leads to row 1, where triangle is entry 4 and the other three
    // places lie past the roster and give no cue.
    std::vector<std::uint32_t> pads;
    std::vector<std::uint8_t> cues;
    // Up and Down stop at the ends but still give their cue: three Downs from slot 0 lead to slot
    // 2, so triangle puts entry 0 there, and three Ups lead back to slot 0 for entry 1.
    Bytes team;  // player 1's team slots
    // Filling the last open slot turns choosing into chosen, and Start then confirms. In the
    // chosen state a face button or Down empties the last slot instead, and choosing goes on.
    std::uint8_t state = kChoosing;
    std::int32_t page = 0;
    // A page is 24 units and the scroll gains 4 a frame, the frame of the press included, so a
    // page takes six frames. That is why R1 is followed by five empty words in the page 5 case:
    // until the scroll settles, another R1 is ignored. Page 5 rests at 120.
    std::int32_t scroll = 0;
};

TEST(VersusSelect, PadWordCases) {
    const std::vector<SelectCase> cases = {
        {"on the last row of five only triangle picks",
         5,
         3,
         {kPadRight, kPadSquare, kPadCircle, kPadCross, kPadTriangle},
         {kCuePick},
         {4, kNoCreature, kNoCreature}},
        {"left from row 0 goes to the last row", 5, 3, {kPadLeft, kPadTriangle}, {kCuePick}, {4, 0xff, 0xff}},
        {"right wraps round the rows",
         9,
         3,
         {kPadRight, kPadRight, kPadRight, kPadSquare},
         {kCuePick},
         {1, 0xff, 0xff}},
        {"the columns: triangle, square, circle, cross",
         8,
         5,
         {kPadTriangle, kPadSquare, kPadCircle, kPadCross},
         {kCuePick, kCuePick, kCuePick, kCuePick},
         {0, 1, 2, 3, 0xff}},
        {"triangle is tested before cross", 8, 3, {kPadTriangle | kPadCross}, {kCuePick}, {0, 0xff, 0xff}},
        {"a repeated pick gives cue 11 and nothing else",
         5,
         3,
         {kPadTriangle, kPadTriangle},
         {kCuePick, kCueTaken},
         {0, 0xff, 0xff}},
        {"team size 1 is chosen at the first pick", 5, 1, {kPadCircle}, {kCuePick}, {2}, kChosen},
        {"up and down move the slot within the team",
         5,
         3,
         {kPadDown, kPadDown, kPadDown, kPadTriangle, kPadUp, kPadUp, kPadUp, kPadSquare},
         {kCueSlot, kCueSlot, kCueSlot, kCuePick, kCueSlot, kCueSlot, kCueSlot, kCuePick},
         {1, 0xff, 0}},
        {"R1 at page 5 keeps page 5",
         5,
         3,
         {kPadR1, 0, 0,      0, 0, 0, kPadR1, 0, 0,      0, 0, 0, kPadR1, 0, 0,     0,
          0,      0, kPadR1, 0, 0, 0, 0,      0, kPadR1, 0, 0, 0, 0,      0, kPadR1},
         {},
         {0xff, 0xff, 0xff},
         kChoosing,
         5,
         120},
        {"L1 at page 0 keeps page 0", 5, 3, {kPadL1, kPadL1}, {}, {0xff, 0xff, 0xff}, kChoosing, 0, 0},
        {"the scroll moves 4 a frame", 5, 3, {kPadR1, 0}, {}, {0xff, 0xff, 0xff}, kChoosing, 1, 8},
        {"L1 and R1 wait while the scroll moves",
         5,
         3,
         {kPadR1, kPadR1, kPadL1},
         {},
         {0xff, 0xff, 0xff},
         kChoosing,
         1,
         12},
        {"Start confirms a chosen team with cue 3",
         5,
         1,
         {kPadTriangle, kPadStart},
         {kCuePick, kCuePick},
         {0},
         kConfirmed},
        {"a face button undoes the last slot with cue 4",
         5,
         3,
         {kPadTriangle, kPadSquare, kPadCircle, kPadCross},
         {kCuePick, kCuePick, kCuePick, kCueUndo},
         {0, 1, 0xff}},
        {"after the undo the slot is picked again",
         5,
         3,
         {kPadTriangle, kPadSquare, kPadCircle, kPadDown, kPadCross},
         {kCuePick, kCuePick, kCuePick, kCueUndo, kCuePick},
         {0, 1, 3},
         kChosen},
        {"an empty roster picks nothing", 0, 1, {kPadTriangle, kPadRight, kPadLeft}, {kCueTaken}, {0xff}},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = roster_of(c.roster);
        const auto second = roster_of(3);
        VsSelect s = build_rosters(first, second, c.team_size);
        for (const std::uint32_t pad : c.pads) select_step(s, pad);
        EXPECT_EQ(s.cues, c.cues);
        EXPECT_EQ(team(s, 0), c.team);
        EXPECT_EQ(s.cursors[0].state, c.state);
        EXPECT_EQ(s.cursors[0].page, c.page);
        EXPECT_EQ(s.cursors[0].scroll, c.scroll);
        // Player 2 saw no pad bits.
        EXPECT_EQ(team(s, 1), Bytes(c.team_size, kNoCreature));
        EXPECT_EQ(s.state, 0);
    }
}

TEST(VersusSelect, DoneOnceBothPlayersConfirm) {
    const auto first = roster_of(5);
    const auto second = roster_of(2);
    VsSelect s = build_rosters(first, second, 1);
    select_step(s, kPadTriangle | p2(kPadSquare));
    EXPECT_EQ(team(s, 0), Bytes{0});
    EXPECT_EQ(team(s, 1), Bytes{1});
    select_step(s, kPadStart);
    EXPECT_EQ(s.cursors[0].state, kConfirmed);
    EXPECT_EQ(s.state, 0);
    select_step(s, p2(kPadStart));
    EXPECT_EQ(s.state, kSelectDone);
    // Once the select is done a step must change nothing, so the whole state is compared, cues
    // included.
    const VsSelect done = s;
    select_step(s, kPadUndo | p2(kPadUndo));
    EXPECT_EQ(s, done);
}

TEST(VersusSelect, BlinkAndFadeIn) {
    const auto first = roster_of(1);
    VsSelect s = build_rosters(first, first, 1);
    std::vector<std::uint8_t> bits;
    std::vector<std::uint8_t> levels;
    for (int f = 0; f < 17; ++f) {
        select_step(s, 0);
        bits.push_back(s.cursors[0].blink_bit);
        // A finished fade is recorded as 0, whatever level it stopped at.
        levels.push_back(s.fade_active ? s.fade_level : 0);
    }
    // The bit flips on every eighth frame.
    EXPECT_EQ(bits, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    // From black over 11 steps of 14 (160 / 11).
    EXPECT_EQ(levels[0], 146);
    EXPECT_EQ(levels[9], 20);
    EXPECT_FALSE(s.fade_active);
}

// ---- The menus ----

struct MenuCase {
    const char* name;
    // The highest choice, so 2 means three choices.
    std::uint8_t last;
    std::vector<std::uint32_t> pads;
    // The cues of the whole case, strung together from what menu_input returns for each frame.
    // With Left and Right in one word both moves happen and cancel out, hence two cues and choice
    // 0. Cross in the same word as Right leaves the choice where it was.
    std::vector<std::uint8_t> cues;
    std::uint8_t choice;
    std::uint8_t closed;
};

TEST(VersusMenu, CursorCases) {
    using namespace vs_select;
    const std::vector<MenuCase> cases = {
        {"cross closes with cue 3", 2, {kPadCross}, {kCueConfirm}, 0, 1},
        {"nothing once closed", 2, {kPadCross, kPadRight, kPadCross}, {kCueConfirm}, 0, 1},
        {"left from 0 gives the last choice", 2, {kPadLeft}, {kCueMove}, 2, 0},
        {"right wraps", 1, {kPadRight, kPadRight}, {kCueMove, kCueMove}, 0, 0},
        {"two changes in a frame give two cues", 2, {kPadLeft | kPadRight}, {kCueMove, kCueMove}, 0, 0},
        {"cross wins over a move", 2, {kPadRight, kPadCross | kPadRight}, {kCueMove, kCueConfirm}, 1, 1},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuCursor cursor;
        cursor.last = c.last;
        std::vector<std::uint8_t> cues;
        for (const std::uint32_t pad : c.pads) {
            const auto more = menu_input(cursor, pad);
            cues.insert(cues.end(), more.begin(), more.end());
        }
        EXPECT_EQ(cues, c.cues);
        EXPECT_EQ(cursor.choice, c.choice);
        EXPECT_EQ(cursor.closed, c.closed);
    }
}

TEST(VersusMenu, BlinkFollowsBitThreeOfTheFrames) {
    vs_select::MenuCursor cursor;
    std::vector<std::uint8_t> blinks;
    for (int f = 0; f < 9; ++f) {
        (void)vs_select::menu_input(cursor, 0);
        // The eighth call already shows 1, so the frame is counted before bit 3 is read.
        blinks.push_back(cursor.blink);
    }
    EXPECT_EQ(blinks, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

// Runs the menus until `done` or `limit` frames, `pads` given on their
// frames (the rest 0).
int run_menu(vs_select::VsMenu& m, const std::vector<std::pair<int, std::uint32_t>>& pads, int limit = 200) {
    // Returns the frame, counted from 0, on which done was first seen, or -1 at the limit. Two
    // pads for the same frame do not add up: the later one in the list wins.
    for (int f = 0; f < limit; ++f) {
        std::uint32_t pad = 0;
        for (const auto& [at, bits] : pads)
            if (at == f) pad = bits;
        vs_select::append_text(m, pad);
        if (m.done != 0) return f;
    }
    return -1;
}

TEST(VersusMenu, BattleCountThenArena) {
    using namespace vs_select;
    struct Case {
        std::uint32_t count_a, count_b;
        int rights;  // presses of Right in the battle menu
        std::uint8_t battles;
    };
    // Choice c stands for 2 * c + 1 battles: two Rights give 5, and a third wraps to choice 0 and
    // 1 battle.
    for (const Case& c : {Case{1, 9, 0, 1}, Case{3, 9, 1, 3}, Case{5, 6, 2, 5}, Case{5, 6, 3, 1}, Case{2, 2, 0, 1}}) {
        SCOPED_TRACE(c.rights);
        VsMenu m = new_menu(c.count_a, c.count_b);
        std::vector<std::pair<int, std::uint32_t>> pads;
        // The Rights fall on frames 2 to 4, ahead of the Cross on frame 10, so their number does
        // not move the end at frame 28.
        for (int r = 0; r < c.rights; ++r) pads.push_back({2 + r, kPadRight});
        pads.push_back({10, kPadCross});
        // The arena menu opens 6 frames after the close, its input from then on.
        pads.push_back({20, kPadLeft});
        pads.push_back({21, kPadCross});
        const int end = run_menu(m, pads);
        EXPECT_EQ(m.battles_set, 1);
        EXPECT_EQ(m.battles, c.battles);
        EXPECT_EQ(m.done, 1);
        EXPECT_EQ(m.arena, 2);
        EXPECT_EQ(end, 28);
        // Parentheses make this a count and a value: as many kCueMove as there were Rights, none
        // for 0.
        std::vector<std::uint8_t> cues(static_cast<std::size_t>(c.rights), kCueMove);
        cues.push_back(kCueConfirm);
        cues.push_back(kCueMove);
        cues.push_back(kCueConfirm);
        EXPECT_EQ(m.cues, cues);
    }
}

// Cross on the very first frame closes the cursor, but the phase stays 0 until the opening's six
// frames are over. The closing phase then takes six more; after them the battle count is set and
// the second menu starts its own opening in phase 0.
TEST(VersusMenu, AClosedCursorInTheOpeningClosesAfterItsSixFrames) {
    vs_select::VsMenu m = vs_select::new_menu(5, 5);
    vs_select::append_text(m, vs_select::kPadCross);
    EXPECT_EQ(m.phase, 0);
    for (int f = 0; f < 5; ++f) vs_select::append_text(m, 0);
    EXPECT_EQ(m.phase, 2);
    for (int f = 0; f < 6; ++f) vs_select::append_text(m, 0);
    EXPECT_EQ(m.battles, 1);
    EXPECT_EQ(m.cursor.second, 1);
    EXPECT_EQ(m.cursor.last, 2);
    EXPECT_EQ(m.phase, 0);
    // Closing darkens by 160 / 6 a frame for 6 frames.
    EXPECT_EQ(m.fade_level, 156);
}

// ---- The tables ----

constexpr std::uint32_t kVsSize = 199200;

AddressImage vs_image() {
    AddressImage o(kLoadAddress, kVsSize, 0x80083500);
    o.put_i16(kLayoutShortsAddress, -2).put_i16(kLayoutShortsAddress + 10, 300);
    o.put_u8(kLayoutBytesAddress + 11, 0xfe);
    o.put_u16(kRowsAAddress, 0x1234).put_u16(kRowsAAddress + 2, 0x5678);
    // Rows are 12 bytes: two words, seven bytes and a last byte that is skipped. The value 8 falls
    // on that last byte.
    o.put(kRowsAAddress + 4, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    o.put_u8(kRowsBAddress + 12 * 3 + 10, 0x77);
    o.put_u8(kByteTableAddress + 67, 0x43);
    o.put(kTitleTextAddress, std::string("SELECT\0x", 8));
    o.put_u16(kWordsAAddress + 2 * 215, 0xaaaa).put_u16(kWordsBAddress, 0xbbbb);
    // The lengths 6 and 5 take in the literals' closing zeros, which end the texts.
    o.put(kTextAAddress, std::string("READY", 6)).put(kTextBAddress, std::string("WAIT", 5));
    o.put_u8(kBattleParamsAddress, 0x11).put_u8(kBattleParamsAddress + 127, 0x99);
    o.put_u8(kBattleParamsAddress + 128, 0x55);  // the first byte of the next table
    return o;
}

// address must lie within the image; the byte at it is the first one missing.
Bytes cut(const AddressImage& image, std::uint32_t address) {
    return Bytes(image.image().begin(), image.image().begin() + (address - kLoadAddress));
}

TEST(VersusTables, ReadAtTheirAddresses) {
    const AddressImage o = vs_image();
    const auto t = load_tables(o.image());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->layout_shorts[0], -2);
    EXPECT_EQ(t->layout_shorts[5], 300);
    EXPECT_EQ(t->layout_bytes[11], 0xfe);
    EXPECT_EQ(t->rows_a[0].a, 0x1234);
    EXPECT_EQ(t->rows_a[0].b, 0x5678);
    EXPECT_EQ(t->rows_a[0].c, (std::array<std::uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));  // byte 11 is not read
    EXPECT_EQ(t->rows_a[1].a, 0);
    EXPECT_EQ(t->rows_b[3].c[6], 0x77);
    EXPECT_EQ(t->byte_table[67], 0x43);
    EXPECT_EQ(std::string(t->title_text.begin(), t->title_text.end()), "SELECT");
    EXPECT_EQ(t->words_a[215], 0xaaaa);
    EXPECT_EQ(t->words_b[0], 0xbbbb);
    EXPECT_EQ(std::string(t->text_a.begin(), t->text_a.end()), "READY");
    EXPECT_EQ(std::string(t->text_b.begin(), t->text_b.end()), "WAIT");
    const auto p = read_battle_params(o.image());
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->bytes[0], 0x11);
    EXPECT_EQ(p->bytes[127], 0x99);
}

TEST(VersusTables, ReadsPastTheFile) {
    const AddressImage o = vs_image();
    struct Case {
        // Cuts one byte before a table's end show that its full length is needed, 144 bytes for
        // rows_a and 432 for either word table. The message names the table's start, not the place
        // of the cut. The cut at the byte table also drops the layout shorts, which are checked
        // earlier, so their address is the one named.
        std::uint32_t cut_at;
        const char* message;
    };
    for (const Case& c : {
             Case{kLayoutShortsAddress + 11, "0x80082e30 is past VS_REL.BIN"},
             Case{kRowsAAddress + 143, "0x80082e64 is past VS_REL.BIN"},
             Case{kByteTableAddress, "0x80082e30 is past VS_REL.BIN"},
             Case{kWordsAAddress + 431, "0x80083148 is past VS_REL.BIN"},
             Case{kWordsBAddress + 431, "0x800832f8 is past VS_REL.BIN"},
         }) {
        const auto t = load_tables(cut(o, c.cut_at));
        ASSERT_FALSE(t) << c.message;
        EXPECT_EQ(t.error().message, c.message);
    }
    EXPECT_EQ(read_battle_params(cut(o, kBattleParamsAddress + 127)).error().message, "0x80082f24 is past VS_REL.BIN");
    // A text whose start lies past the end, and one that runs to the end.
    EXPECT_EQ(overlay_text(cut(o, kTextAAddress), kTextAAddress).error().message, "string past VS_REL.BIN");
    // Running out of file ends a text just as a zero does, so the three bytes left give REA.
    EXPECT_EQ(overlay_text(cut(o, kTextAAddress + 3), kTextAAddress).value(), (Bytes{'R', 'E', 'A'}));
    EXPECT_EQ(overlay_text(o.image(), kLoadAddress - 1).error().message, "string past VS_REL.BIN");
}

}  // namespace
}  // namespace kq::vs_zendrak
