// The title chain's pure rules: sprites cut from the title's VRAM, the
// backdrops, the new-game talk's steps, the movie frame of a tick and the
// Battle Mode fighter lists.
#include "formats/menus/title_chain.hpp"

#include <deque>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>

#include "formats/psx/tim.hpp"
#include "support/error_text.hpp"
#include "support/test_disc.hpp"
#include "support/tim_builder.hpp"

namespace kq::title_view {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel at(const Bytes& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kScreenWidth + x) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

// An 8-bit page at x 768 whose texel (u, v) is index `u % 4`, and the
// palette at (0, 480): 0 the colour 0 (transparent), 1 red 31, 2 white, 3 a
// middle grey of 16 in every channel.
vram::Vram striped_vram() {
    vram::Vram v = vram::new_vram();
    std::vector<std::uint16_t> row(128);
    for (std::size_t w = 0; w < row.size(); ++w)
        row[w] = static_cast<std::uint16_t>((2 * w % 4) | ((2 * w + 1) % 4) << 8);
    for (std::uint16_t y = 0; y < 256; ++y) EXPECT_TRUE(vram::upload_rect(v, 768, y, 128, 1, std::span(row)));
    const std::vector<std::uint16_t> clut = {0x0000, 0x001f, 0x7fff, 16 | 16 << 5 | 16 << 10};
    EXPECT_TRUE(vram::upload_rect(v, 0, 480, 4, 1, std::span(clut)));
    return v;
}

Bytes grey_screen() { return Bytes(kScreenBytes, 7); }

TEST(BlitVramSprite, ClipsOffTheScreenAndSaturates) {
    const vram::Vram v = striped_vram();
    // 20 x 4 from screen (310, -2): the right half and the two rows above
    // the screen are skipped, not wrapped; u runs two texels a column.
    VramSprite s{150, -122, 20, 4, 0, 0, 40, 4, 0, 480, 768, 255, 64, 200};
    Bytes image = grey_screen();
    ASSERT_EQ(test::error_of(blit_vram_sprite(s, v, image)), "ok");
    // Columns 310.. take texels 0, 2, 4, ...: index 0 (transparent) and 2 (white).
    EXPECT_EQ(at(image, 310, 0), (Pixel{7, 7, 7, 7})) << "texel 0 leaves the pixel";
    // White at red 255 saturates, green 64 halves, blue 200 saturates.
    EXPECT_EQ(at(image, 311, 0), (Pixel{255, 127, 255, 255}));
    EXPECT_EQ(at(image, 311, 1), (Pixel{255, 127, 255, 255}));
    EXPECT_EQ(at(image, 311, 2), (Pixel{7, 7, 7, 7})) << "only two of the sprite's rows are on the screen";
    EXPECT_EQ(at(image, 0, 0), (Pixel{7, 7, 7, 7})) << "columns past the right edge do not wrap";
    EXPECT_EQ(at(image, 0, 239), (Pixel{7, 7, 7, 7})) << "rows above the top do not wrap";

    // One texel a column: index 1 (red 31) and 3 (grey 16, widened to 132).
    VramSprite grey{-160, -120, 4, 1, 0, 0, 4, 1, 0, 480, 768, 128, 200, 64};
    image = grey_screen();
    ASSERT_EQ(test::error_of(blit_vram_sprite(grey, v, image)), "ok");
    EXPECT_EQ(at(image, 1, 0), (Pixel{255, 0, 0, 255})) << "31 widens to 255 and stays at 128";
    EXPECT_EQ(at(image, 3, 0), (Pixel{132, 132 * 200 >> 7, 132 * 64 >> 7, 255}));

    // Of another size the image is refused.
    Bytes small(16, 0);
    EXPECT_EQ(test::error_of(blit_vram_sprite(grey, v, small)), "a title image must be 320 x 240 RGBA, not 16 bytes");
}

// The backdrop and the landing of the test disc's title picture.
TEST(Backdrops, TheTwoSpritesAndTheCaption) {
    vram::Vram v = vram::new_vram();
    const auto tim_bytes = test::build_tim(test::tim_from_picture(test::test_disc_title_picture(), 8, 768, 0, 0, 480));
    ASSERT_TRUE(tim::upload_all(v, tim_bytes));
    const test::RgbaPicture title = test::test_disc_title_picture();
    const auto want = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * title.width + x) * 4;
        return Pixel{title.rgba[i], title.rgba[i + 1], title.rgba[i + 2], 255};
    };
    const auto backdrop = compose_backdrop(v);
    ASSERT_TRUE(backdrop) << backdrop.error().message;
    // The left sprite spans 255 texels over 256 columns: column x shows
    // texel x - 1 from column 1 on; the right one texel for texel.
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {1, 0}, {80, 30}, {81, 30}, {255, 239}, {256, 100}, {319, 239}}) {
        const std::uint32_t texel = x == 0 ? 0 : x < 256 ? x - 1 : x;
        EXPECT_EQ(at(*backdrop, x, y), want(texel, y)) << x << ", " << y;
    }
    const auto without = landing_backdrop(v, false);
    ASSERT_TRUE(without);
    EXPECT_EQ(*without, *backdrop);
    const auto with = landing_backdrop(v, true);
    ASSERT_TRUE(with);
    // The caption at (102, 170): its texel (u, 240 + i) at (102 + u, 170 + i),
    // green only; its transparent texels leave the backdrop.
    ASSERT_TRUE(test::test_disc_caption_texel(8, 244));
    EXPECT_EQ(at(*with, 110, 174), (Pixel{0, 255, 0, 255}));
    ASSERT_FALSE(test::test_disc_caption_texel(7, 244));
    EXPECT_EQ(at(*with, 109, 174), at(*backdrop, 109, 174));
    EXPECT_EQ(at(*with, 101, 174), at(*backdrop, 101, 174)) << "left of the caption";
}

