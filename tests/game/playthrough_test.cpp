// The whole field game as a player plays it on the synthetic test disc, with
// the shipped program (offscreen video, dummy audio, a temporary folder):
// from the landing through the new game's talk and namings onto the first
// map, the Zendrak page (the partner's learned move set), a talk with one NPC
// and a won fight with another, the game menu's item box feeding the
// partner, its sleep and the save screen taking the first slot; then a second
// run continues that save from the main menu. The save is read as JSON and
// checked against the first run's trace lines, and the continued run against
// the save. Screenshots of the same walk cut at fixed points are reduced to
// the 320 x 240 picture and compared with small goldens beside this file
// (regression guards recorded from the program: KQ_UPDATE_GOLDEN=1 rewrites
// them; a failure writes the actual picture into the build folder).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>

#include "formats/text/text.hpp"
#include "game/main/run_program.hpp"
#include "game/main/title_walk.hpp"
#include "support/golden_image.hpp"
#include "support/lines_in_order.hpp"
#include "support/png_reader.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_first_map.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The walk after the game start, in field frames. Each piece ends where the
// next one starts.
// The first map fades in.
const std::string kOnTheFirstMap = ",none:60";
// Circle opens the game menu on its Item entry; Right and Cross open the
// Zendrak page; Right turns to the moves page, Cross takes its grid and
// Cross on its first cell sets the learned move 0 in the first slot; three
// Triangles leave the grid, the page and the menu.
const std::string kSetTheMove =
    ",circle:1,none:20,right:1,none:5,cross:1,none:40,right:1,none:40,cross:1,none:40,cross:1,none:20,"
    "triangle:1,none:40,triangle:1,none:30,triangle:1,none:30";
// Right past the block above the start, up, then left into NPC 2 with Cross:
// its line shows in the text box.
const std::string kToTheTalk = ",right:21,up:31,left:15,left+cross:1,none:30";
// Cross closes the box.
const std::string kCloseTheBox = ",cross:1,none:20";
// Up, then left into NPC 0 with Cross: its talk starts the fight.
const std::string kToTheFight = ",up:7,left:30,left+cross:1";
// In the fight, its intro over (after 601 frames).
const std::string kInTheFight = ",none:700";
// The fight won, its results counted and the field back.
const std::string kAfterTheFight = ",none:900";
// Circle opens the game menu.
const std::string kOpenTheMenu = ",circle:1,none:20";
// Cross takes the Item entry, Cross the first slot (the food), Cross its use:
// the tamer holds it out and the partner eats it.
const std::string kFeed = ",cross:1,none:30,cross:1,none:20,cross:1,none:150";
// Select sends the sleepy partner to sleep; after the night Down and Cross
// answer "save" and the slot list opens.
const std::string kToTheSlots = ",sleep:1,none:250,down:1,none:2,cross:1,none:10";
// Cross saves in the first slot.
const std::string kSave = ",cross:1,none:60";

const std::string kToTheFirstMap = test::kNewGame + kOnTheFirstMap;
const std::string kToTheBox = kToTheFirstMap + kSetTheMove + kToTheTalk;
const std::string kToTheFightShot = kToTheBox + kCloseTheBox + kToTheFight + kInTheFight;
const std::string kToTheMenuShot = kToTheFightShot + kAfterTheFight + kOpenTheMenu;
const std::string kToTheSlotsShot = kToTheMenuShot + kFeed + kToTheSlots;
const std::string kWholeWalk = kToTheSlotsShot + kSave;

// The continued run: Continue and the first slot, and the map faded in.
const std::string kContinued = test::kContinueFirstSlot + ",none:60";

constexpr std::uint32_t kPictureWidth = 320;
constexpr std::uint32_t kPictureHeight = 240;
constexpr std::uint32_t kScale = 3;  // the window shows the picture three times its size
constexpr int kTolerance = 4;

