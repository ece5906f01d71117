/*
 * Loads a cup bracket's layout tables from the STD_REL.BIN image, plays its animation frame by
 * frame and paints it into 320 x 240 pictures. start builds a BracketProgress from a draw and a
 * win count, step advances it, and render reads it without changing it. The draw fixes who wins,
 * and match_lanes turns it into the lanes of a match. Setup and animation both place winners
 * through settle, so a match skipped at the start puts its winner where an animated one would. The
 * moves and arrived lists last one frame, so render must run between two steps to show them.
 */
#include "formats/tournament/bracket.hpp"

#include <algorithm>
#include <limits>

#include "base/bytes.hpp"
#include "disc/index.hpp"
#include "formats/tournament/rounds.hpp"

namespace kq::bracket {

namespace {

// The size is a template argument so that the result fits the table field it is assigned to. A
// failed range check returns before anything is copied.
template <std::size_t N>
Result<std::array<std::uint8_t, N>> block(std::span<const std::uint8_t> image, std::uint32_t address) {
    KQ_TRY(const auto b, std_rel::range(image, address, N));
    std::array<std::uint8_t, N> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

}  // namespace

std::string cup_file_path(std::span<const std::uint8_t> bytes) {
    // Without a zero byte the search gives the end, so all the bytes are taken.
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    // Invalid bytes become U+FFFD; a backslash is never part of a longer
    // sequence, so it can be turned into a slash afterwards.
    std::string out = disc::lossy_utf8(std::span<const std::uint8_t>(bytes.begin(), end));
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

Result<BracketTables> load_tables(std::span<const std::uint8_t> image) {
    BracketTables t;
    KQ_TRY(const auto words, std_rel::range(image, kLaneWordsAddress, 16));
    for (std::size_t i = 0; i < 8; ++i) t.lane_words[i] = bytes::le16(words.data() + 2 * i);
    KQ_TRY(const auto lanes, std_rel::range(image, kLanesAddress, 8 * 24));
    for (std::size_t l = 0; l < 8; ++l) {
        // A lane record is 24 bytes, read as 12 words: lane 2, word 3 starts at byte 24 * 2 + 2 *
        // 3 = 54.
        for (std::size_t k = 0; k < 12; ++k) t.lanes[l][k] = bytes::le16(lanes.data() + 24 * l + 2 * k);
    }
    KQ_TRY(const auto files, std_rel::range(image, kCupFilesAddress, 4 * kCupCount));
    for (std::size_t c = 0; c < kCupCount; ++c) {
        // Each table entry is itself an address in the same image. The full 32 bytes must lie
        // inside it, even when the text ends sooner.
        KQ_TRY(const auto text, std_rel::range(image, bytes::le32(files.data() + 4 * c), kCupFileLimit));
        t.cup_files.push_back(cup_file_path(text));
    }
    KQ_TRY(t.block_24, block<24>(image, kBlock24Address));
    KQ_TRY(t.block_112_a, block<112>(image, kBlock112AAddress));
    KQ_TRY(t.block_112_b, block<112>(image, kBlock112BAddress));
    KQ_TRY(t.block_16, block<16>(image, kBlock16Address));
    return t;
}

// ---------------------------------------------------------------------------
// Progress

namespace {

// Board positions are signed, relative to the screen centre.
std::int16_t level_y(const BracketTables& t, std::uint8_t level) {
    // The table holds raw 16-bit words, and the cast brings back the sign: 0xffa0 becomes -96.
    // Levels past the last word use the last one.
    return static_cast<std::int16_t>(t.lane_words[std::min<std::size_t>(level, 7)]);
}
std::int16_t level_x(const BracketTables& t, std::uint8_t lane, std::uint8_t level) {
    return static_cast<std::int16_t>(t.lanes[lane & 7u][std::min<std::size_t>(level, 11)]);
}
std::int16_t lane_colour(const BracketTables& t, std::uint8_t lane) {
    return static_cast<std::int16_t>(t.lanes[lane & 7u][11] >> 8);  // byte 23 of the record
}

// The matches settled by a screen after `wins` won matches: the first and
// the last it animates (none before the first win).
struct MatchSpan {
    std::int16_t first = 1;
    std::int16_t last = 0;
};
// An empty span has first above last, which makes start settle nothing, open_match return at once
// and step only count down to done. Every count from 3 up gives the final.
MatchSpan animated(std::uint8_t wins) {
    switch (wins) {
        case 0: return {1, 0};
        case 1: return {1, 4};
        case 2: return {5, 6};
        default: return {7, 7};
    }
}

// Puts the winner at the position of the level it reached and leaves the loser where it stood.
// Matches must be settled in ascending order, since a lane that wins matches 1 and 5 is placed at
// level 1, then at level 2, and the last call decides.
void settle(BracketProgress& p, const BracketTables& t, std::int16_t match) {
    const MatchLanes m = match_lanes(p, match);
    LaneState& lane = p.lanes[m.winner];
    lane.x = level_x(t, m.winner, m.level);
    lane.y = level_y(t, m.level);
    lane.lit = 1;
    lane.phase = 3;
    // A count left at 4, 9, 14 and so on would make step report an arrival flash for this lane in
    // every later frame.
    lane.count = 0;
    lane.blink = 0;
    for (const std::uint8_t l : {m.a, m.b}) {
        if (l == m.winner) continue;
        p.lanes[l].phase = 3;
        p.lanes[l].count = 0;
        p.lanes[l].blink = 0;
    }
    p.lit = 1;
}

// The lanes of the match coming on the board start afresh.
void open_match(BracketProgress& p) {
    if (p.round > p.last_round) return;
    const MatchLanes m = match_lanes(p, p.round);
    for (const std::uint8_t l : {m.a, m.b}) {
        LaneState& lane = p.lanes[l];
        lane.phase = 0;
        lane.timer = 0;
        lane.count = 0;
        lane.step = 0;
        lane.blink = 0;
    }
}

}  // namespace

// Works from the draw alone, not from the lane states, so it can be asked about any match at any
// time. Numbers below 1 count as match 1 and those above 6 as the final.
MatchLanes match_lanes(const BracketProgress& p, std::int16_t match) {
    MatchLanes m;
    if (match <= 4) {
        // Match 3 gives pair 2, which is lanes 4 and 5.
        const auto pair = static_cast<std::uint8_t>(std::clamp<std::int16_t>(match, 1, 4) - 1);
        m.a = static_cast<std::uint8_t>(2 * pair);
        m.b = static_cast<std::uint8_t>(2 * pair + 1);
        m.winner = p.pair_winners[pair];
        m.level = 1;
    } else if (match <= 6) {
        // Match 6 gives half 1, played by the winners of pairs 2 and 3.
        const std::size_t half = static_cast<std::size_t>(match - 5);
        m.a = p.pair_winners[2 * half];
        m.b = p.pair_winners[2 * half + 1];
        m.winner = p.half_winners[half];
        m.level = 2;
    } else {
        m.a = p.half_winners[0];
        m.b = p.half_winners[1];
        m.winner = p.partner_slot;
        m.level = 3;
    }
    // The draw's values are used as indices into eight lanes, so they are cut to 0..7 before the
    // winner is compared.
    m.a &= 7u;
    m.b &= 7u;
    m.winner &= 7u;
    // A draw whose winner is neither lane of the match lets the first win.
    if (m.winner != m.a && m.winner != m.b) m.winner = m.a;
    return m;
}

BracketProgress start(const BracketTables& tables, const rounds::BracketDraw& draw, std::uint8_t wins) {
    BracketProgress p;
    p.entrants = draw.entrants;
    p.pair_winners = draw.pair_winners;
    p.half_winners = draw.half_winners;
    p.partner_slot = draw.partner_slot;
    for (std::uint8_t l = 0; l < 8; ++l) {
        p.lanes[l].x = level_x(tables, l, 0);
        p.lanes[l].y = level_y(tables, 0);
    }
    p.top_x = level_x(tables, 7, 3);
    p.top_y = level_y(tables, 0);
    const MatchSpan span = animated(wins);
    // With two wins the span is 5..6, so matches 1 to 4 are settled here and match 5 is the first
    // on the board.
    for (std::int16_t m = 1; m < span.first; ++m) settle(p, tables, m);
    p.round = span.first;
    p.last_round = span.last;
    // Needs round and last_round set first, and must follow the settling, which leaves the lanes
    // in phase 3.
    open_match(p);
    return p;
}

void step(BracketProgress& p, const BracketTables& tables, std::vector<std::uint8_t>& cues) {
    // Cleared before the done check, so a finished screen reports no stale moves or flashes.
    p.moves.clear();
    p.arrived.clear();
    if (p.done != 0) return;
    if (p.steps < std::numeric_limits<std::int16_t>::max()) ++p.steps;
    if (p.round > p.last_round) {
        // Settling a mark sets quiet to 0 later in the frame, so the first quiet frame is the next
        // one and done comes on the 40th. The frame that sets done still runs the rest of the
        // function.
        if (p.quiet < std::numeric_limits<std::uint16_t>::max()) ++p.quiet;
        if (p.quiet >= (p.last_round == 0 ? kDoneWithoutMarks : kDoneAfterMarks)) p.done = 1;
    }
    // 1. Blinking and arrival flashes.
    for (std::uint8_t l = 0; l < 8; ++l) {
        LaneState& lane = p.lanes[l];
        if (lane.step > kBlinkToggles) lane.blink = 0;
        // True at counts 4, 9, 14 and so on, one frame in five while the lane counts. The count
        // stops at 255, which is divisible by 5, so a long match ends without a flash stuck on.
        if (lane.count % 5 == kMarkCount) p.arrived.push_back(l);
    }
    // 2. The marks walk.
    const std::int32_t speed = p.round <= 4 ? 1 : 3;
    for (std::uint8_t s = 0; s < 8; ++s) {
        Mark& mark = p.marks[s];
        if (mark.active == 0) continue;
        const bool up = mark.y > mark.target;
        mark.y = static_cast<std::int16_t>(mark.y + (up ? -speed : speed));
        // The distance left after the move; it is negative once the mark has passed its target,
        // which also settles it.
        const std::int32_t left = up ? mark.y - mark.target : mark.target - mark.y;
        // Recorded before the settling below, so the mark's last position is still drawn and its
        // height follows the match it belongs to.
        p.moves.push_back({s, static_cast<std::uint8_t>(mark.lane), mark.y, mark.x, mark.colour,
                           static_cast<std::uint8_t>(p.round > 4 ? 1 : 0)});
        // Going up at speed 1 from y 60 to target 50, the mark moves to 59, has 9 left and settles
        // at once. The lane then takes its place from the tables, not from the mark's y.
        if (left <= (up ? kSettleUp : kSettleDown)) {
            mark.active = 0;
            // Must use the round before it is raised, because open_match then prepares the next
            // match's lanes.
            settle(p, tables, p.round);
            ++p.round;
            p.quiet = 0;
            open_match(p);
        }
    }
    // 3. The lanes of the match on the board.
    if (p.round > p.last_round) return;
    // When a mark settled above, this is already the next match, whose wait starts in the same
    // frame.
    const MatchLanes m = match_lanes(p, p.round);
    for (const std::uint8_t l : {m.a, m.b}) {
        LaneState& lane = p.lanes[l];
        if (lane.phase == 0) {
            // On a fresh screen the 40th step ends the wait, the 44th reaches count 4 and starts
            // the mark, and the 45th moves it for the first time.
            if (++lane.timer >= kLaneWait) {
                lane.phase = 1;
                lane.timer = 0;
            }
            continue;
        }
        if (lane.count < 0xff) ++lane.count;
        if (lane.timer < 0xff) ++lane.timer;
        // The comparison lets sixteen toggles through, at timer 10, 20 up to 160. The timer stops
        // at 255, which is no multiple of 10, so a lane held there does not toggle every frame.
        if (lane.timer % kBlinkPeriod == 0 && lane.step <= kBlinkToggles) {
            lane.blink ^= 1;
            ++lane.step;
        }
        if (lane.phase == 1 && lane.count == kMarkCount) {
            lane.phase = 2;
            // The loser enters phase 2 as well and goes on counting and blinking, but starts no
            // mark and no cue.
            if (l != m.winner) continue;
            cues.push_back(kCueMark);
            Mark& mark = p.marks[l];
            mark.active = 1;
            mark.lane = l;
            mark.y = lane.y;
            // The mark takes the column of the level it is heading for at once, so only its y
            // changes on the way.
            mark.x = level_x(tables, l, m.level);
            mark.target = level_y(tables, m.level);
            mark.colour = lane_colour(tables, l);
        }
    }
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

// Red is the low byte of the colour. Each channel is clamped to 0..1, so adding saturates at white
// and subtracting at black.
void blend_into(dialogue::Pixel& p, std::uint32_t colour, bool subtract) {
    const float sign = subtract ? -1.0f : 1.0f;
    const auto channel = [&](float& c, std::uint32_t v) {
        c = std::clamp(c + sign * static_cast<float>(v) / 255.0f, 0.0f, 1.0f);
    };
    channel(p.r, colour & 0xffu);
    channel(p.g, (colour >> 8) & 0xffu);
    channel(p.b, (colour >> 16) & 0xffu);
}

std::uint32_t grey(std::uint32_t g) { return g | g << 8 | g << 16; }

constexpr std::uint16_t kBoardPage = 13;
constexpr std::uint16_t kBoardClut = 30722;
constexpr std::uint16_t kNamePage = 29;
constexpr std::uint16_t kNameClut = 30723;
constexpr std::uint16_t kMarkPage = 15;
constexpr std::uint16_t kMarkClut = 0x7813;
constexpr std::uint8_t kUnknownCell = 160;
constexpr std::uint32_t kUnchanged = 0x808080;

// Each part keeps only its low byte, so values past 255 wrap and a width of 256 would become 0.
std::uint32_t source_word(std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t h) {
    return (u & 0xffu) | (v & 0xffu) << 8 | (w & 0xffu) << 16 | (h & 0xffu) << 24;
}

}  // namespace

Status draw_quad(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint16_t page, std::uint16_t clut,
                 std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t source,
                 std::uint32_t tint, std::uint8_t blend, bool flip) {
    if (w < 1 || h < 1) return {};
    const std::int64_t u = source & 0xffu;
    const std::int64_t v = (source >> 8) & 0xffu;
    const std::int64_t sw = (source >> 16) & 0xffu;
    const std::int64_t sh = (source >> 24) & 0xffu;
    for (std::int64_t i = 0; i < h; ++i) {
        const std::int64_t py = std::int64_t{y} + 120 + i;
        // Integer scaling repeats or skips source rows: 2 rows over a height of 240 give the first
        // for i 0..119 and the second from 120.
        const std::int64_t row = v + sh * i / h;
        for (std::int64_t j = 0; j < w; ++j) {
            const std::int64_t px = std::int64_t{x} + 160 + j;
            // Checked before sampling, so an off-screen pixel costs no lookup and cannot make the
            // call fail.
            if (!canvas.contains(px, py)) continue;
            // With u 32 and both widths 16, flipping reads column 47 first and 32 last. The lower
            // bound of 0 matters for a source width of 0 at u 0.
            const std::int64_t column = flip ? std::max<std::int64_t>(u + sw - sw * j / w - 1, 0) : u + sw * j / w;
            KQ_TRY(const std::uint16_t texel,
                   vram::sample_texel(vram, page, clut, static_cast<std::uint32_t>(column & 0xff),
                                      static_cast<std::uint32_t>(row & 0xff)));
            if (texel == 0) continue;
            const std::uint32_t c = dialogue::texel_colour(texel);
            std::uint32_t out = 0;
            for (unsigned k = 0; k < 3; ++k) {
                const std::uint32_t channel = (c >> (8 * k)) & 0xffu;
                const std::uint32_t t = (tint >> (8 * k)) & 0xffu;
                out |= std::min<std::uint32_t>(channel * t / 128u, 255u) << (8 * k);
            }
            dialogue::Pixel& p = canvas.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
            if (blend == kBlendOpaque || (texel & 0x8000u) == 0)
                p = dialogue::opaque(out);
            else
                blend_into(p, out, blend == kBlendSubtract);
        }
    }
    return {};
}

Status draw_board(dialogue::Canvas& canvas, const BracketTables& tables,
                  const std::vector<std::vector<std::uint8_t>>& names, const vram::Vram& vram,
                  const std::array<std::uint8_t, 8>& entrants, std::uint16_t fade) {
    // The fade works as a tint: 0 gives 128, which leaves colours unchanged, and 128 or more gives
    // black. Any fade but 0 also switches to adding, which affects only texels with their top bit
    // set.
    const std::uint32_t g = fade >= 128 ? 0u : 128u - fade;
    const std::uint8_t blend = fade != 0 ? kBlendAdd : kBlendOpaque;
    dialogue::fill_rect(canvas,
                        {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)},
                        kBoardFill, false);
    KQ_CHECK(draw_quad(canvas, vram, kBoardPage, kBoardClut, -128, -96, 255, 135, source_word(0, 120, 255, 135),
                       grey(g), blend, false));
    const std::int32_t top = static_cast<std::int16_t>(tables.lane_words[0]) + 18;
    for (std::size_t p = 0; p < 8; ++p) {
        const std::uint8_t e = entrants[p];
        std::vector<std::uint8_t> cells;
        // These two entrants get ten identical cells in place of a name. Other numbers beyond the
        // name list get no cells at all.
        if (e == 60 || e == 78) {
            cells.assign(10, kUnknownCell);
        } else if (e < names.size()) {
            const auto& name = names[e];
            const std::size_t n = static_cast<std::size_t>(std::find(name.begin(), name.end(), 0) - name.begin());
            // Names are two-byte codes, high byte first, ending at the first zero byte; an odd
            // last byte is dropped.
            for (std::size_t i = 0; i + 1 < n; i += 2) {
                const std::uint32_t code = std::uint32_t{name[i]} << 8 | name[i + 1];
                // Two code ranges share the same cells: 0x8260 gives 96 + 127 + 33 = 256 and
                // 0x8281 gives 129 + 127 = 256, both cell 0.
                cells.push_back(
                    static_cast<std::uint8_t>(((code & 0xffu) + 127u + (code < 0x8281u ? 33u : 0u)) % 256u));
            }
        }
        const std::int32_t first = static_cast<std::int16_t>(tables.lanes[p][0]);
        const bool two_columns = cells.size() >= 11;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint32_t cell = cells[i];
            const auto row = static_cast<std::int32_t>(i < 10 || !two_columns ? i : i - 10);
            // Up to ten cells stand in one centred column. From eleven on, the first ten go in the
            // right column and the rest in the left, so long names read from right to left.
            const std::int32_t x = two_columns ? (i < 10 ? first + 8 : first) : first + 4;
            KQ_CHECK(draw_quad(canvas, vram, kNamePage, kNameClut, x, top + 8 * row, 8, 8,
                               source_word(8 * (cell % 8), 8 * (cell / 8), 8, cell >= 248 ? 7 : 8), grey(g), blend,
                               false));
        }
    }
    return {};
}

Result<std::vector<std::uint8_t>> render(const BracketProgress& progress, const BracketTables& tables,
                                         const vram::Vram& vram, const std::vector<std::vector<std::uint8_t>>& names) {
    dialogue::Canvas canvas(320, 240);
    KQ_CHECK(draw_board(canvas, tables, names, vram, progress.entrants, progress.fade));
    const std::uint32_t g = progress.fade >= 128 ? 0u : 128u - progress.fade;
    const std::uint8_t blend = progress.fade != 0 ? kBlendAdd : kBlendOpaque;
    for (std::size_t l = 0; l < 8; ++l) {
        const LaneState& lane = progress.lanes[l];
        const std::uint32_t e = progress.entrants[l];
        const std::uint32_t palette = e < tables.block_112_a.size() ? tables.block_112_a[e] * 64u + 30720u : 30720u;
        // The palette value is a multiple of 64 and e / 64 + 18 is at most 21, so the two share no
        // bits and the OR acts as a sum.
        const auto clut = static_cast<std::uint16_t>(palette | (e / 64 + 18));
        const auto page = static_cast<std::uint16_t>(e / 64 + 14);
        // Portraits take 32 x 32 blocks, eight to a row and 64 to a page, counted from entrant 1.
        // Entrant 10 gives u 288, cut to 32, and v 36, masked to 32. Entrant 0 wraps round to the
        // block at 224, 224. The kind picks a 16 x 16 frame from there: bit 0 moves it right, the
        // higher bits down.
        const std::uint32_t u = (32u * (e - 1u) + 16u * (lane.kind & 1u)) & 0xffu;
        const std::uint32_t v = (((4u * (e - 1u)) & 0xe0u) + 8u * (lane.kind & 0x1eu)) & 0xffu;
        // At 240 a full 16 would put the edge at 256, one more than a byte holds, so the frame is
        // drawn one pixel smaller.
        const std::uint32_t w = u == 240 ? 15 : 16;
        const std::uint32_t h = v == 240 ? 15 : 16;
        KQ_CHECK(draw_quad(canvas, vram, page, clut, lane.x, lane.y, static_cast<std::int32_t>(w),
                           static_cast<std::int32_t>(h), source_word(u, v, w, h), grey(g), blend, lane.blink == 1));
    }
    for (const MarkMove& move : progress.moves) {
        const std::size_t p = move.lane & 7u;
        const std::uint32_t e = progress.entrants[p];
        const std::uint32_t cell = e < tables.block_112_b.size() ? tables.block_112_b[e] : 0;
        // Cells count from 1, so cell 1 uses the first entry of the block. Cell 0 and cells above
        // 16 keep the base palette.
        const std::uint16_t clut = cell >= 1 && cell - 1 < tables.block_16.size()
                                       ? static_cast<std::uint16_t>(kMarkClut + 64 * tables.block_16[cell - 1])
                                       : kMarkClut;
        const bool flip = progress.lanes[p].blink == 1;
        // From match 5 on the same cell is drawn twice, the second 8 pixels lower. Marks and
        // flashes keep their full colour whatever the fade.
        for (std::int32_t k = 0; k < (move.flag == 1 ? 2 : 1); ++k) {
            KQ_CHECK(draw_quad(canvas, vram, kMarkPage, clut, move.x, move.y + 8 * k, 8, 8,
                               source_word(8 * cell - 8, 192, 8, 8), kUnchanged, kBlendOpaque, flip));
        }
    }
    for (const std::uint8_t l : progress.arrived) {
        const LaneState& lane = progress.lanes[l & 7u];
        KQ_CHECK(draw_quad(canvas, vram, kMarkPage, kMarkClut, lane.x, lane.y, 16, 16, source_word(0, 200, 16, 16),
                           kUnchanged, kBlendOpaque, false));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

Result<std::vector<std::uint8_t>> render_title(const TitleScreen& screen, const BracketTables& tables,
                                               const vram::Vram& vram,
                                               const std::vector<std::vector<std::uint8_t>>& names,
                                               const std::array<std::uint8_t, 8>& entrants, bool odd) {
    dialogue::Canvas canvas(320, 240);
    KQ_CHECK(draw_board(canvas, tables, names, vram, entrants, screen.fade));
    // Stretches a 2 x 2 source over the whole screen and subtracts it, so a larger screen.a
    // darkens the board more. It has to come before the title, which would otherwise be darkened
    // too.
    KQ_CHECK(draw_quad(canvas, vram, 30, 32144, -160, -120, 320, 240, source_word(250, 253, 2, 2), grey(screen.a),
                       kBlendSubtract, false));
    const std::int32_t h = odd ? 125 : 128;
    // The same height serves as target and source, so an odd frame cuts the last three rows
    // instead of squeezing the title. It is drawn opaque only when the fade is exactly 128.
    KQ_CHECK(draw_quad(canvas, vram, 134, 31104, -128, -64, 255, h,
                       source_word(0, 0, 255, static_cast<std::uint32_t>(h)), grey(screen.b),
                       screen.fade == 128 ? kBlendOpaque : kBlendAdd, false));
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::bracket
