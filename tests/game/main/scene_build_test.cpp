// The field scene built in the process on the test disc: every debug preset
// in its order, a new game and a save, and the scene's schedules running a
// walk until the run settles.

#include "game/main/scene_build.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"
#include "formats/battle/moves.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/screenshot.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"
#include "support/script_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::main {
namespace {

using test::error_of;

// Takes a test from command-line words to a built scene along the program's own path: parse,
// check, load the data, build. The options and the printed text stay in members, and the next
// build() replaces them.
struct SceneBuildRun : ::testing::Test {
    // The options of a command line (check_options reads a --load file), the
    // scene built on the test disc's data set, and what it printed.
    Result<SceneBuild> build(std::vector<std::string> args) {
        auto parsed = parse_args(args, base_paths(dir.path()));
        if (!parsed) return std::unexpected(parsed.error());
        options = std::move(*parsed);
        KQ_CHECK(check_options(options));
        // The data set depends on the partner chosen, so it can be loaded only after the options
        // are parsed and checked.
        KQ_TRY(GameData data, test::load_test_disc_data(test::test_disc_builder(), options.partner));
        // The capture starts after the data is loaded, so `out` holds the text of build_scene_on
        // alone. No return may come between the two capture calls: googletest allows one stdout
        // capture at a time, and the next build() would abort.
        testing::internal::CaptureStdout();
        auto built = build_scene_on(options, std::move(data));
        out = testing::internal::GetCapturedStdout();
        return built;
    }
    const save::State& state(const SceneBuild& b) const { return b.scene.script_machine.state; }

