/*
 * Composes the title backdrops from VRAM, steps the new-game talk, and answers lookups for movies
 * and fighter rows. A backdrop starts opaque black and gains its sprites through blit_vram_sprite,
 * whose first error ends the composition. The talk keeps its state in NewGameTalk:
 * step_new_game_talk returns commands to show, and once it waits, nothing moves on until
 * resume_new_game_talk is called. The movie and fighter functions keep no state between calls.
 */
#include "formats/menus/title_chain.hpp"

#include <algorithm>

namespace kq::title_view {

namespace {

// Repeats the top bits in the low ones so the full range is reached: 31 gives 248 | 7 = 255, and
// 16 gives 128 | 4 = 132.
std::uint8_t widen(std::uint32_t five) { return static_cast<std::uint8_t>((five << 3) | (five >> 2)); }

std::uint8_t brighten(std::uint32_t five, std::uint32_t brightness) {
    const std::uint32_t product = std::uint32_t{widen(five & 31u)} * brightness;
    // 32640 is 255 x 128, the first product whose shift gives 255; capping from there keeps larger
    // ones from wrapping in the byte cast.
    return product > 32639 ? 255 : static_cast<std::uint8_t>(product >> 7);
}

Bytes black_screen() {
    Bytes image(kScreenBytes, 0);
    for (std::size_t at = 3; at < image.size(); at += 4) image[at] = 255;
    return image;
}

}  // namespace

Status blit_vram_sprite(const VramSprite& s, const vram::Vram& vram, std::span<std::uint8_t> image) {
    if (image.size() != kScreenBytes)
        return invalid_data("a title image must be 320 x 240 RGBA, not {} bytes", image.size());
    // An empty sprite succeeds without drawing, which also keeps the divisions by height and width
    // from dividing by zero.
    if (s.width <= 0 || s.height <= 0) return {};
    // Builds the PlayStation texture page word: the column in steps of 64 VRAM pixels, with 0x80
    // selecting 8-bit texels. Page 896 becomes 14 | 0x80 = 0x8e.
    const vram::TexturePage page(static_cast<std::uint16_t>((s.page_x >> 6) | 0x80));
    const vram::ClutWord clut(static_cast<std::uint16_t>((s.clut_y << 6) | (s.clut_x >> 4)));
    for (std::int32_t i = 0; i < s.height; ++i) {
        const std::int64_t ty = std::int64_t{s.y} + i + 120;
        if (ty < 0 || ty >= kScreenHeight) continue;
        const auto v =
            static_cast<std::uint32_t>(s.v_start + static_cast<std::int32_t>(std::int64_t{s.v_span} * i / s.height));
        for (std::int32_t j = 0; j < s.width; ++j) {
            const std::int64_t tx = std::int64_t{s.x} + j + 160;
            if (tx < 0 || tx >= kScreenWidth) continue;
            // Truncating division maps the span onto the width: with span 255 over 256 pixels, j =
            // 1 still reads offset 0 and j = 255 reads 254.
            const auto u =
                static_cast<std::uint32_t>(s.u_start + static_cast<std::int32_t>(std::int64_t{s.u_span} * j / s.width));
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, page, clut, u, v));
            // The test is on the whole 16-bit word, so a black texel with its top bit set (0x8000)
            // is still drawn.
            if (texel == 0) continue;
            std::uint8_t* p =
                image.data() + (static_cast<std::size_t>(ty) * kScreenWidth + static_cast<std::size_t>(tx)) * 4;
            p[0] = brighten(texel, s.red);
            p[1] = brighten(texel >> 5, s.green);
            p[2] = brighten(texel >> 10, s.blue);
            p[3] = 255;
        }
    }
    return {};
}

Result<Bytes> compose_backdrop(const vram::Vram& vram) {
    Bytes image = black_screen();
    for (const VramSprite& sprite : kBackdropSprites) KQ_CHECK(blit_vram_sprite(sprite, vram, image));
    return image;
}

Result<Bytes> landing_backdrop(const vram::Vram& vram, bool caption) {
    KQ_TRY(Bytes image, compose_backdrop(vram));
    if (caption) KQ_CHECK(blit_vram_sprite(kCaptionSprite, vram, image));
    return image;
}