// The window's screenshot reduced to the picture: each picture pixel the mean
// of its 3 x 3 window pixels.
test::RgbaPicture reduced(const test::RgbaPicture& shot) {
    test::RgbaPicture out{kPictureWidth, kPictureHeight, test::Bytes(std::size_t{kPictureWidth} * kPictureHeight * 4)};
    if (shot.width != kPictureWidth * kScale || shot.height != kPictureHeight * kScale) return out;
    for (std::uint32_t y = 0; y < kPictureHeight; ++y) {
        for (std::uint32_t x = 0; x < kPictureWidth; ++x) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                std::uint32_t sum = 0;
                for (std::uint32_t d = 0; d < kScale * kScale; ++d) {
                    const std::size_t at =
                        ((std::size_t{y} * kScale + d / kScale) * shot.width + x * kScale + d % kScale) * 4 + c;
                    sum += shot.rgba[at];
                }
                out.rgba[(std::size_t{y} * kPictureWidth + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + kScale * kScale / 2) / (kScale * kScale));
            }
        }
    }
    return out;
}

fs::path golden(const std::string& name) { return test::source_dir(__FILE__) / "playthrough" / (name + ".png"); }

// The numbers of the first match of `pattern` in `out` after `from` (its
// groups as integers), or none.
std::vector<std::int64_t> numbers(const std::string& out, const std::string& pattern, std::size_t from = 0) {
    std::smatch m;
    const std::string rest = out.substr(std::min(from, out.size()));
    if (!std::regex_search(rest, m, std::regex(pattern))) return {};
    std::vector<std::int64_t> values;
    for (std::size_t i = 1; i < m.size(); ++i) values.push_back(std::stoll(m[i].str(), nullptr, 0));
    return values;
}

// The last match of `pattern` (its groups as integers).
std::vector<std::int64_t> last_numbers(const std::string& out, const std::string& pattern) {
    std::vector<std::int64_t> values;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it) {
        values.clear();
        for (std::size_t i = 1; i < it->size(); ++i) values.push_back(std::stoll((*it)[i].str(), nullptr, 0));
    }
    return values;
}

struct Playthrough : ::testing::Test {
    test::TempDir dir{"playthrough"};
    fs::path config;
    fs::path save;

    void SetUp() override {
        if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty()) {
            GTEST_SKIP() << "kq-game was built with the digest " << KQ_BUILT_IN_EXE_SHA1
                         << " and accepts no other executable";
        }
        dir.write("test-disc.bin", test::build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
        save = dir / "saves" / "slot1.json";
    }
    Ran run(const std::string& args) {
        return run_program(KQ_GAME_EXE, "--config " + quoted(config) + " --save-file " + quoted(save) + " " + args,
                           dir.path(), "offscreen");
    }
    // A run of `walk` with its screenshot `frames` frames after the walk's end,
    // compared with its golden.
    void expect_shot(const std::string& walk, std::uint32_t frames, const std::string& name, Ran* ran = nullptr) {
        const fs::path path = dir / (name + ".png");
        const std::string walk_part = walk.empty() ? std::string() : " --walk " + walk;
        const Ran done = run(fmt::format("--no-movies{} --smoke {} --screenshot {}", walk_part, frames, quoted(path)));
        ASSERT_EQ(done.code, 0) << done.out;
        if (ran) *ran = done;
        const auto png = test::read_png_rgba(path.string());
        ASSERT_TRUE(png) << png.error().message;
        ASSERT_EQ(png->width, kPictureWidth * kScale);
        ASSERT_EQ(png->height, kPictureHeight * kScale);
        EXPECT_TRUE(test::matches_golden_file(golden(name), reduced(*png), kTolerance));
    }
};

