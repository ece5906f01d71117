/*
 * Checks how a command line becomes LaunchOptions: what accepted arguments set, and the exact
 * message that refused ones give. Most tests go through launch(), which walks the arguments and
 * then checks the finished set, so a message comes from a single argument or from a combination of
 * them. The large tables pair an argument list with its message or with a lambda that inspects the
 * result, and a loop runs the rows one by one. The remaining tests call the pieces directly: the
 * default paths, the number parsers, the usage text and the two ways of telling an unattended run.
 * The rows share only the constant base paths, so their order does not matter.
 */
#include "game/main/options.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "support/save_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;

// An absolute folder chosen freely, so the expected default paths do not depend on where the tests
// run. launch() hands it to each walk, and the first row of the accepted command lines finds both
// of its paths again in the options.
const BasePaths kBase = base_paths("/opt/kq");

// The walk and the checks, as the program runs them.
Result<LaunchOptions> launch(std::vector<std::string> args) {
    // A failed walk returns from here with its own message, so the combination checks only see
    // options from a walk that reached its end or --help.
    KQ_TRY(LaunchOptions options, parse_args(args, kBase));
    // Help has to leave before the checks: "--scene 1 --title --help" is accepted, though the same
    // line without --help is refused for naming two things to show.
    if (options.help) return options;
    KQ_CHECK(check_options(options));
    return options;
}

TEST(BasePaths, LieBesideTheProgram) {
    // The configuration lies directly in the program's folder, the save one level down in saves/.
    EXPECT_EQ(kBase.config, fs::path("/opt/kq/kq.local.toml"));
    EXPECT_EQ(kBase.save, fs::path("/opt/kq/saves/slot1.json"));
    // The running test program's own folder, not the current folder.
    const fs::path dir = program_dir(nullptr);
    // No path is passed in, so the folder has to come from the running process itself. An absolute
    // result stays valid when the current folder changes.
    EXPECT_TRUE(dir.is_absolute());
    // Ties the test to the name of its own executable: renaming the kq-game-tests target means
    // changing this line too.
    EXPECT_TRUE(fs::exists(dir / "kq-game-tests")) << dir;
}