    test::TempDir dir{"scene-build"};
    // Kept after build() because insert_scene needs the same options as the scene it is given.
    LaunchOptions options;
    std::string out;
};

// Slot 0 is the tamer and slot 1 the partner. The slot must hold a model, as the pointer is
// followed unchecked.
gte::Vec3 position_of(const SceneBuild& b, std::size_t slot) { return b.map.models[slot]->position; }

// Counts the set triggers among 0 to 799, so that a test can show that nothing was set beyond the
// ones it names.
std::size_t triggers_set(const save::State& s) {
    std::size_t n = 0;
    for (std::uint32_t t = 0; t < 800; ++t) n += vm::trigger(s, t) ? 1 : 0;
    return n;
}

// Gives nearly every preset at once, because the order matters: a later step overwrites or reads
// what an earlier one left. The values are picked so that a wrong order shows, such as a partner
// line still at zero although --partner-stats gives 100 HP.
TEST_F(SceneBuildRun, ANewGameTakesEveryPresetInItsOrder) {
    auto built = build({"--scene",
                        "15",
                        "--npcs",
                        "--money",
                        "4321",
                        "--merit",
                        "12000",
                        "--call",
                        "3:7",
                        "--item",
                        "0x26=5",
                        "--moves",
                        "0",
                        "--battle-result",
                        "fled",
                        "--curling-result",
                        "won",
                        "--poop-level",
                        "7",
                        "--lives",
                        "2",
                        "--partner-stats",
                        "100,50,1,2,3,4",
                        "--evo-timer",
                        "9",
                        "--hour",
                        "17",
                        "--trigger",
                        "800",
                        "--trigger",
                        "5",
                        "--card",
                        "3=12",
                        "--card",
                        "70=1",
                        "--pstat",
                        "10=41",
                        "--tamer-at",
                        "100,-50",
                        "--walk",
                        "up:2,cross:1"});
    ASSERT_TRUE(built) << built.error().message;
    const SceneBuild& b = *built;
    const save::State& s = state(b);
    const game_state::GameState& g = s.game;

    // The partner line comes after the NPCs and the map's sounds and shows the
    // partner before --partner-stats.
    EXPECT_EQ(out,
              "NPC 0: 1 at (100, 0, 300), script 21, AI 0\n"
              "NPC 1: 2 at (-200, 0, 600), script 22, AI 1\n"
              "NPC 2: 1 at (500, 0, 200), script 23, AI 2\n"
              "NPC 3: 153 at (-100, 0, 500), script 24, AI 0\n"
              "Map sounds: ESALL bank 0\n"
              "Partner: HP 0/0, MP 0/0, offense 0, defense 0, speed 0, brains 0\n");
    EXPECT_EQ(b.caption,
              "TEST (map 15) exit 0 • boy + VELK at warp spawn • camera eye (300, -1000, -1500) ref (300, 0, 500) f "
              "256 • 320×240 • arrows/WASD walk");

    // Step 11: money over the new game's 500, merit capped, the call kept, the item, the move.
    EXPECT_EQ(g.money, 4321);
    // 12000 was asked for; merit stops at 9999.
    EXPECT_EQ(g.merit, 9999);
    EXPECT_EQ(b.scene.debug_call, (scene_view::DebugCall{true, 3, 7}));
    EXPECT_EQ(g.inventory.size, test::kTestDiscNewGameBag) << "the new game's script opened the bag";
    EXPECT_EQ(g.inventory.count_of(0x26), 5);
    // An equipped move is stored as 46 plus its place in the partner's row of techniques. Move 0
    // stands at place 0, hence 46, while the learned bits go by the move's own number, hence bit
    // 0.
    EXPECT_EQ(g.partner.moves[0], 46);
    EXPECT_EQ(g.partner.learned[0] & 1u, 1u);
    // Step 12: the trail of a new game.
    EXPECT_EQ(g.trail, (game_state::Trail{15, 15, 0, 0}));
    // Step 13.
    EXPECT_EQ(b.scene.debug_outcome, 1);
    EXPECT_EQ(b.scene.debug_curling_result, std::optional<std::uint8_t>(1));
    // Step 15.
    EXPECT_EQ(g.partner.poop_level, 7);
    EXPECT_EQ(g.partner.lives, 2);
    EXPECT_EQ(g.partner.max_hp, 100);
    // The single HP number of --partner-stats sets the maximum and the current value alike.
    EXPECT_EQ(g.partner.hp, 100);
    EXPECT_EQ(g.partner.mp, 50);
    EXPECT_EQ(g.partner.brains, 4);
    EXPECT_EQ(g.partner.evo_timer, 9);
    EXPECT_EQ(g.clock.hour, 17);
    // The clock's frame has to move with the hour, at 1200 frames an hour: 17 gives 20400.
    EXPECT_EQ(g.clock.frame, 17 * 1200);
    EXPECT_EQ(b.map.palette, 1u) << "the map was entered at the preset hour: evening";
    // Steps 16 to 18: trigger 800 changes nothing; card 70 is no card; the
    // card count was capped at 9 by the command line.
    EXPECT_TRUE(vm::trigger(s, 5));
    // The exact count, and not just the triggers by name, is what shows that 800 did not land on
    // some other trigger.
    EXPECT_EQ(triggers_set(s), 4u) << "5, the raised kind 513, the new game's 701 and the head script's 700";
    EXPECT_EQ(vm::card_count(s, 3), 9);
    // Cards are packed two to a byte, so 33 bytes hold cards 0 to 65. Card 3 falls in byte 3 / 2 =
    // 1, and its count of 9 in the high half makes 0x90. Comparing the whole array also shows that
    // card 70 wrote nowhere.
    std::array<std::uint8_t, 33> cards{};
    cards[1] = 0x90;  // card 3 is the high half of byte 1
    EXPECT_EQ(s.cards, cards);
    // Step 19: the head script saw pstat 10; the new game's section ran before.
    EXPECT_EQ(s.pstats[test::kTestDiscHeadPstatTo], 42);
    EXPECT_TRUE(vm::trigger(s, test::kTestDiscHeadTrigger));
    EXPECT_TRUE(vm::trigger(s, test::kTestDiscNewGameTrigger));
    // The places of --tamer-at, and the queue of --walk.
    EXPECT_EQ(position_of(b, 0), (gte::Vec3{100, 0, -50}));
    // No --partner-at was given: the partner stands beside the moved tamer, 200 further along x
    // and at the same z.
    EXPECT_EQ(position_of(b, 1), (gte::Vec3{300, 0, -50}));
    ASSERT_TRUE(b.scene.walk_queue);
    // Each entry is a pad mask and its number of ticks: up:2 becomes 0x1000 for 2, cross:1 becomes
    // 0x0040 for 1.
    EXPECT_EQ(*b.scene.walk_queue, (scene_view::WalkQueue{{0x1000, 2}, {0x0040, 1}}));
    EXPECT_EQ(b.data.map_bank.mode, 1);
}

// The counterpart of the test above: with no presets, the defaults and the new game's script
// decide. Hour 8 gives palette 0 where hour 17 gave 1.
TEST_F(SceneBuildRun, WithoutAnHourANewGameStartsAtEightAndTheMoneyOfItsScript) {
    auto built = build({"--scene", "15"});
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(state(*built).game.clock.hour, 8);
    EXPECT_EQ(state(*built).game.money, test::kTestDiscNewGameMoney);
    EXPECT_EQ(built->map.palette, 0u);
    EXPECT_FALSE(built->scene.walk_queue);
    EXPECT_EQ(position_of(*built, 0), (gte::Vec3{300, 0, 500}));
}

// The values differ from those of a new game and from each other (33 of 40 HP, two different
// places, four different trail numbers), so that a field left at its default or swapped with its
// neighbour shows.
save::Save a_save() {
    save::Save s;
    s.tamer_name = {0x82, 0x60};
    s.tamer = {{-300, 0, 200}, 1024};
    s.partner = {{-100, 0, 200}, 3072};
    s.state.game.partner.kind = 1;
    s.state.game.partner.hp = 33;
    s.state.game.partner.max_hp = 40;
    s.state.game.money = 77;
    s.state.game.clock.hour = 13;
    s.state.game.clock.minute = 30;
    s.state.game.trail = {15, 3, 1, 4};
    return s;
}

// No --scene is given: the map and the exit come from the save, and the caption's map 15 and exit
// 1 match its trail.
TEST_F(SceneBuildRun, ASaveContinuesWithItsStatePlacesAndHour) {
    const auto path = dir / "continue.json";
    // error_of gives "ok" for a success, so a failed comparison prints the error's own text.
    ASSERT_EQ(error_of(save_file::write_save(path, a_save())), "ok");
    auto built = build({"--load", path.string()});
    ASSERT_TRUE(built) << built.error().message;
    const save::State& s = state(*built);
    EXPECT_EQ(out, "Map sounds: ESALL bank 0\nPartner: HP 33/40, MP 0/0, offense 0, defense 0, speed 0, brains 0\n");
    EXPECT_EQ(s.game.money, 77) << "no new-game script for a save";
    // The trigger that the new game's script sets stays clear, a second sign beside the money that
    // the script did not run.
    EXPECT_FALSE(vm::trigger(s, test::kTestDiscNewGameTrigger));
    EXPECT_EQ(s.game.clock.hour, 13);
    EXPECT_EQ(s.game.clock.minute, 30);
    EXPECT_EQ(s.game.trail, (game_state::Trail{15, 3, 1, 4})) << "a save keeps its trail";
    EXPECT_EQ(position_of(*built, 0), (gte::Vec3{-300, 0, 200}));
    EXPECT_EQ(position_of(*built, 1), (gte::Vec3{-100, 0, 200}));
    EXPECT_TRUE(built->caption.starts_with("TEST (map 15) exit 1 • ")) << built->caption;
    EXPECT_EQ(built->data.tamer_name, std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x82, 0x60}));

    // --hour wins over the save's clock and starts the hour afresh: 13:30 becomes 17:00, not
    // 17:30. The palette follows the new hour.
    auto later = build({"--load", path.string(), "--hour", "17"});
    ASSERT_TRUE(later) << later.error().message;
    EXPECT_EQ(state(*later).game.clock.hour, 17);
    EXPECT_EQ(state(*later).game.clock.minute, 0);
    EXPECT_EQ(later->map.palette, 1u);
}