// The first run's lines in their order, from the landing to the save.
std::vector<std::string> playthrough_lines(const fs::path& save) {
    const std::string food = fmt::format("0x{:02x}", test::kTestDiscNewGameFood);
    return {
        "Landing: Start -> main menu\n",
        "Main menu: MAIN_STATE 0 -> new game scene\n",
        "New game: naming the tamer\n",
        "New game: named A\n",
        "New game: naming the partner\n",
        "New game: named A\n",
        "New game: tamer A, partner A, partner choice 0 -> movie 1, Pellaston\n",
        "script: NPC slot 0 = type 1\n",
        "script: NPC slot 2 = type 1\n",
        "Game start: A (map 204) with partner type 1\n",
        "Menu: Zendrak\n",
        "Zendrak: back to the menu\n",
        fmt::format("Talk: NPC script {} (script 0)\n", test::kTestDiscTalkerSection),
        fmt::format("text: A / {}", test::kTestDiscTalkerText),
        fmt::format("Talk: NPC script {} (script 0)\n", test::kTestDiscFighterSection),
        "Battle: setup on map 204: ",
        "Battle: intro over after ",
        ": fighter 1 faints\n",
        "Battle: results: gains ",
        "Battle: over (Won)",
        "Battle: fought (Won) -> ",
        "Menu: opened at ",
        "Menu: Item\n",
        "Items: use " + food + "\n",
        "Feed: item " + food + " held out\n",
        "Feed: ate " + food + " (",
        "Item " + food + ": HP ",
        "Sleep: chosen at ",
        "Sleep: ",
        "Saved " + save.string() + ": map 204, day ",
    };
}