// Each row is a whole command line that must fail, with the one message it must give. Where a row
// breaks several rules, the message also fixes which check comes first: "--scene 3 --title --npcs"
// reports the two competing modes and not --npcs, so reordering the checks breaks rows here.
TEST(LaunchOptions, FailuresOfTheWalkAndTheChecks) {
    struct Case {
        // The arguments without the program's name: the first element is already an option.
        std::vector<std::string> args;
        // Compared as a whole, so a change of wording in the parser has to be repeated here.
        std::string message;
    } cases[] = {
        {{"--smoke", "0"}, "smoke frames must be positive"},
        {{"--smoke", "-1"}, "invalid digit found in string"},
        {{"--trigger", "16C"}, "invalid digit found in string"},
        {{"--trigger", "0x"}, "cannot parse integer from empty string"},
        {{"--trigger", "0x10000"}, "number too large to fit in target type"},
        {{"--pstat", "256=1"}, "pstat index must be below 256"},
        {{"--pstat", "99999999999999999999=1"}, "number too large to fit in target type"},
        {{"--pstat", "3"}, "--pstat expects INDEX=VALUE"},
        {{"--pstat", "3=256"}, "number too large to fit in target type"},
        {{"--pstat", "0=1=2"}, "invalid digit found in string"},  // split at the first '='
        {{"--pstat", "=1"}, "cannot parse integer from empty string"},
        {{"--card", "3"}, "--card expects ID=COUNT"},
        {{"--card", "0x3=1"}, "invalid digit found in string"},
        {{"--item", "7"}, "--item expects ID=COUNT"},
        {{"--item", "0x100=1"}, "number too large to fit in target type"},
        {{"--call", "12"}, "--call expects SCRIPT:SECTION"},
        {{"--call", "1:x"}, "invalid digit found in string"},
        {{"--hour", "-1"}, "hour must be 0..23"},
        {{"--hour", "24"}, "hour must be 0..23"},
        {{"--hour", "40000"}, "number too large to fit in target type"},
        {{"--battle-result", "draw"}, "--battle-result expects won, fled or lost"},
        {{"--curling-result", "win"}, "--curling-result expects lost, won or perfect"},
        {{"--partner-stats", "1,2,3,4,5"}, "--partner-stats expects HP,MP,OFF,DEF,SPEED,BRAINS"},
        {{"--partner-stats", "1,2,3,4,5,6,7"}, "--partner-stats expects HP,MP,OFF,DEF,SPEED,BRAINS"},
        {{"--partner-stats", "1,2,3,4,5,65536"}, "number too large to fit in target type"},
        {{"--moves", "1,,2"}, "cannot parse integer from empty string"},
        {{"--moves", "1,256"}, "number too large to fit in target type"},
        {{"--anim", "all"}, "invalid digit found in string"},
        {{"--map-id", "65536"}, "number too large to fit in target type"},
        {{"--merit", "-1"}, "invalid digit found in string"},
        {{"--money", "-2147483649"}, "number too small to fit in target type"},
        {{"--lives", "+"}, "invalid digit found in string"},
        {{"--map"}, "--map requires a value"},
        {{"--title", "--map"}, "--map requires a value"},
        {{"--bogus", "1"}, "unknown argument --bogus"},
        // A last argument that is no flag lacks its value, known option or not.
        {{"--bogus"}, "--bogus requires a value"},
        {{"--title", "-x"}, "-x requires a value"},
        {{"scene", "3"}, "unknown argument scene"},
        {{"--Scene", "3"}, "unknown argument --Scene"},
        // Checks after the walk, in their order.
        {{"--load", "s.json", "--scene", "3"}, "--load replaces --scene and --title"},
        {{"--title", "--load", "s.json", "--hidden", "--show"}, "--load replaces --scene and --title"},
        {{"--hidden", "--show"}, "use either --hidden or --show, not both"},
        {{"--hidden", "--show", "--scene", "1", "--title"}, "use either --hidden or --show, not both"},
        {{"--scene", "3", "--title"}, "use only one of --map, --map-id, --model, --scene and --title"},
        {{"--map", "/A.MAP", "--model", "VELK"}, "use only one of --map, --map-id, --model, --scene and --title"},
        {{"--map-id", "4", "--title"}, "use only one of --map, --map-id, --model, --scene and --title"},
        {{"--scene", "3", "--title", "--npcs"}, "use only one of --map, --map-id, --model, --scene and --title"},
        {{"--npcs"}, "--partner-at, --tamer-at and --npcs apply to --scene only"},
        {{"--title", "--tamer-at", "1,2"}, "--partner-at, --tamer-at and --npcs apply to --scene only"},
        {{"--model", "VELK", "--partner-at", "1,2"}, "--partner-at, --tamer-at and --npcs apply to --scene only"},
        {{"--map", "/A.MAP", "--walk", "up:5"}, "--walk applies to --scene and --title only"},
        {{"--tim", "/A.TIM", "--walk", "up:5"}, "--walk applies to --scene and --title only"},
        {{"--ticks", "1"}, "--slot, --anim and --ticks apply to --model only"},
        {{"--scene", "1", "--slot", "tamer"}, "--slot, --anim and --ticks apply to --model only"},
        {{"--anim", "none"}, "--slot, --anim and --ticks apply to --model only"},
        {{"--walk", "up:5", "--anim", "1", "--map", "/A.MAP"}, "--walk applies to --scene and --title only"},
    };
    // Values fail in two stages. "--hour 24" fits the field's type and fails the range check,
    // while "--hour 40000" does not fit the type and fails in the number parser. "--pstat 0=1=2"
    // is cut into "0" and "1=2", and the second part then fails at its '='.
    for (const Case& c : cases) {
        const auto result = launch(c.args);
        // An accepted row has no error to read, so the test stops here, and the rows after it do
        // not run. The joined arguments tell which row it was.
        ASSERT_FALSE(result) << fmt::format("{}", fmt::join(c.args, " "));
        EXPECT_EQ(result.error().message, c.message) << fmt::format("{}", fmt::join(c.args, " "));
    }
}