// ---------------------------------------------------------------------------
// The new-game talk

namespace {

Bytes unset_name() {
    Bytes name;
    for (int i = 0; i < 3; ++i) {
        name.push_back(static_cast<std::uint8_t>(kUnsetNameCode >> 8));
        name.push_back(static_cast<std::uint8_t>(kUnsetNameCode & 0xff));
    }
    return name;
}

// Shows a line (or a question) and waits for the window, then `next`.
TalkStep show(NewGameTalk& t, std::uint8_t kind, std::uint8_t line, std::uint8_t next,
              std::vector<TalkCommand> before = {}) {
    before.push_back({kind, line});
    t.after = next;
    t.step = kTalkWaiting;
    return TalkStep{std::move(before), false};
}

TalkStep go_to(NewGameTalk& t, std::uint8_t next, std::vector<TalkCommand> commands = {}) {
    t.step = next;
    return TalkStep{std::move(commands), false};
}

}  // namespace

// A question names its yes step, and the no step is the number after it. Step 1 has no case
// because that value marks the waiting state. Steps 19 to 22 serve both names, told apart by
// naming_partner, and run again after a no.
TalkStep step_new_game_talk(NewGameTalk& t) {
    if (t.over || t.step == kTalkWaiting) return {};
    switch (t.step) {
        case 0: t.tamer_name = unset_name(); return show(t, kTalkLine, 0x10, 2, {{kTalkOpenWindow, 0}});
        case 2: return show(t, kTalkLine, 0x11, 3);
        case 3: return show(t, kTalkQuestion, 0x12, 4);
        case 4: return show(t, kTalkLine, 0x13, 6);
        case 5: return show(t, kTalkLine, 0x16, 10);
        case 6: return show(t, kTalkLine, 0x14, 7);
        case 7: return show(t, kTalkQuestion, 0x15, 8);
        case 8:
        case 9: {
            // Steps 8 and 9 are the yes and no of the questions at 7 and 11, so the step number
            // itself carries the answer.
            const auto answer = static_cast<std::uint8_t>(t.step - 8);
            t.choice_made = 1;
            t.choice = answer;
            return go_to(t, 17, {{kTalkSetPstat, answer}});
        }
        case 10: return show(t, kTalkLine, 0x17, 11);
        case 11: return show(t, kTalkQuestion, 0x18, 8);
        case 17: return show(t, kTalkLine, 0x19, 18);
        case 18: return show(t, kTalkLine, 0x1a, 19);
        case 19: return go_to(t, 20, {{kTalkCloseWindow, 0}});
        case 20: {
            const auto who = static_cast<std::uint8_t>(t.naming_partner ? 1 : 0);
            return show(t, kTalkNaming, who, 21);
        }
        // `entered` must be filled before the wait set by step 20 ends, since the next call copies
        // it here.
        case 21: (t.naming_partner ? t.partner_name : t.tamer_name) = t.entered; return go_to(t, 22);
        case 22:
            return t.naming_partner ? show(t, kTalkLine, 0x1e, 27, {{kTalkOpenWindow, 0}})
                                    : show(t, kTalkLine, 0x1b, 23, {{kTalkOpenWindow, 0}});
        // Yes leads through 24 to 26, which switches to the partner; no leads through 25 back to
        // 19 to enter the same name again.
        case 23: return show(t, kTalkQuestion, 0x1c, 24);
        case 24: return show(t, kTalkLine, 0x1d, 26);
        case 25:
        case 29: return go_to(t, 19);
        // The flag stays set from here on, so a no at step 27 returns to the partner's name, not
        // the tamer's.
        case 26: t.naming_partner = true; return go_to(t, 19);
        case 27: return show(t, kTalkQuestion, 0x1c, 28);
        case 28: return show(t, kTalkLine, 0x1f, 30);
        case 30: return show(t, kTalkLine, 0x20, 31);
        case 31: t.over = true; return TalkStep{{{kTalkCloseWindow, 0}}, true};
        default:
            // No step of the table: the talk cannot go on, so it ends.
            t.over = true;
            return TalkStep{{}, true};
    }
}

