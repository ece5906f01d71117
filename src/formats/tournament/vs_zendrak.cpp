/*
 * Picks run on entry indices into the two battle-record lists, not on the creatures themselves.
 * The rosters and teams built at the start are advanced by one pad word per frame, and the drawing
 * looks each index up again for its kind and name, so it needs the same record lists the rosters
 * were built from. The fixed data comes from bounds-checked reads of the overlay image, addressed
 * as it lies in memory. The picture is built as a list whose first entry ends up on top, with text
 * first drawn into a separate layer that list entries then refer to.
 */
#include "formats/tournament/vs_zendrak.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/text/text.hpp"

namespace kq::vs_zendrak {

// The result is a span and not a copy, so the file's bytes must outlive it. Every failure of the
// lookup is reported with the address asked for.
Result<std::span<const std::uint8_t>> overlay_range(std::span<const std::uint8_t> file, std::uint32_t address,
                                                    std::uint64_t n) {
    const auto bytes = exe::overlay_address_range({.load_address = kLoadAddress, .bytes = file}, address, n);
    if (!bytes) return invalid_data("0x{:08x} is past VS_REL.BIN", address);
    return *bytes;
}

// The title text at 0x80082e48, for example, starts at file offset 0x80082e48 - 0x80052ae0 =
// 0x30368.
Result<Bytes> overlay_text(std::span<const std::uint8_t> file, std::uint32_t address) {
    // A start exactly at the file's end is refused too, so the search below has at least one byte
    // to look at.
    if (address < kLoadAddress || std::uint64_t{address} - kLoadAddress >= file.size())
        return invalid_data("string past VS_REL.BIN");
    const auto start = file.begin() + static_cast<std::ptrdiff_t>(address - kLoadAddress);
    // The zero itself is left out, and a string that runs into the end of the file is kept as far
    // as it goes. A zero at the start gives an empty string, not an error.
    return Bytes(start, std::find(start, file.end(), 0));
}

namespace {

// N comes from the array passed in, so the size checked and the number of entries read can't drift
// apart. For 216 words one check covers 432 bytes, and the loop needs none of its own.
template <std::size_t N>
Status words16(std::span<const std::uint8_t> image, std::uint32_t address, std::array<std::uint16_t, N>& out) {
    KQ_TRY(const auto b, overlay_range(image, address, 2 * N));
    for (std::size_t i = 0; i < N; ++i) out[i] = bytes::le16(b.data() + 2 * i);
    return {};
}

// Records lie 12 bytes apart but only 11 are kept: two little-endian words and seven bytes. The
// byte at offset 11 is skipped, so the stride must stay 12 and can't be taken from the fields'
// sizes.
template <std::size_t N>
Status records(std::span<const std::uint8_t> image, std::uint32_t address, std::array<VsRecord12, N>& out) {
    KQ_TRY(const auto b, overlay_range(image, address, 12 * N));
    for (std::size_t i = 0; i < N; ++i) {
        const std::uint8_t* r = b.data() + 12 * i;
        out[i].a = bytes::le16(r);
        out[i].b = bytes::le16(r + 2);
        std::copy(r + 4, r + 11, out[i].c.begin());
    }
    return {};
}

}  // namespace

Result<VsZendrakTables> load_tables(std::span<const std::uint8_t> image) {
    VsZendrakTables t;
    KQ_TRY(const auto shorts, overlay_range(image, kLayoutShortsAddress, 12));
    // The cast to a signed 16-bit value comes before the widening to 32 bits, so 0xfff8 becomes -8
    // and not 65528.
    for (std::size_t i = 0; i < 6; ++i)
        t.layout_shorts[i] = static_cast<std::int16_t>(bytes::le16(shorts.data() + 2 * i));
    KQ_TRY(const auto layout, overlay_range(image, kLayoutBytesAddress, 12));
    // Unlike the shorts above, these bytes widen without a sign and stay within 0 to 255.
    std::copy(layout.begin(), layout.end(), t.layout_bytes.begin());
    KQ_CHECK(records(image, kRowsAAddress, t.rows_a));
    KQ_CHECK(records(image, kRowsBAddress, t.rows_b));
    KQ_TRY(const auto kinds, overlay_range(image, kByteTableAddress, t.byte_table.size()));
    std::copy(kinds.begin(), kinds.end(), t.byte_table.begin());
    KQ_TRY(t.title_text, overlay_text(image, kTitleTextAddress));
    KQ_CHECK(words16(image, kWordsAAddress, t.words_a));
    KQ_CHECK(words16(image, kWordsBAddress, t.words_b));
    KQ_TRY(t.text_a, overlay_text(image, kTextAAddress));
    KQ_TRY(t.text_b, overlay_text(image, kTextBAddress));
    return t;
}

Result<VsBattleParams> read_battle_params(std::span<const std::uint8_t> image) {
    KQ_TRY(const auto b, overlay_range(image, kBattleParamsAddress, kBattleParamsSize));
    VsBattleParams p;
    std::copy(b.begin(), b.end(), p.bytes.begin());
    return p;
}

// ---------------------------------------------------------------------------
// The select

namespace {

// The roster keeps each record's position in the save list: if only records 0 and 2 are in use, it
// is {0, 2}. Grid position and entry index therefore differ as soon as there is a gap.
VsCursor new_cursor(std::span<const game_state::BattleRecord> entries) {
    VsCursor c;
    // Indices are bytes and 0xff marks an empty team slot, so a roster
    // holds at most the first 255 entries.
    for (std::size_t i = 0; i < entries.size() && i < kNoCreature; ++i)
        if (entries[i].zendrak != 0) c.roster.push_back(static_cast<std::uint8_t>(i));
    // Rounds up to rows of four: 9 creatures need 3 rows, 8 need 2, and an empty roster has 0,
    // which the cursor code handles separately.
    c.rows = static_cast<std::uint8_t>((c.roster.size() + 3) / 4);
    return c;
}

// One bit for each slot in play: a team size of 3 gives binary 111, and 5 gives 0x1f.
std::uint8_t full_mask(std::uint8_t team_size) { return static_cast<std::uint8_t>((1u << team_size) - 1u); }

// Advances one player by one frame. A bit acts on each call in which it is set, as nothing here
// tells a held button from a new press. The state is tested on entry, so the press that completes
// a team is not also read as an undo in the same call, but it would be in the next one if still
// set.
void step_player(VsSelect& sel, VsCursor& c, std::uint32_t pad, std::span<std::uint8_t> team) {
    const std::uint32_t old_blink = c.blink++;
    // The old count ends in 7 once in eight calls, so the bit flips on the 8th, 16th, 24th call
    // and so on, in all states.
    if ((old_blink & 7u) == 7u) c.blink_bit ^= 1;
    const std::uint8_t size = sel.team_size;
    if (c.state == kChosen) {
        if ((pad & kPadStart) != 0) {
            sel.cues.push_back(kCuePick);
            c.state = kConfirmed;
            c.confirmed = 1;
        } else if ((pad & kPadUndo) != 0) {
            sel.cues.push_back(kCueUndo);
            c.cursor_flash = 0;
            // The mask bit and the slot are cleared together: the mask alone decides whether the
            // team is complete, while the slot's contents decide whether a creature counts as
            // taken.
            c.team_mask = static_cast<std::uint8_t>(c.team_mask & ~(1u << c.last_slot));
            team[c.last_slot] = kNoCreature;
            // The team is open again: the player picks that slot anew.
            c.state = kChoosing;
            c.chosen = 0;
            c.slot = c.last_slot;
        }
        return;
    }
    if (c.state != kChoosing) return;
    const std::uint8_t rows = c.rows;
    // Left and right move by whole rows and wrap: with 3 rows, left from row 0 goes to 2 and right
    // from 2 goes to 0. With no rows the row stays 0, and the modulo is kept from dividing by
    // zero.
    if ((pad & kPadLeft) != 0) c.row = static_cast<std::uint8_t>(c.row == 0 ? (rows == 0 ? 0 : rows - 1) : c.row - 1);
    if ((pad & kPadRight) != 0) c.row = static_cast<std::uint8_t>((c.row + 1u) % std::max<unsigned>(rows, 1));

    struct Face {
        std::uint32_t bit;
        unsigned column;
    };
    // Each face button picks directly from one column of the cursor's row. If several are set, the
    // first in this order that has a creature to offer is used.
    constexpr std::array<Face, 4> kFaces{{{kPadTriangle, 0}, {kPadCross, 3}, {kPadSquare, 1}, {kPadCircle, 2}}};
    for (const Face& f : kFaces) {
        if ((pad & f.bit) == 0) continue;
        const std::size_t length = c.roster.size();
        const bool last_row = rows == 0 || c.row + 1u == rows;
        // Only the last row can be short: with 9 creatures in 3 rows it has 9 - 8 = 1 column.
        const std::size_t columns = last_row ? length - 4 * std::size_t{rows == 0 ? 0u : rows - 1u} : 4;
        // Moving on instead of stopping lets another face button in the same pad word still count.
        // Column 0 is let through because a row that exists has it, and an empty roster is dealt
        // with below.
        if (f.column != 0 && f.column >= columns) continue;
        const std::size_t at = std::size_t{c.row} * 4 + f.column;
        // Only an empty roster gets kNoCreature here. While the team is open some slot still holds
        // that value, so the search below finds it and the press ends in the taken cue without
        // changing the team.
        const std::uint8_t creature = at < length ? c.roster[at] : kNoCreature;
        if (std::find(team.begin(), team.begin() + size, creature) != team.begin() + size) {
            sel.cues.push_back(kCueTaken);
            break;
        }
        // A slot that is already filled is simply overwritten, which frees its former creature for
        // another slot.
        team[c.slot] = creature;
        sel.cues.push_back(kCuePick);
        c.cursor_flash = 0;
        c.team_mask = static_cast<std::uint8_t>(c.team_mask | (1u << c.slot));
        // Must come before the slot moves on, since undo reopens the slot that completed the team.
        // With size 3 and slots 0 and 2 filled (mask 5), a pick in slot 1 gives mask 7 and
        // last_slot 1; undo then returns to mask 5 and slot 1.
        if ((c.team_mask & full_mask(size)) == full_mask(size)) c.last_slot = c.slot;
        if (c.slot + 1u < size) ++c.slot;
        break;
    }
    if ((pad & kPadUp) != 0) {
        sel.cues.push_back(kCueSlot);
        if (c.slot > 0) --c.slot;
        c.cursor_flash = 0;
    }
    if ((pad & kPadDown) != 0) {
        sel.cues.push_back(kCueSlot);
        if (c.slot + 1u < size) ++c.slot;
        c.cursor_flash = 0;
    }
    // A new page is accepted only when the last scroll has come to rest. A page of 24 at 4 per
    // frame takes 6 frames, the first in the frame of the press. The page height must stay a
    // multiple of the step, or the scroll would miss its target and run on.
    if (c.scroll == c.page * kPageHeight) {
        if ((pad & kPadL1) != 0) {
            c.scroll_dir = -1;
            c.page = std::max(c.page - 1, 0);
        }
        if ((pad & kPadR1) != 0) {
            c.scroll_dir = 1;
            c.page = std::min(c.page + 1, kLastPage);
        }
    }
    if (c.scroll != c.page * kPageHeight) c.scroll += c.scroll_dir * kScrollStep;
    if ((c.team_mask & full_mask(size)) == full_mask(size)) {
        c.chosen = 1;
        c.state = kChosen;
    }
}

}  // namespace

// Team sizes outside 1 to 5 are clamped, while 2 and 4 pass as they are. The teams are filled with
// kNoCreature because their default of 0 is a valid entry index.
VsSelect build_rosters(std::span<const game_state::BattleRecord> first,
                       std::span<const game_state::BattleRecord> second, std::uint8_t team_size) {
    VsSelect s;
    s.cursors[0] = new_cursor(first);
    s.cursors[1] = new_cursor(second);
    s.teams.fill(kNoCreature);
    s.team_size = std::clamp<std::uint8_t>(team_size, 1, kTeamSlots);
    s.fade.out_counter = 1;
    s.fade.out_steps = kSelectFadeSteps;
    s.fade.level = title::FadeRamp::kDark;
    return s;
}

// Slots are five apart whatever the team size, so the second player's team of 3 is teams[5] to
// teams[7]. Open slots come back as kNoCreature, and a player above 1 is read as 1.
Bytes team(const VsSelect& select, std::size_t player) {
    const auto* first = select.teams.data() + kTeamSlots * std::min<std::size_t>(player, 1);
    return Bytes(first, first + select.team_size);
}

void select_step(VsSelect& select, std::uint32_t pad) {
    if (select.state == kSelectDone) return;
    for (std::size_t p = 0; p < 2; ++p) {
        const std::uint32_t bits = p == 0 ? (pad & 0xffffu) : (pad >> 16);
        // Each player gets a view of their own five slots, so a creature is only checked against
        // the same player's team.
        step_player(select, select.cursors[p], bits, std::span<std::uint8_t>(select.teams).subspan(kTeamSlots * p, 5));
    }
    // The fade advances once per call, after both players. The frame that finishes the select
    // still moves it, but later calls return early and leave fade, blink and cues as they are.
    const title::FadeStep fade = title::step_fade(select.fade, 0);
    select.fade_active = fade.active;
    select.fade_level = fade.level;
    if (select.cursors[0].state == kConfirmed && select.cursors[1].state == kConfirmed) select.state = kSelectDone;
}

VersusFighter versus_fighter(const game_state::BattleRecord& record, const moves::TypeRow* kind_row) {
    VersusFighter f;
    f.moves.fill(0xff);
    // A row given here must hold at least 16 entries, as the copy takes that many unchecked.
    if (kind_row) std::copy_n(kind_row->begin(), f.moves.size(), f.moves.begin());
    // The clamp comes before the cast to unsigned: -3 would otherwise turn into 65533.
    f.hp = static_cast<std::uint16_t>(std::max<std::int16_t>(record.hp, 0));
    f.mp = static_cast<std::uint16_t>(std::max<std::int16_t>(record.mp, 0));
    f.offense = record.offense;
    f.defense = record.defense;
    f.speed = record.speed;
    f.brains = record.brains;
    f.further = record.discipline;
    f.kind = record.zendrak;
    f.commands = record.moves;
    return f;
}

// ---------------------------------------------------------------------------
// The picture

namespace {
constexpr std::uint16_t kPortraitPage = 14;
constexpr std::uint16_t kPortraitClut = 0x7800;
constexpr std::int32_t kPortrait = 16;
}  // namespace

// Frame 35, for example, is column 3 of row 2, so its texture corner is (48, 32).
vs_select::SpriteCmd portrait_cmd(std::uint8_t frame, std::int32_t x, std::int32_t y) {
    return vs_select::quad_cmd(kPortraitPage, kPortraitClut, 16u * (frame % 16u), 16u * (frame / 16u), kPortrait,
                               kPortrait, x, y, kPortrait, kPortrait);
}

vs_select::SpriteCmd empty_portrait_cmd(std::int32_t x, std::int32_t y) {
    return vs_select::fill_cmd(kEmptyPortrait, x, y, kPortrait, kPortrait);
}

namespace {

using vs_select::fill_cmd;
using vs_select::quad_cmd;
using vs_select::SpriteCmd;
using vs_select::text_cmd;

constexpr std::uint32_t kBackground = 0x101828;
constexpr std::array<std::uint32_t, 2> kPanelColours{0x243468, 0x682424};
constexpr std::uint32_t kCellColour = 0x404048;
constexpr std::array<std::uint32_t, 2> kCursorRowColours{0x808030, 0xb0b040};  // by the blink bit
constexpr std::uint32_t kTakenMark = 0xe8e8e8;
constexpr std::uint32_t kSlotColour = 0x303030;
constexpr std::uint32_t kSlotCursor = 0xd8a020;
constexpr std::uint32_t kWindowBorder = 0xa0a0c0;
constexpr std::uint32_t kWindowColour = 0x203060;
constexpr std::uint32_t kChoiceColour = 0x404060;
constexpr std::array<std::uint32_t, 2> kChoiceLit{0xe0c040, 0xa08020};  // by the cursor's blink

constexpr std::int32_t kPanelX = 8;
constexpr std::int32_t kPanelStride = 156;
constexpr std::int32_t kPanelY = 24;
constexpr std::int32_t kPanelWidth = 148;
constexpr std::int32_t kPanelHeight = 208;
constexpr std::int32_t kGridY = 40;
constexpr std::int32_t kGridRows = 4;  // rows in view
constexpr std::int32_t kCellWidth = 32;
constexpr std::int32_t kCellStride = 34;
constexpr std::int32_t kCellHeight = 22;
constexpr std::int32_t kStateLineY = 142;
constexpr std::int32_t kSlotsY = 160;
constexpr std::int32_t kSlotSize = 26;
constexpr std::int32_t kSlotStride = 28;
constexpr std::int32_t kNamesY = 192;
constexpr std::int32_t kNameWidth = 68;
constexpr std::int32_t kLine = 12;

// Rows of the text layer.
constexpr std::uint32_t kTitleRow = 0;
// All text shares one layer, so these bands must not overlap: the names end at 16 + 120 = 136,
// before the state lines at 144, and those end at 168, before the digits at 176.
constexpr std::uint32_t kNameRows = 16;  // 10 names, 12 apart
constexpr std::uint32_t kStateRows = 144;
constexpr std::uint32_t kDigitRow = 176;

void portrait(std::vector<SpriteCmd>& list, const VsZendrakTables& t, std::uint8_t kind, std::int32_t x,
              std::int32_t y) {
    // A kind beyond the 68 table entries gets the dark fill instead of a read past the table.
    list.push_back(kind < t.byte_table.size() ? portrait_cmd(t.byte_table[kind], x, y) : empty_portrait_cmd(x, y));
}

std::uint8_t kind_of(std::span<const game_state::BattleRecord> roster, std::uint8_t entry) {
    return entry < roster.size() ? roster[entry].zendrak : 0;
}

// Portraits, names and marks go straight into the list, while the cells and slots behind them wait
// in a second list that is appended afterwards. The panel comes last so that it lies under both.
void player_panel(std::vector<SpriteCmd>& list, font::TextLayer& layer, const font::Font& font,
                  const VsZendrakTables& t, const VsSelect& sel, std::size_t p,
                  std::span<const game_state::BattleRecord> roster) {
    const VsCursor& c = sel.cursors[p];
    const std::int32_t x0 = kPanelX + kPanelStride * static_cast<std::int32_t>(p);
    std::vector<SpriteCmd> back;
    // Lines of a complete or confirmed team.
    const Bytes* line = c.state == kConfirmed ? &t.text_b : c.state == kChosen ? &t.text_a : nullptr;
    if (line) {
        const std::uint32_t row = kStateRows + kLine * static_cast<std::uint32_t>(p);
        font::draw_string(font, layer, *line, 0, row, 1);
        list.push_back(text_cmd(0, row, x0 + 8, kStateLineY, kPanelWidth - 16, kLine));
    }
    // The team slots with their creatures, the slot under the cursor framed.
    const auto members = team(sel, p);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::int32_t sx = x0 + 8 + kSlotStride * static_cast<std::int32_t>(i);
        if (members[i] != kNoCreature) {
            portrait(list, t, kind_of(roster, members[i]), sx + 5, kSlotsY + 5);
            // Each player and slot has its own row in the layer: slot 2 of the second player uses
            // 16 + 12 * 7 = 100.
            const std::uint32_t row = kNameRows + kLine * static_cast<std::uint32_t>(kTeamSlots * p + i);
            if (members[i] < roster.size()) font::draw_string(font, layer, roster[members[i]].name, 0, row, 1);
            // Names fill two columns of three, so slot 4 goes to the second column, one line down.
            list.push_back(text_cmd(0, row, x0 + 8 + 70 * static_cast<std::int32_t>(i / 3),
                                    kNamesY + kLine * static_cast<std::int32_t>(i % 3), kNameWidth, kLine));
        }
        back.push_back(fill_cmd(kSlotColour, sx, kSlotsY, kSlotSize, kSlotSize));
        // The frame is one pixel larger on each side and is added after the slot's own fill, so
        // only its rim shows.
        if (i == c.slot && c.state == kChoosing)
            back.push_back(fill_cmd(kSlotCursor, sx - 1, kSlotsY - 1, kSlotSize + 2, kSlotSize + 2));
    }
    // The roster grid, scrolled; the cursor's row lit, creatures already in
    // the team marked.
    const std::int32_t first = c.scroll / kPageHeight;
    for (std::int32_t r = std::max(first, 0); r < c.rows; ++r) {
        const std::int32_t y = kGridY + kPageHeight * r - c.scroll;
        // Rows partly outside the view are left out, not clipped. At scroll 28, row 1 would start
        // at 36, above the grid's 40, so only rows 2 to 4 are drawn; at rest four rows fit.
        if (y < kGridY) continue;
        if (y + kCellHeight > kGridY + kPageHeight * kGridRows) break;
        for (std::int32_t col = 0; col < 4; ++col) {
            const std::size_t at = static_cast<std::size_t>(r) * 4 + static_cast<std::size_t>(col);
            if (at >= c.roster.size()) break;
            const std::int32_t x = x0 + 8 + kCellStride * col;
            const std::uint8_t entry = c.roster[at];
            // Open slots can't match here: they hold 0xff, and the roster's indices stop at 254.
            if (std::find(members.begin(), members.end(), entry) != members.end())
                list.push_back(fill_cmd(kTakenMark, x + 2, y + 2, 4, 4));
            portrait(list, t, kind_of(roster, entry), x + 8, y + 3);
            // The whole row is lit because the cursor has no column; the face button chooses it.
            const bool lit = r == c.row && c.state == kChoosing;
            back.push_back(
                fill_cmd(lit ? kCursorRowColours[c.blink_bit & 1] : kCellColour, x, y, kCellWidth, kCellHeight));
        }
    }
    list.insert(list.end(), back.begin(), back.end());
    list.push_back(fill_cmd(kPanelColours[p], x0, kPanelY, kPanelWidth, kPanelHeight));
}

void menu_window(std::vector<SpriteCmd>& list, font::TextLayer& layer, const font::Font& font,
                 const vs_select::VsMenu& menu) {
    const vs_select::MenuCursor& c = menu.cursor;
    std::vector<SpriteCmd> back;
    // c.last is the index of the last choice, so the loop includes it.
    for (std::uint32_t i = 0; i <= c.last; ++i) {
        // The battle counts 1, 3, 5; the arenas by their number from 1.
        const std::uint32_t shown = c.second != 0 ? i + 1 : 2 * i + 1;
        // Each choice is drawn as a single glyph, which gives a proper digit only while the number
        // shown is at most 9.
        const auto code = static_cast<std::uint16_t>(text::kDigitZero + shown);
        font::draw_glyph(font, layer, code, 16 * i, kDigitRow, 1);
        const std::int32_t x = 96 + 48 * static_cast<std::int32_t>(i);
        list.push_back(text_cmd(16 * i, kDigitRow, x + 10, 114, 12, kLine));
        back.push_back(fill_cmd(i == c.choice ? kChoiceLit[c.blink & 1] : kChoiceColour, x, 108, 32, 24));
    }
    list.insert(list.end(), back.begin(), back.end());
    list.push_back(fill_cmd(kWindowColour, 80, 84, 160, 72));
    // Two pixels larger on each side than the window and added after it, so it shows as a border.
    list.push_back(fill_cmd(kWindowBorder, 78, 82, 164, 76));
}

}  // namespace

// A menu that is done gives way to the select. With neither to show, the title still appears on
// the background.
Result<Bytes> render(const SelectScreen& screen, const VsZendrakTables& tables, const font::Font& font,
                     const vram::Vram& vram) {
    font::TextLayer layer;
    std::vector<SpriteCmd> list;
    font::draw_string(font, layer, tables.title_text, 0, kTitleRow, 1);
    list.push_back(text_cmd(0, kTitleRow, 8, 6, 304, kLine));
    if (screen.menu && screen.menu->done == 0) {
        menu_window(list, layer, font, *screen.menu);
    } else if (screen.select) {
        for (std::size_t p = 0; p < 2; ++p)
            player_panel(list, layer, font, tables, *screen.select, p, screen.rosters[p]);
    }
    // The background covers the whole canvas, so it has to be the last entry, beneath everything
    // else.
    list.push_back(fill_cmd(kBackground, 0, 0, 320, 240));
    dialogue::Canvas canvas(320, 240);
    KQ_CHECK(vs_select::draw_list(list, canvas, vram, layer, font));
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::vs_zendrak