// Each row is a command line that must pass both the walk and the checks. Its lambda looks only at
// the fields the row is about, so a new option with a harmless default needs no change to the
// existing rows.
TEST(LaunchOptions, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        // The lambdas capture nothing; kBase is reachable because it lives at namespace scope.
        std::function<void(const LaunchOptions&)> check;
    } cases[] = {
        {{},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.mode, Mode::Title);
             EXPECT_TRUE(o.visible);
             // The TIM path has a default even in title mode, so a filled path alone does not mean
             // that a TIM is to be shown.
             EXPECT_EQ(o.tim, std::string(kDefaultTimPath));
             EXPECT_EQ(o.partner, "VELK");
             EXPECT_EQ(o.config_path, kBase.config);
             EXPECT_EQ(o.save_path, kBase.save);
             // Tells a default save path from one given with --save-file, which the path alone
             // could not do if both were equal.
             EXPECT_FALSE(o.save_path_explicit);
             EXPECT_EQ(o.block, 0u);
             EXPECT_EQ(o.palette, 0u);
             EXPECT_FALSE(o.exit);
         }},
        {{"--tim", "X", "--scene", "1"},
         [](const LaunchOptions& o) {
             // --tim does not compete with the other modes: --scene decides the mode and the TIM
             // path is still kept. The row with --map and --tim shows the same for maps.
             EXPECT_EQ(o.mode, Mode::Scene);
             EXPECT_EQ(o.scene, 1);
             EXPECT_EQ(o.tim, "X");
         }},
        {{"--tim", "/ETCNA/A.TIM", "--block", "2", "--palette", "+3"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.mode, Mode::Tim);
             EXPECT_EQ(o.block, 2u);
             // A leading plus is part of the number syntax, for unsigned fields too.
             EXPECT_EQ(o.palette, 3u);
         }},
        {{"--map", "/A.MAP", "--tim", "/B.TIM"}, [](const LaunchOptions& o) { EXPECT_EQ(o.mode, Mode::Map); }},
        {{"--map-id", "12"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.mode, Mode::MapId);
             EXPECT_EQ(o.map_id, 12);
         }},
        {{"--model", "VELK", "--slot", "partner", "--anim", "none", "--ticks", "7"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.mode, Mode::Model);
             EXPECT_EQ(o.slot, "partner");
             // "none" gives the default-constructed choice, while "--anim 3" in the next row gives
             // one holding 3. Other words are refused as bad digits, as "all" is in the failure
             // table.
             EXPECT_EQ(o.anim, AnimChoice{});
             // A count of 0 passes for an absent option: "--ticks 0" is accepted without --model
             // in a row below, while "--ticks 1" alone is refused.
             EXPECT_EQ(o.ticks, 7u);
         }},
        {{"--model", "VELK", "--anim", "3"}, [](const LaunchOptions& o) { EXPECT_EQ(o.anim, AnimChoice{3}); }},
        {{"--ticks", "0"}, [](const LaunchOptions& o) { EXPECT_EQ(o.mode, Mode::Title); }},
        {{"--smoke", "5"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.smoke, 5u);
             // A smoke run hides the window by itself, as --screenshot and --record do. The next
             // row shows that an explicit --show wins over this.
             EXPECT_FALSE(o.visible);
         }},
        {{"--smoke", "5", "--show"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.visible); }},
        {{"--screenshot", "a.png"}, [](const LaunchOptions& o) { EXPECT_FALSE(o.visible); }},
        {{"--record", "a.rec"}, [](const LaunchOptions& o) { EXPECT_FALSE(o.visible); }},
        {{"--hidden"}, [](const LaunchOptions& o) { EXPECT_FALSE(o.visible); }},
        {{"--show"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.visible); }},
        {{"--trigger", "0x16C", "--trigger", "5", "--trigger", "0x+1f", "--trigger", "800"},
         [](const LaunchOptions& o) {
             // Repeated triggers add up in the order given. 0x16C is 1*256 + 6*16 + 12 = 364, and
             // "0x+1f" is 31, since the sign may follow the prefix. Without a prefix the digits
             // are decimal, so "800" stays 800.
             EXPECT_EQ(o.triggers, (std::vector<std::uint16_t>{364, 5, 31, 800}));
         }},
        {{"--card", "3=20", "--card", "+4=9", "--card", "70=1"},
         [](const LaunchOptions& o) {
             // A card count above 9 is lowered to 9 and not refused: "3=20" becomes {3, 9}. The
             // entries keep the order of the command line.
             EXPECT_EQ(o.cards, (std::vector<CountPreset>{{3, 9}, {4, 9}, {70, 1}}));
         }},
        {{"--item", "0x1F=3", "--item", "7=255"},
         [](const LaunchOptions& o) {
             // Item counts are not lowered as card counts are: 255 stays 255. Item numbers may
             // also be hexadecimal, 0x1F being 31, whereas "--card 0x3=1" is refused.
             EXPECT_EQ(o.items, (std::vector<CountPreset>{{31, 3}, {7, 255}}));
         }},
        {{"--pstat", "255=7", "--pstat", "+0=1"},
         [](const LaunchOptions& o) {
             // 255 is the highest index allowed, and the list is not sorted: index 255 stays ahead
             // of index 0.
             EXPECT_EQ(o.pstats, (std::vector<PstatPreset>{{255, 7}, {0, 1}}));
         }},
        {{"--battle-result", "win"}, [](const LaunchOptions& o) { EXPECT_EQ(o.battle_result, BattleResult::Won); }},
        {{"--battle-result", "won"}, [](const LaunchOptions& o) { EXPECT_EQ(o.battle_result, BattleResult::Won); }},
        {{"--battle-result", "flee"}, [](const LaunchOptions& o) { EXPECT_EQ(o.battle_result, BattleResult::Fled); }},
        {{"--battle-result", "lose", "--battle-result", "fled"},
         [](const LaunchOptions& o) { EXPECT_EQ(o.battle_result, BattleResult::Fled); }},
        {{"--curling-result", "perfect"}, [](const LaunchOptions& o) { EXPECT_EQ(o.curling_result, 2); }},
        {{"--curling-result", "lost"}, [](const LaunchOptions& o) { EXPECT_EQ(o.curling_result, 0); }},
        {{"--hour", "0", "--hour", "+23"}, [](const LaunchOptions& o) { EXPECT_EQ(o.hour, 23); }},
        {{"--money", "-5", "--merit", "9999", "--poop-level", "-3", "--evo-timer", "-100", "--lives", "3"},
         [](const LaunchOptions& o) {
             // Money, the poop level and the evolution timer take negative values. Merit does not:
             // "--merit -1" is in the failure table.
             EXPECT_EQ(o.money, -5);
             EXPECT_EQ(o.merit, 9999);
             EXPECT_EQ(o.poop_level, -3);
             EXPECT_EQ(o.evo_timer, -100);
             EXPECT_EQ(o.lives, 3);
         }},
        {{"--partner-stats", "100,50,1,2,3,4"},
         [](const LaunchOptions& o) {
             // The numbers fill the fields in the order written, and there must be exactly six:
             // five or seven are refused.
             EXPECT_EQ(o.partner_stats, (PartnerStats{100, 50, 1, 2, 3, 4}));
         }},
        {{"--call", "0x10:5"},
         [](const LaunchOptions& o) {
             // The script number may be hexadecimal, so 0x10 is 16; the colon separates it from
             // the section.
             EXPECT_EQ(o.call, (ScriptCall{16, 5}));
         }},
        {{"--moves", "1,2,3"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.moves, (std::vector<std::uint8_t>{1, 2, 3}));
         }},
        {{"--scene", "3", "--scene", "4", "--exit", "2", "--partner", "KOTO", "--npcs", "--tamer-at", "100,-50",
          "--partner-at", "1.5,2", "--walk", "up:60", "--mouse", "0:1"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.mode, Mode::Scene);
             // The last --scene wins. Naming the same mode twice is no conflict; only different
             // modes exclude each other.
             EXPECT_EQ(o.scene, 4);
             EXPECT_EQ(o.exit, 2u);
             EXPECT_EQ(o.partner, "KOTO");
             EXPECT_TRUE(o.npcs);
             // Positions, the walk and the mouse steps are still plain text at this stage, so
             // these comparisons cover the storing of the text and not its meaning.
             EXPECT_EQ(o.tamer_at, "100,-50");
             EXPECT_EQ(o.partner_at, "1.5,2");
             EXPECT_EQ(o.walk, "up:60");
             EXPECT_EQ(o.mouse, "0:1");
         }},
        {{"--title", "--walk", "start:10", "--mute", "--no-movies"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.mode, Mode::Title);
             EXPECT_TRUE(o.mute);
             EXPECT_TRUE(o.no_movies);
         }},
        {{"--walk", "start:10"}, [](const LaunchOptions& o) { EXPECT_EQ(o.mode, Mode::Title); }},
        {{"--config", "my.toml", "--save-file", "other.json"},
         [](const LaunchOptions& o) {
             // Paths from the command line are kept as written: a relative one is not joined to
             // the program's folder.
             EXPECT_EQ(o.config_path, fs::path("my.toml"));
             EXPECT_EQ(o.save_path, fs::path("other.json"));
             EXPECT_TRUE(o.save_path_explicit);
         }},
        // --help ends the walk at once; what follows it is never read.
        {{"--help", "--bogus"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.help); }},
        {{"--scene", "1", "--title", "--help"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.help); }},
    };
    for (const Case& c : cases) {
        const auto result = launch(c.args);
        // The streamed text is evaluated only when the assertion fails, which matters here because
        // an accepted result has no error to read.
        ASSERT_TRUE(result) << fmt::format("{}: {}", fmt::join(c.args, " "), result.error().message);
        // A failed expectation inside a lambda reports only the lambda's own line; the trace adds
        // the command line it belongs to.
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
        c.check(*result);
    }
    // A failure before --help still fails.
    EXPECT_EQ(launch({"--bogus", "1", "--help"}).error().message, "unknown argument --bogus");
}