// ---- The talk ----

// Runs the talk to its end: each wait is answered from `answers` (0 for a
// line), each naming gives the next of `names`; the commands as text.
std::vector<std::string> talk(std::deque<std::uint8_t> answers, std::deque<Bytes> names, NewGameTalk& t) {
    std::vector<std::string> out;
    std::optional<std::uint8_t> waiting_on;  // the kind of the last show
    for (int guard = 0; guard < 200 && !t.over; ++guard) {
        if (t.step == kTalkWaiting) {
            std::uint8_t answer = 0;
            if (waiting_on == kTalkQuestion) {
                answer = answers.front();
                answers.pop_front();
                out.push_back(fmt::format("answer {}", answer));
            } else if (waiting_on == kTalkNaming) {
                t.entered = names.front();
                names.pop_front();
            }
            resume_new_game_talk(t, answer);
            continue;
        }
        const TalkStep s = step_new_game_talk(t);
        for (const TalkCommand& c : s.commands) {
            out.push_back(fmt::format("{} {:#x}", c.kind, c.argument));
            waiting_on = c.kind;
        }
    }
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(names.empty());
    return out;
}

TEST(NewGameTalk, BothBranchesOfBothQuestions) {
    const Bytes tamer = {0x82, 0x60};
    const Bytes partner = {0x82, 0x61};
    // After the opening (0x10, 0x11) the first question: yes asks 0x13, 0x14
    // and the partner question 0x15; no asks 0x16, 0x17 and 0x18. Either
    // answer of that one sets pstat 0xFE and goes to 0x19.
    const std::vector<std::string> naming_part = {"1 0x19", "1 0x1a",   "3 0x0",    "4 0x0",  "0 0x0",  "1 0x1b",
                                                  "2 0x1c", "answer 0", "1 0x1d",   "3 0x0",  "4 0x1",  "0 0x0",
                                                  "1 0x1e", "2 0x1c",   "answer 0", "1 0x1f", "1 0x20", "3 0x0"};
    const struct {
        std::uint8_t first, second;
        std::vector<std::string> asked;
    } cases[] = {
        {0, 0, {"1 0x13", "1 0x14", "2 0x15", "answer 0", "5 0x0"}},
        {0, 1, {"1 0x13", "1 0x14", "2 0x15", "answer 1", "5 0x1"}},
        {1, 0, {"1 0x16", "1 0x17", "2 0x18", "answer 0", "5 0x0"}},
        {1, 1, {"1 0x16", "1 0x17", "2 0x18", "answer 1", "5 0x1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} then {}", c.first, c.second));
        NewGameTalk t;
        std::vector<std::string> want = {"0 0x0", "1 0x10", "1 0x11", "2 0x12", fmt::format("answer {}", c.first)};
        want.insert(want.end(), c.asked.begin(), c.asked.end());
        want.insert(want.end(), naming_part.begin(), naming_part.end());
        EXPECT_EQ(talk({c.first, c.second, 0, 0}, {tamer, partner}, t), want);
        EXPECT_TRUE(t.over);
        EXPECT_EQ(t.choice_made, 1);
        EXPECT_EQ(t.choice, c.second);
        EXPECT_EQ(t.tamer_name, tamer);
        EXPECT_EQ(t.partner_name, partner);
    }
}

TEST(NewGameTalk, ANoToANameNamesTheSamePersonAgain) {
    const Bytes first = {0x82, 0x60};
    const Bytes second = {0x82, 0x61};
    const Bytes third = {0x82, 0x62};
    NewGameTalk t;
    const std::vector<std::string> shown = talk({0, 0, 1, 0, 1, 0}, {first, second, third, third}, t);
    const std::vector<std::string> tail(shown.begin() + 13, shown.end());
    EXPECT_EQ(tail, (std::vector<std::string>{// The tamer named, then "no": the tamer again, then "yes".
                                              "4 0x0", "0 0x0", "1 0x1b", "2 0x1c", "answer 1", "3 0x0", "4 0x0",
                                              "0 0x0", "1 0x1b", "2 0x1c", "answer 0", "1 0x1d", "3 0x0",
                                              // The partner named, "no", the partner again, "yes".
                                              "4 0x1", "0 0x0", "1 0x1e", "2 0x1c", "answer 1", "3 0x0", "4 0x1",
                                              "0 0x0", "1 0x1e", "2 0x1c", "answer 0", "1 0x1f", "1 0x20", "3 0x0"}));
    EXPECT_EQ(t.tamer_name, second) << "the second tamer name was kept";
    EXPECT_EQ(t.partner_name, third);
}