void resume_new_game_talk(NewGameTalk& t, std::uint8_t answer) {
    if (t.step != kTalkWaiting) return;
    // Answers above 1 count as no. After a line or the naming screen the answer must be 0: a 1
    // would resume naming at 22 and skip the copy at 21.
    t.step = static_cast<std::uint8_t>(t.after + std::min<std::uint8_t>(answer, 1));
}

// ---------------------------------------------------------------------------
// Movies

namespace {

constexpr std::array<std::string_view, kMovieCount> kMoviePaths = {"/MOVIE/OP1.STR", "/MOVIE/OP2.STR", "/MOVIE/ED2.STR",
                                                                   "/MOVIE/EDR.STR"};
constexpr std::array<std::uint32_t, kMovieCount> kMovieLimits = {3610, 3260, 2654, 3447};

}  // namespace

std::optional<std::string_view> movie_path(std::size_t index) {
    if (index >= kMovieCount) return std::nullopt;
    return kMoviePaths[index];
}

std::uint32_t movie_frame_limit(std::size_t index) { return index < kMovieCount ? kMovieLimits[index] : 0; }

std::optional<std::size_t> frame_at(std::span<const std::uint32_t> start_times, std::uint32_t ticks) {
    const std::uint64_t now = std::uint64_t{ticks} * 3;
    // The first start time at or past `now`, by halving the range.
    std::size_t lo = 0;
    std::size_t hi = start_times.size();
    // Entries before lo are below `now` and those from hi on are not, so lo ends as the number of
    // frames already started.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (start_times[mid] < now)
            lo = mid + 1;
        else
            hi = mid;
    }
    // With starts 0, 10, 20 and 4 ticks, `now` is 12, lo ends at 2 and frame 1 shows. A start
    // equal to `now` does not count yet, so tick 0 gives none.
    if (lo == 0) return std::nullopt;
    return lo - 1;
}

// ---------------------------------------------------------------------------
// Battle Mode

Result<std::vector<FighterPair>> fighter_pairs(const FighterRows& rows,
                                               std::span<const game_state::BattleRecord> roster, std::size_t player) {
    if (rows.used > kRosterRow) return invalid_data("a roster row of {} entries is longer than 5", rows.used);
    std::vector<FighterPair> pairs;
    for (std::size_t i = 0; i < rows.used; ++i) {
        const std::uint8_t c = rows.rows[player & 1][i];
        // An entry past the roster keeps its place with kind 0, so the pairs line up with the row.
        pairs.push_back({c, c < roster.size() ? roster[c].zendrak : std::uint8_t{0}});
    }
    return pairs;
}

Result<std::array<Roster, 2>> fighter_lists(const FighterRows& rows, const std::array<Roster, 2>& rosters) {
    if (rows.used > kRosterRow) return invalid_data("a roster row of {} entries is longer than 5", rows.used);
    std::array<Roster, 2> lists;
    for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t i = 0; i < rows.used; ++i) {
            const std::uint8_t c = rows.rows[p][i];
            // Here an entry past the roster is dropped and later fighters move up: row 0, 9, 1
            // against four entries gives two fighters.
            if (c < rosters[p].size()) lists[p].push_back(rosters[p][c]);
        }
    }
    return lists;
}

std::array<std::optional<Bytes>, 3> fighter_move_names(const game_state::BattleRecord& entry,
                                                       const partner::Techniques& techniques,
                                                       std::span<const Bytes> move_names) {
    constexpr std::uint8_t kNoMove = 255;
    constexpr std::uint8_t kFirstCode = 46;
    constexpr std::uint8_t kLastCode = 61;
    const auto name = [&](std::size_t index) { return index < move_names.size() ? move_names[index] : Bytes{}; };
    std::array<std::optional<Bytes>, 3> out;
    const std::optional<partner::TechniqueRecord> row = techniques.record(entry.zendrak);
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::uint8_t code = entry.moves[k];
        if (code == kNoMove) continue;
        // Must precede the range test, as 60 also lies within 46 to 61 and would go through the
        // technique row.
        if (code == 60 && entry.zendrak == 60) {
            out[k] = name(112);
        } else if (code >= kFirstCode && code <= kLastCode && row) {
            out[k] = name(row->id(code - kFirstCode));
        }
    }
    return out;
}

}  // namespace kq::title_view