// A save that cannot be read is reported as its path, a colon and the system's reason. The two
// cases differ in their cause: one path does not exist, the other exists but is a folder.
TEST(LaunchOptions, LoadReadFailureNamesTheFile) {
    const auto result = launch({"--load", "/nonexistent/kq/s.json"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "/nonexistent/kq/s.json: No such file or directory");

    test::TempDir dir("load");
    // The folder carries a save's file name, so a check of the name or of mere existence would let
    // it through.
    fs::create_directory(dir / "folder.json");
    EXPECT_EQ(launch({"--load", (dir / "folder.json").string()}).error().message,
              (dir / "folder.json").string() + ": Is a directory");
}

TEST(LaunchOptions, LoadContinuesTheSaveAsAScene) {
    test::TempDir dir("load");
    save::Save saved = test::populated_save();
    // 37 and 4 are not given on the command line below, which asks for exit 9, so finding them in
    // the options shows that they came from the file.
    saved.state.game.trail.screen = 37;
    saved.state.game.trail.exit = 4;
    const save::Bytes text = save::to_json(saved).value();
    const fs::path file = dir.write("slot1.json", text);

    const auto loaded = launch({"--load", file.string(), "--exit", "9", "--hidden"});
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->mode, Mode::Scene);
    EXPECT_EQ(loaded->scene, 37);
    EXPECT_EQ(loaded->exit, 4u);  // the save's exit replaces --exit
    // Guards the dereference in the next line, which is valid only when a save is held.
    ASSERT_TRUE(loaded->loaded_save);
    // Compares the whole save, so a field lost while writing or reading the JSON fails here as
    // well.
    EXPECT_EQ(*loaded->loaded_save, saved);
    // A loaded save is a scene run: scene-only presets apply.
    EXPECT_TRUE(launch({"--load", file.string(), "--npcs", "--tamer-at", "1,2"}));

    // The save reader's own messages pass through unchanged.
    constexpr std::string_view kBroken = "{\"version\": 1,";
    // The text stops after a comma, which makes it broken JSON and not merely a save with fields
    // left out.
    const fs::path broken = dir.write("broken.json", kBroken);
    // The expected message is taken from the reader itself, so a new wording there does not break
    // this test; only the "save: " prefix is fixed below.
    const std::string reason =
        save::from_json(std::span(reinterpret_cast<const std::uint8_t*>(kBroken.data()), kBroken.size()))
            .error()
            .message;
    EXPECT_TRUE(reason.starts_with("save: ")) << reason;
    // No path is put in front here, unlike for a file that cannot be read at all.
    EXPECT_EQ(launch({"--load", broken.string()}).error().message, reason);
    // This is valid JSON with nothing but a version, so the message also shows that the version is
    // judged before the remaining fields are asked for.
    const fs::path later = dir.write("later.json", std::string_view("{\"version\": 2}"));
    EXPECT_EQ(launch({"--load", later.string()}).error().message, "save version 2 (this build reads 1)");

    // Read before the other checks, counted as the scene afterwards.
    EXPECT_EQ(launch({"--load", file.string(), "--map", "/A.MAP"}).error().message,
              "use only one of --map, --map-id, --model, --scene and --title");
    // Two things are wrong here, and the save's own error wins because the file is read before
    // --hidden and --show are compared.
    EXPECT_EQ(launch({"--load", broken.string(), "--hidden", "--show"}).error().message, reason);
}