// Start-up loads the voice and battle banks of --partner (VELK, type 1,
// unless given); a save brings the banks of its own partner's kind instead,
// whatever --partner says.
TEST_F(SceneBuildRun, ASaveBringsTheSoundBanksOfItsPartnersKind) {
    // Each case has a kind whose marks differ from those of the partner loaded at start-up. Kind 2
    // gives 2 % 3 = 2 and 100 + 2 % 4 = 102, against 1 and 101 for VELK. In the second case PAL's
    // type 8 would leave 2 and 100, where kind 1 gives 1 and 101.
    const struct {
        std::vector<std::string> partner;
        std::uint8_t kind;
        std::uint8_t voice, battle;  // the banks' marks: VLALL block % 3, 100 + VBALL section % 4
    } cases[] = {
        {{}, 2, 2, 102}, {{"--partner", "PAL"}, 1, 1, 101},  // PAL is type 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        save::Save s = a_save();
        s.state.game.partner.kind = c.kind;
        const auto path = dir / "kind.json";
        ASSERT_EQ(error_of(save_file::write_save(path, s)), "ok");
        std::vector<std::string> args = {"--load", path.string()};
        args.insert(args.end(), c.partner.begin(), c.partner.end());
        auto built = build(args);
        ASSERT_TRUE(built) << built.error().message;
        const vab::BankList& banks = built->data.sound.bank_list;
        EXPECT_EQ(built->data.partner_type, c.kind);
        // The test disc's banks carry their mark in the master volume, which tells here which bank
        // was loaded into the slot.
        EXPECT_EQ(banks.find(vab::kVoiceBankSlot)->master_volume, c.voice);
        EXPECT_EQ(banks.find(vab::kBattleBankSlot)->master_volume, c.battle);
    }
}