TEST_F(Playthrough, ANewGameIsPlayedToASaveWhichTheMainMenuContinues) {
    const Ran ran = run("--no-movies --smoke 2 --walk " + kWholeWalk);
    ASSERT_EQ(ran.code, 0) << ran.out;
    ASSERT_TRUE(test::in_order(ran.out, playthrough_lines(save)));
    EXPECT_EQ(ran.out.find(" faints\n"), ran.out.rfind(" faints\n")) << "only the opponent faints:\n" << ran.out;
    EXPECT_EQ(ran.out.find("Saved "), ran.out.rfind("Saved ")) << "one save";

    // The save as JSON: the test's own reader, and Python's.
    const std::string text = test::read_text(save);
    const json saved = json::parse(text, nullptr, false);
    ASSERT_FALSE(saved.is_discarded()) << text;
    const Ran tool = run_shell("python3 -m json.tool " + quoted(save));
    ASSERT_EQ(tool.code, 0) << tool.out;
    EXPECT_EQ(json::parse(tool.out, nullptr, false), saved) << "python reads the same document";

    const json& game = saved.at("state").at("game");
    const json& partner = game.at("partner");
    // The money: the new game's, and the bits the fight's results counted.
    const auto bits = numbers(ran.out, R"(Battle: results: gains \[[^\]]*\], (\d+) bits)");
    ASSERT_EQ(bits.size(), 1u) << ran.out;
    EXPECT_EQ(game.at("money").get<std::int64_t>(), test::kTestDiscNewGameMoney + bits[0]);
    // The partner's kind, from the game start.
    EXPECT_EQ(partner.at("kind").get<std::int64_t>(), numbers(ran.out, R"(with partner type (\d+))").at(0));
    // Its stats after the meal, and HP, MP, tiredness and weight after the night.
    const auto meal = last_numbers(
        ran.out, R"(Item 0x[0-9a-f]+: HP -?\d+/\d+, MP -?\d+/\d+, off (\d+), def (\d+), speed (\d+), brains (\d+),)");
    ASSERT_EQ(meal.size(), 4u) << ran.out;
    EXPECT_EQ(partner.at("offense").get<std::int64_t>(), meal[0]);
    EXPECT_EQ(partner.at("defense").get<std::int64_t>(), meal[1]);
    EXPECT_EQ(partner.at("speed").get<std::int64_t>(), meal[2]);
    EXPECT_EQ(partner.at("brains").get<std::int64_t>(), meal[3]);
    const auto night = last_numbers(ran.out, R"(Sleep: \d\d:\d\d -> day (\d+) (\d\d):(\d\d) \(HP (-?\d+)/(\d+), )"
                                             R"(MP (-?\d+)/(\d+), tiredness (-?\d+), weight (-?\d+),)");
    ASSERT_EQ(night.size(), 9u) << ran.out;
    EXPECT_EQ(partner.at("hp").get<std::int64_t>(), night[3]);
    EXPECT_EQ(partner.at("max_hp").get<std::int64_t>(), night[4]);
    EXPECT_EQ(partner.at("mp").get<std::int64_t>(), night[5]);
    EXPECT_EQ(partner.at("max_mp").get<std::int64_t>(), night[6]);
    EXPECT_EQ(partner.at("tiredness").get<std::int64_t>(), night[7]);
    EXPECT_EQ(partner.at("weight").get<std::int64_t>(), night[8]);
    // The day: the night's end, which the save line names too.
    const json& clock = game.at("clock");
    EXPECT_EQ(clock.at("day").get<std::int64_t>(), night[0]);
    EXPECT_EQ(clock.at("hour").get<std::int64_t>(), night[1]);
    EXPECT_EQ(clock.at("minute").get<std::int64_t>(), night[2]);
    const std::string day = fmt::format("day {} {:02}:{:02}", night[0], night[1], night[2]);
    EXPECT_NE(ran.out.find("Saved " + save.string() + ": map 204, " + day + "\n"), std::string::npos) << ran.out;
    // The bag: the welcome's food less what the partner ate.
    const json& bag = game.at("inventory");
    std::int64_t food = 0;
    for (std::size_t i = 0; i < bag.at("types").size(); ++i) {
        if (bag.at("types")[i].get<std::int64_t>() == test::kTestDiscNewGameFood)
            food += bag.at("amounts")[i].get<std::int64_t>();
    }
    std::size_t eaten = 0;
    for (std::size_t at = ran.out.find("Feed: ate "); at != std::string::npos; at = ran.out.find("Feed: ate ", at + 1))
        ++eaten;
    EXPECT_EQ(eaten, 1u);
    EXPECT_EQ(food, std::int64_t{test::kTestDiscNewGameFoodCount} - std::int64_t(eaten));
    EXPECT_EQ(saved.at("tamer_name"), json(text::ascii_to_sjis("A"))) << "the name typed on the naming screen";

    // The second run continues the first slot on the main menu: its map and
    // day are the save's, and the partner's care goes on from the saved
    // happiness and discipline.
    Ran continued;
    ASSERT_NO_FATAL_FAILURE(expect_shot(kContinued, 2, "continued", &continued));
    EXPECT_TRUE(
        test::in_order(continued.out, {"Landing: Start -> main menu\n", "Continue: A (map 204), " + day + "\n"}))
        << continued.out;
    EXPECT_EQ(continued.out.find("new game scene"), std::string::npos) << continued.out;
}

// The same walk cut at its fixed points, each shot against its golden.
struct Shot {
    const char* name;
    const std::string* walk;  // none: the landing before any input
    std::uint32_t frames;     // after the walk's end
};

const Shot kShots[] = {
    {"landing", nullptr, 70},
    {"naming", &test::kToTheTamersNaming, 10},
    {"first_map", &kToTheFirstMap, 2},
    {"talk_box", &kToTheBox, 2},
    {"fight", &kToTheFightShot, 2},
    {"game_menu", &kToTheMenuShot, 2},
    {"save_screen", &kToTheSlotsShot, 2},
};

void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.name; }

struct PlaythroughShot : Playthrough, ::testing::WithParamInterface<Shot> {};

TEST_P(PlaythroughShot, MatchesItsGolden) {
    const Shot& shot = GetParam();
    Ran ran;
    ASSERT_NO_FATAL_FAILURE(expect_shot(shot.walk ? *shot.walk : std::string(), shot.frames, shot.name, &ran));
    EXPECT_EQ(ran.out.find("Saved "), std::string::npos) << "nothing saved before the end: " << ran.out;
}

INSTANTIATE_TEST_SUITE_P(AlongTheWalk, PlaythroughShot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kq::main