// The template argument sets the range, so the same text can pass for one type and fail for
// another. The accepted values sit on the limits of their types, and the failures below go one
// step beyond many of them.
TEST(NumberSyntax, DecimalAndHexadecimal) {
    EXPECT_EQ(parse_decimal<std::uint8_t>("+5").value(), 5);
    EXPECT_EQ(parse_decimal<std::uint8_t>("255").value(), 255);
    EXPECT_EQ(parse_decimal<std::uint8_t>("0005").value(), 5);
    EXPECT_EQ(parse_decimal<std::int16_t>("-32768").value(), -32768);
    EXPECT_EQ(parse_decimal<std::int16_t>("+32767").value(), 32767);
    EXPECT_EQ(parse_decimal<std::int32_t>("-2147483648").value(), -2147483648);
    EXPECT_EQ(parse_decimal<std::uint32_t>("4294967295").value(), 4294967295u);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551615").value(), 18446744073709551615u);
    EXPECT_EQ(parse_number<std::uint16_t>("0x16C").value(), 364);
    EXPECT_EQ(parse_number<std::uint16_t>("0xffFF").value(), 65535);
    EXPECT_EQ(parse_number<std::uint16_t>("0x+a").value(), 10);
    EXPECT_EQ(parse_number<std::uint16_t>("17").value(), 17);
    // Leading zeros do not count towards the width: four hexadecimal digits still fit into 8 bits
    // when the value does.
    EXPECT_EQ(parse_number<std::uint8_t>("0x00ff").value(), 255);

    constexpr std::string_view kEmpty = "cannot parse integer from empty string";
    constexpr std::string_view kInvalid = "invalid digit found in string";
    constexpr std::string_view kLarge = "number too large to fit in target type";
    constexpr std::string_view kSmall = "number too small to fit in target type";
    // The parsers return results of different number types; converting them all to one type lets a
    // single table hold them. Only the errors are looked at, so the converted value does not
    // matter.
    const std::pair<Result<std::int64_t>, std::string_view> failures[] = {
        {parse_decimal<std::uint8_t>(""), kEmpty},
        {parse_decimal<std::uint8_t>("+"), kInvalid},
        {parse_decimal<std::uint8_t>("-5"), kInvalid},  // no sign for unsigned fields
        {parse_decimal<std::uint8_t>("-0"), kInvalid},
        {parse_decimal<std::uint8_t>("256"), kLarge},  // never truncated to 0
        {parse_decimal<std::uint8_t>("300"), kLarge},
        {parse_decimal<std::uint8_t>("999x"), kLarge},  // overflow is seen before the bad digit
        {parse_decimal<std::uint8_t>("1x"), kInvalid},
        {parse_decimal<std::uint8_t>(" 1"), kInvalid},
        {parse_decimal<std::uint8_t>("0x10"), kInvalid},  // decimal-only fields take no prefix
        {parse_decimal<std::int16_t>("-"), kInvalid},
        {parse_decimal<std::int16_t>("-32769"), kSmall},
        {parse_decimal<std::int16_t>("32768"), kLarge},
        {parse_decimal<std::int16_t>("+-1"), kInvalid},
        {parse_decimal<std::uint32_t>("4294967296"), kLarge},
        {parse_decimal<std::uint64_t>("18446744073709551616"), kLarge},
        {parse_number<std::uint16_t>("0x"), kEmpty},
        {parse_number<std::uint16_t>("0x+"), kInvalid},
        {parse_number<std::uint16_t>("0x-1"), kInvalid},
        {parse_number<std::uint16_t>("0X10"), kInvalid},
        {parse_number<std::uint16_t>("0xg"), kInvalid},
        {parse_number<std::uint16_t>("0x10000"), kLarge},
        {parse_number<std::uint16_t>("65536"), kLarge},
        {parse_number<std::uint8_t>("0x100"), kLarge},
    };
    for (const auto& [result, message] : failures) {
        ASSERT_FALSE(result) << message;
        EXPECT_EQ(result.error().message, message);
    }
}