// The save is written without complaint, as the writer does not check the kind; the refusal comes
// when the scene is built from it.
TEST_F(SceneBuildRun, ASaveOfAnUnknownKindIsRefused) {
    save::Save s = a_save();
    s.state.game.partner.kind = 66;
    const auto path = dir / "odd.json";
    ASSERT_EQ(error_of(save_file::write_save(path, s)), "ok");
    EXPECT_EQ(error_of(build({"--load", path.string()})), "no zendrak type 66");
}

// Each row breaks one preset and pins the exact message. A missing part and an unreadable number
// are told apart: "100" has no Z, while "1,x" has one that does not parse. One bad step spoils a
// whole walk, even after a good one such as up:60.
TEST_F(SceneBuildRun, PresetFailuresEndTheBuild) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--scene", "15", "--walk", "up:60,left"}, "walk step left is not PAD:TICKS"},
        {{"--scene", "15", "--tamer-at", "100"}, "--tamer-at expects X,Z"},
        {{"--scene", "15", "--tamer-at", "1,x"}, "invalid digit found in string"},
        {{"--scene", "15", "--partner-at", "1.5"}, "--partner-at expects PX,PY"},
        {{"--scene", "15", "--partner-at", "1.5,y"}, "invalid float literal"},
        {{"--scene", "15", "--partner-at", "192,-400"}, "that pixel does not see the ground"},
        {{"--scene", "15", "--exit", "10"}, "exit must be 0..9"},
        {{"--scene", "15", "--moves", "5"}, "the partner cannot learn move 5; its moves are 0, 21"},
        {{"--scene", "3"}, "map ID 3 is unassigned in the table"},
    };
    // The last argument is printed on failure because it tells the rows apart.
    for (const auto& c : cases) EXPECT_EQ(error_of(build(c.args)), c.message) << c.args.back();
}