TEST(NewGameTalk, TheFirstStepSetsTheUnsetNameAndWaits) {
    NewGameTalk t;
    t.tamer_name = {0x82, 0x60};
    const TalkStep s = step_new_game_talk(t);
    EXPECT_EQ(t.tamer_name, (Bytes{0x81, 0x48, 0x81, 0x48, 0x81, 0x48}));
    EXPECT_EQ(t.step, kTalkWaiting);
    EXPECT_EQ(t.after, 2);
    EXPECT_FALSE(s.over);
    // A waiting talk does nothing until it is resumed.
    EXPECT_EQ(step_new_game_talk(t), TalkStep{});
    resume_new_game_talk(t, 0);
    EXPECT_EQ(t.step, 2);
}

// ---- Movies ----

TEST(MovieFrames, TheLastFrameStartedBeforeThreeTimesTheTicks) {
    const std::vector<std::uint32_t> starts = {2, 5, 6, 9, 30};
    const struct {
        std::uint32_t ticks;
        std::optional<std::size_t> frame;
    } cases[] = {{0, std::nullopt}, {1, 0}, {2, 1}, {3, 2} /* 9 is not below 9 */, {4, 3}, {10, 3}, {11, 4}, {1000, 4}};
    for (const auto& c : cases) EXPECT_EQ(frame_at(starts, c.ticks), c.frame) << c.ticks;
    EXPECT_EQ(frame_at({}, 5), std::nullopt);
}

TEST(MovieFrames, PathsAndLimits) {
    EXPECT_EQ(movie_path(0), "/MOVIE/OP1.STR");
    EXPECT_EQ(movie_path(3), "/MOVIE/EDR.STR");
    EXPECT_EQ(movie_path(4), std::nullopt);
    EXPECT_EQ(movie_frame_limit(1), 3260u);
    EXPECT_EQ(movie_frame_limit(4), 0u);
}

// ---- Battle Mode ----

game_state::BattleRecord fighter(std::uint8_t kind, std::uint8_t name) {
    game_state::BattleRecord r;
    r.zendrak = kind;
    r.name = {0x82, name};
    r.moves = {46, 255, 60};
    return r;
}

struct TwoTechniques final : partner::Techniques {
    std::optional<partner::TechniqueRecord> record(std::uint8_t kind) const override {
        if (kind != 5) return std::nullopt;
        partner::TechniqueRecord r;
        r.bytes[0] = 2;  // code 46
        return r;
    }
    std::uint16_t cost(std::uint8_t) const override { return 0; }
};

TEST(BattleModeFighters, PairsListsAndMoveNames) {
    const Roster first = {fighter(5, 1), fighter(0, 2), fighter(60, 3)};
    const Roster second = {fighter(7, 4)};
    FighterRows rows;
    rows.rows[0] = {2, 0, 9, 0, 0};
    rows.rows[1] = {0, 3, 0, 0, 0};
    rows.used = 3;
    const auto pairs = fighter_pairs(rows, first, 0);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (std::vector<FighterPair>{{2, 60}, {0, 5}, {9, 0}}));
    const auto lists = fighter_lists(rows, {first, second});
    ASSERT_TRUE(lists);
    EXPECT_EQ((*lists)[0], (Roster{first[2], first[0]})) << "entry 9 lies past the roster";
    EXPECT_EQ((*lists)[1], (Roster{second[0], second[0]}));
    rows.used = 6;
    EXPECT_EQ(test::error_of(fighter_pairs(rows, first, 0)), "a roster row of 6 entries is longer than 5");
    EXPECT_EQ(test::error_of(fighter_lists(rows, {first, second})), "a roster row of 6 entries is longer than 5");

    std::vector<Bytes> names(113);
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = {static_cast<std::uint8_t>(i)};
    // Kind 5 has a row: code 46 is its column 0, technique 2; code 60 on a
    // kind other than 60 finds column 14 of the row, technique 0.
    EXPECT_EQ(fighter_move_names(first[0], TwoTechniques{}, names),
              (std::array<std::optional<Bytes>, 3>{Bytes{2}, std::nullopt, Bytes{0}}));
    // Kind 60 has no row, but its code 60 is move name 112.
    EXPECT_EQ(fighter_move_names(first[2], TwoTechniques{}, names),
              (std::array<std::optional<Bytes>, 3>{std::nullopt, std::nullopt, Bytes{112}}));
    // A name past the list is empty.
    EXPECT_EQ(fighter_move_names(first[0], TwoTechniques{}, std::vector<Bytes>{}),
              (std::array<std::optional<Bytes>, 3>{Bytes{}, std::nullopt, Bytes{}}));
}

}  // namespace
}  // namespace kq::title_view