TEST(Usage, SynopsisAndTableAgree) {
    // The complete synopsis is fixed as text, so adding or renaming an option there has to be
    // repeated here.
    EXPECT_EQ(
        usage_synopsis(),
        "kq-game [--config FILE] [--tim /ISO/PATH.TIM | --map /ISO/PATH.MAP | --map-id ID | --model TYPE [--slot "
        "tamer|partner] [--anim N|none] [--ticks N] | --scene MAP_ID [--exit N] [--partner TYPE] [--partner-at "
        "PX,PY] [--tamer-at X,Z] [--walk PAD:TICKS,..] [--npcs] [--pstat INDEX=VALUE].. [--trigger N].. [--card "
        "ID=COUNT].. [--hour H] [--poop-level N] [--lives N] [--partner-stats HP,MP,OFF,DEF,SPEED,BRAINS] [--item "
        "ID=COUNT].. [--money N] [--merit N] [--call SCRIPT:SECTION] [--moves MOVE,..] [--battle-result "
        "won|fled|lost] [--curling-result lost|won|perfect]] | --title [--walk PAD:FRAMES,..] [--mouse "
        "TICK:STEP,..] [--block N] [--palette N] [--smoke FRAMES] [--screenshot FILE.png] [--record FILE] "
        "[--hidden | --show] [--mute] [--no-movies]");
    const std::string usage = usage_text();
    EXPECT_TRUE(usage.starts_with(usage_synopsis() + "\n\n"));
    EXPECT_TRUE(usage.ends_with(".\n"));
    // Two line ends follow the synopsis and one closes the text, so the paragraph itself must be a
    // single unwrapped line.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 3);  // synopsis, empty line, one paragraph

    // Every option of the table is listed in the synopsis, but these four.
    const std::set<std::string_view> unlisted{"--help", "--load", "--save-file", "--evo-timer"};
    const std::string synopsis = usage_synopsis();
    std::set<std::string> in_synopsis;
    // Collects the option names by searching for "--"; going on at + 2 skips the dashes just
    // found.
    for (std::size_t at = synopsis.find("--"); at != std::string::npos; at = synopsis.find("--", at + 2)) {
        // A name ends at a space when a value or a bar follows, as in "[--config FILE]", and at
        // the bracket when nothing does, as in "[--mute]".
        const std::size_t end = synopsis.find_first_of(" ]", at);
        // The set absorbs options that occur more than once, such as --walk, which is listed for
        // scenes and for the title.
        in_synopsis.insert(synopsis.substr(at, end - at));
    }
    std::set<std::string> listed;
    for (const std::string_view name : option_names()) {
        if (!unlisted.contains(name)) listed.insert(std::string(name));
    }
    // Works in both directions: an option missing from the synopsis fails, and so does one the
    // table does not know. An exempt option that is later added to the synopsis has to leave the
    // exempt set.
    EXPECT_EQ(in_synopsis, listed);
    // The paragraph speaks of the options the synopsis leaves out for use.
    EXPECT_NE(usage.find("--load FILE"), std::string::npos);
}