// The kind 0 row of a move table with these sixteen technique ids.
struct Techniques final : partner::Techniques {
    // The test fills these in. record() returns them as the first sixteen bytes of the row
    // whatever kind is asked for, so the outcome depends on the ids alone.
    std::array<std::uint8_t, 16> ids{};
    std::optional<partner::TechniqueRecord> record(std::uint8_t) const override {
        partner::TechniqueRecord r;
        std::copy(ids.begin(), ids.end(), r.bytes.begin());
        return r;
    }
    // Overridden so that the class can be instantiated; learning a move is not expected to depend
    // on its cost.
    std::uint16_t cost(std::uint8_t) const override { return 0; }
};

// Learning has two effects to keep apart: the learned bits, which every move given gets, and the
// four equipped slots, which can run out.
TEST(LearnMoves, PlacesSlotsFinishersAndRefusals) {
    Techniques t;
    // The place in this row decides the equipped number, 46 plus the place: move 7 at place 1 is
    // 47, move 60 at place 4 is 50. The places with 255 are empty and are left out when a refusal
    // lists the moves.
    t.ids = {5, 7, 48, 57, 60, 9, 11, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    save::State s;
    s.game.partner.moves = {46, 255, 255, 255};
    // Traced: 7 equips as 47 in slot 0, replacing the 46 there; 44 goes by 48's place 2 and equips
    // as 48; 60 goes to slot 3 as 50; 9 at place 5 takes the last free slot as 51. Then 11 finds
    // no slot and is just learned, and the second 7 changes nothing.
    ASSERT_EQ(error_of(learn_moves(s, t, std::vector<std::uint8_t>{7, 44, 60, 9, 11, 7})), "ok");
    // 44 is taught by 48's place and learns both; 60 goes to slot 3; of the
    // others the first three equip, and a move given twice equips once.
    EXPECT_EQ(s.game.partner.moves, (std::array<std::uint8_t, 4>{47, 48, 51, 50}));
    // The bits lie in two 32-bit words, moves 0 to 31 in the first; move 44 is bit 12 of the
    // second. The second word is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    const std::uint64_t learned = s.game.partner.learned[0] | (std::uint64_t{s.game.partner.learned[1]} << 32);
    EXPECT_EQ(learned, (1ull << 7) | (1ull << 44) | (1ull << 48) | (1ull << 60) | (1ull << 9) | (1ull << 11));

    save::State taken;
    // 50 is 46 plus place 4, which is move 60 itself, so the finisher's slot is already taken by
    // the move asked for.
    taken.game.partner.moves = {255, 255, 255, 50};
    EXPECT_EQ(error_of(learn_moves(taken, t, std::vector<std::uint8_t>{60})),
              "move 60 is a finisher: slot 3 holds it already (Square in battle)");
    EXPECT_EQ(error_of(learn_moves(taken, t, std::vector<std::uint8_t>{6})),
              "the partner cannot learn move 6; its moves are 5, 7, 48, 57, 60, 9, 11");
}

// The set-up is section 238 of script 0. It works on a copy of the state, which replaces the
// caller's only when the script ends properly; the clock's running flag is carried over from the
// caller.
TEST(PrepareNewGame, RunsTheSetUpOnACopyKeepingTheClocksRunningFlag) {
    test::ScriptBuilder maphead;
    // The amount is little-endian: 0x10, 0x27, 0, 0 is 0x2710, or 10000.
    maphead.section(238).raw({42, 0, 0x10, 0x27, 0, 0}).end_section();  // ADD_MONEY 10000
    const test::Bytes script = maphead.build();
    save::State state;
    state.game.clock.running = false;
    ASSERT_EQ(error_of(prepare_new_game(state, vm::ScriptTable{script, {}})), "ok");
    EXPECT_EQ(state.game.money, 10000);
    EXPECT_FALSE(state.game.clock.running);

    test::ScriptBuilder looping;
    // A section that jumps to itself never ends, so the set-up has to give up by itself and return
    // an error, or this test would hang.
    looping.section(238).label("again").jump_to("again");
    const test::Bytes loop = looping.build();
    save::State untouched;
    const auto failed = prepare_new_game(untouched, vm::ScriptTable{loop, {}});
    // Just the start of the message is compared, which leaves the script address after "0x" open.
    EXPECT_EQ(error_of(failed).rfind("script 0 section 238 runs away at 0x", 0), 0u) << error_of(failed);
    // A failed set-up leaves the caller's state as it was, with nothing half done.
    EXPECT_EQ(untouched, save::State{});
}

// Drives the real schedules frame by frame. The walk is 3 + 2 + 1 = 6 field frames long and the
// loop runs for 8, so the last two show what happens once the queue is empty.
TEST_F(SceneBuildRun, TheScenesSchedulesRunTheWalkAndTheRunSettlesAfterIt) {
    auto built = build({"--scene", "15", "--walk", "up:3,cross:2,none:1"});
    ASSERT_TRUE(built) << built.error().message;
    engine::App app;
    app.add_plugin(engine::InputPlugin{});
    // The scene is moved out of `built`, which must not be used after this; `options` is the
    // member that build() filled for this same scene.
    insert_scene(app, std::move(*built), options);
    app.set_time_mode(engine::TimeMode::Deterministic);
    // With deterministic time, each update() counts as one 50-Hz frame whatever the machine's
    // speed, so a fixed rate of 50 / 3 gives one field frame in three updates.
    app.set_fixed_hz(50.0 / 3.0);
    // The keyboard does not count while a walk queue is present.
    app.world().resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(engine::KeyCode::ArrowDown);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> steps;
    // Runs after the fixed update of each field frame and so records the pad as that frame used
    // it. `steps` is captured by reference and has to outlive the updates below.
    app.add_system(engine::FixedPostUpdate, [&steps](engine::World& w) {
        const auto& scene = w.expect_resource<scene_view::Overworld>();
        steps.emplace_back(scene.pad_held, scene.pad_pressed);
    });
    std::vector<bool> settled;
    // 24 updates make 8 field frames, the number of entries expected below.
    for (int frame = 0; frame < 24; ++frame) {
        app.update();
        settled.push_back(run_settled(app.world()));
    }
    // One field frame every third 50-Hz frame.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {0x1000, 0x1000}, {0x1000, 0}, {0x1000, 0}, {0x0040, 0x0040}, {0x0040, 0}, {0, 0}, {0, 0}, {0, 0},
    };
    // The pressed mask holds a button just on the first tick of its step, the held mask on all of
    // them. The zeros of the last two frames show that an emptied queue still shuts out the
    // ArrowDown held since the start.
    EXPECT_EQ(steps, expected);
    // The sixth field frame (the 18th 50-Hz frame) takes the last entry.
    for (int frame = 0; frame < 24; ++frame) EXPECT_EQ(settled[frame], frame >= 17) << frame;
    // The background's, the 3D view's and the overlay's cameras draw the
    // picture, which the window shows three times its size.
    const auto picture = app.world().resource<engine::WindowPicture>();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->scale, 3u);
    std::size_t into_picture = 0;
    std::size_t into_window = 0;
    // Counts the cameras by where they draw. A camera aimed at anything but the shared picture
    // would miss the threefold enlargement, so none may fall in the second count.
    for (auto [camera] : app.world().query<const engine::Camera>()) {
        (camera.target.image == picture->image ? into_picture : into_window) += 1;
        EXPECT_TRUE(camera.stored_colours);
    }
    EXPECT_EQ(into_picture, 3u);
    EXPECT_EQ(into_window, 0u);
}

}  // namespace
}  // namespace kq::main