// Covers two questions: asks_unattended() looks at the raw arguments and so answers even for lines
// the walk refuses, while unattended() judges finished options.
TEST(Usage, UnattendedRunsAreKnownWithoutTheWalk) {
    // The walk would refuse this line at --bogus, yet the later --smoke is still noticed.
    EXPECT_TRUE(asks_unattended(std::vector<std::string>{"--bogus", "--smoke", "0"}));
    EXPECT_TRUE(asks_unattended(std::vector<std::string>{"--hidden"}));
    // The bare name is enough, although the walk would ask for a value.
    EXPECT_TRUE(asks_unattended(std::vector<std::string>{"--screenshot"}));
    EXPECT_TRUE(asks_unattended(std::vector<std::string>{"--record", "x"}));
    EXPECT_FALSE(asks_unattended(std::vector<std::string>{"--scene", "3", "--show"}));
    EXPECT_FALSE(asks_unattended(std::vector<std::string>{}));

    // After the walk: --show makes a smoke run visible, not attended.
    const struct {
        std::vector<std::string> args;
        // Expected from the finished options. In the last row the walk takes "--smoke" as the path
        // for --tim, so no smoke run was asked for.
        bool unattended;
    } cases[] = {
        {{}, false},
        {{"--show", "--scene", "2"}, false},
        {{"--smoke", "5", "--show"}, true},
        {{"--record", "r.raw", "--show"}, true},
        {{"--screenshot", "a.png"}, true},
        {{"--hidden"}, true},
        {{"--tim", "--smoke"}, false},  // a value, not the option
    };
    for (const auto& c : cases) {
        const auto options = launch(c.args);
        ASSERT_TRUE(options) << options.error().message;
        EXPECT_EQ(unattended(*options), c.unattended) << fmt::format("{}", fmt::join(c.args, " "));
    }
}

}  // namespace
}  // namespace kq::main
