// The scene's save writer on real files in a temporary folder: when a save is
// asked for, where it goes, what it holds, what is printed, and what a
// failing file step leaves; and, on an engine world, that the save button
// counts once on the field frame that pressed it.
#include "game/scene_view/save_writer.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "formats/script/entity_text.hpp"
#include "formats/script/vm.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "support/bench_creature.hpp"
#include "support/faulty_files.hpp"
#include "support/save_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::scene_view {
namespace {

namespace fs = std::filesystem;
using entity_text::kPadSave;

// The tamer's place, then the partner's, as a point and a heading. The values differ so that a
// swap of the two would show.
const ScenePlaces kPlaces{{{300, 0, -100}, 1024}, {{500, 0, -100}, 2048}};

// A scene asking for a quick save: the save button pressed, no script.
Overworld quick_scene() {
    Overworld scene = Overworld::create({}, std::nullopt);
    // The button counts only while the script machine is stopped, and this scene leaves it at its
    // starting state. Tests that write from the scene unaltered depend on that state being
    // stopped.
    scene.pad_pressed = kPadSave;
    save::State& st = scene.script_machine.state;
    // The screen number is what the "Saved" line prints as the map, and the clock values give its
    // "day 3 09:05".
    st.game.trail.screen = 15;
    st.game.clock.day = 3;
    st.game.clock.hour = 9;
    st.game.clock.minute = 5;
    st.game.money = 1234;
    return scene;
}

// One run of the writer with stdout captured.
struct Written {
    // Three outcomes: an error, a success without a path when nothing was to be written, and a
    // success with the path that was written.
    Result<std::optional<fs::path>> path;
    std::string out;
};
// The slot is a pointer because a scene may have none. By default the write has both places and
// goes through the real file system.
Written write(Overworld& scene, SaveSlot* slot, SaveParts parts = {kPlaces},
              save_file::FileSystem& files = save_file::os_file_system()) {
    testing::internal::CaptureStdout();
    auto path = write_scene_save(scene, parts, slot, files);
    return {std::move(path), testing::internal::GetCapturedStdout()};
}

save::Save read_back(const fs::path& path) {
    auto save = save_file::read_save(path);
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // After a failed read the caller gets a default save, and its comparisons go on without
    // touching a missing value.
    EXPECT_TRUE(save) << save.error().message;
    return save ? *save : save::Save{};
}

TEST(SaveWriter, TheFirstSaveAndTheSecond) {
    test::TempDir dir("save-writer");
    // The "saves" folder does not exist yet, so the first write also has to make it.
    const fs::path base = dir / "saves" / "slot1.json";
    // The fields are whether a slot is cached, its number, and the base path from which the
    // numbered names are made.
    SaveSlot slot{false, 0, base};
    Overworld scene = quick_scene();
    save::TamerPath path;
    path.count = 4;

    const Written first = write(scene, &slot, {kPlaces, save::Bytes{1, 2, 3}, std::nullopt, path});
    ASSERT_TRUE(first.path) << first.path.error().message;
    EXPECT_EQ(*first.path, base);
    EXPECT_EQ(first.out, "Saved " + base.string() + ": map 15, day 3 09:05\n");
    EXPECT_TRUE(fs::exists(base));
    // There was no earlier file to keep, so no backup appears.
    EXPECT_FALSE(fs::exists(dir / "saves" / "slot1.json.bak"));
    EXPECT_TRUE(slot.cached);
    EXPECT_EQ(slot.slot, 0u);

    const save::Save saved = read_back(base);
    EXPECT_EQ(saved.version, 1u);
    // An ordinary save has main state 1; a clear-data save has 2.
    EXPECT_EQ(saved.main_state, 1);
    EXPECT_EQ(saved.tamer_name, (save::Bytes{1, 2, 3}));
    EXPECT_TRUE(saved.partner_name.empty());  // no name: the empty string
    EXPECT_EQ(saved.tamer, kPlaces.tamer);
    EXPECT_EQ(saved.partner, kPlaces.partner);
    EXPECT_EQ(saved.state, scene.script_machine.state);
    EXPECT_EQ(saved.tamer_path, path);

    // The second save goes to the cached slot and keeps the first as the backup.
    scene.script_machine.state.game.money = 99;
    // The scene still has the button pressed from quick_scene, because the writer does not clear
    // pad_pressed. It does clear save_request, so that one must be set again for another save.
    const Written second = write(scene, &slot);
    ASSERT_TRUE(second.path) << second.path.error().message;
    EXPECT_EQ(*second.path, base);
    EXPECT_EQ(read_back(dir / "saves" / "slot1.json.bak").state.game.money, 1234);
    EXPECT_EQ(read_back(base).state.game.money, 99);
}

// The order of choice is the slot that was asked for, then the cached slot, then the first one
// without a file, and slot 0 when none is free. File names count from one, so slot 1 is
// slot2.json.
TEST(SaveWriter, WhichSlot) {
    {
        SCOPED_TRACE("fifteen files and no cache: slot 0");
        test::TempDir dir("save-writer");
        fs::create_directories(dir / "saves");
        // The files are empty and would not load as saves. Their being there is enough to make a
        // slot taken.
        for (int n = 1; n <= 15; ++n) dir.write(fs::path("saves") / fmt::format("slot{}.json", n), save::Bytes{});
        SaveSlot slot{false, 0, dir / "saves" / "slot1.json"};
        Overworld scene = quick_scene();
        const Written w = write(scene, &slot);
        ASSERT_TRUE(w.path) << w.path.error().message;
        EXPECT_EQ(*w.path, dir / "saves" / "slot1.json");
    }
    {
        SCOPED_TRACE("the first free slot, then the cached one");
        test::TempDir dir("save-writer");
        fs::create_directories(dir / "saves");
        dir.write("saves/slot1.json", save::Bytes{});
        SaveSlot slot{false, 0, dir / "saves" / "slot1.json"};
        Overworld scene = quick_scene();
        EXPECT_EQ(*write(scene, &slot).path, dir / "saves" / "slot2.json");
        dir.write("saves/slot2.json", save::Bytes{});  // cached: the slot is taken again all the same
        scene.pad_pressed = kPadSave;
        EXPECT_EQ(*write(scene, &slot).path, dir / "saves" / "slot2.json");
    }
    {
        SCOPED_TRACE("the slot the save screen chose, once; a name without digits");
        test::TempDir dir("save-writer");
        // The cache names slot 4 but the request names slot 1, so the file is game2.json. With no
        // digits in the base name, the number is added at its end.
        SaveSlot slot{true, 4, dir / "game.json"};
        Overworld scene = quick_scene();
        // The button is cleared so that save_request alone asks for the save.
        scene.pad_pressed = 0;
        scene.save_request = 1;
        scene.save_slot_request = 1;
        EXPECT_EQ(*write(scene, &slot).path, dir / "game2.json");
        EXPECT_FALSE(scene.save_slot_request);
        EXPECT_EQ(slot.slot, 1u);
        // The slot request was used up by the first write, which also cached slot 1. This save
        // names no slot and lands in the same file.
        scene.save_request = 1;
        EXPECT_EQ(*write(scene, &slot).path, dir / "game2.json");  // the cache
    }
}

TEST(SaveWriter, WhenASaveIsAskedFor) {
    test::TempDir dir("save-writer");
    const fs::path base = dir / "slot1.json";
    struct Case {
        const char* what;
        std::uint16_t pressed;
        bool stopped, frozen;
        std::uint8_t request;
        bool saves;
    } cases[] = {
        {"the button while no script runs", kPadSave, true, false, 0, true},
        {"the button while a script runs", kPadSave, false, false, 0, false},
        {"the button while the scene is frozen", kPadSave, true, true, 0, false},
        {"another button", entity_text::kPadCross, true, false, 0, false},
        {"the save screen's request while a script runs", 0, false, false, 1, true},
        {"nothing", 0, true, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier row wrote, so that the check for the file speaks for this row
        // alone.
        fs::remove(base);
        Overworld scene = quick_scene();
        scene.pad_pressed = c.pressed;
        scene.script_machine.stopped = c.stopped;
        scene.frozen = c.frozen;
        scene.save_request = c.request;
        SaveSlot slot{false, 0, base};
        const Written w = write(scene, &slot);
        ASSERT_TRUE(w.path) << w.path.error().message;
        // A refused button is no error: the result is a success without a path.
        EXPECT_EQ(w.path->has_value(), c.saves);
        EXPECT_EQ(fs::exists(base), c.saves);
        EXPECT_EQ(scene.save_request, 0);  // used up either way
    }
    // Without a save slot nothing is written, and the request is used up.
    Overworld scene = quick_scene();
    scene.save_request = 1;
    const Written w = write(scene, nullptr);
    ASSERT_TRUE(w.path);
    EXPECT_FALSE(*w.path);
    EXPECT_EQ(scene.save_request, 0);
}

TEST(SaveWriter, AMissingActorDropsTheRequest) {
    test::TempDir dir("save-writer");
    SaveSlot slot{false, 0, dir / "slot1.json"};
    Overworld scene = quick_scene();
    scene.pad_pressed = 0;
    scene.save_request = 1;
    scene.save_slot_request = 3;
    // Empty parts have no places for the tamer and the partner, which a save can't do without.
    const Written w = write(scene, &slot, {});
    ASSERT_FALSE(w.path);
    EXPECT_EQ(w.path.error().message, "save dropped: no tamer or partner in the scene");
    // Both requests are used up even though the save failed, so the same error does not come back
    // on the next frame.
    EXPECT_EQ(scene.save_request, 0);
    EXPECT_FALSE(scene.save_slot_request);
    // The missing places are noticed before a file is made, so the folder stays empty and no slot
    // is cached.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_FALSE(slot.cached);
    EXPECT_EQ(w.out, "");
}

// The rows fit a sum on top of 168: triggers 214 and 220 together add 6, 221 adds 3, and 225 adds
// 2 or, failing that, 246 adds 1. So 214, 220, 221 and 225 give 168 + 6 + 3 + 2 = 179, and with
// 246 in place of 225 it is 178. Trigger 220 alone adds nothing, and 225 wins over 246 when both
// are set.
TEST(SaveWriter, AClearDataSave) {
    struct Case {
        std::vector<std::uint32_t> triggers;
        std::uint8_t map;
    } cases[] = {
        {{}, 168},
        {{220}, 168},
        {{220, 214}, 174},
        {{221}, 171},
        {{225}, 170},
        {{246}, 169},
        {{225, 246}, 170},
        {{214, 220, 221, 225}, 179},
        {{214, 220, 221, 246}, 178},
    };
    test::TempDir dir("save-writer");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        Overworld scene = quick_scene();
        for (const std::uint32_t t : c.triggers) vm::set_trigger(scene.script_machine.state, t, true);
        scene.pad_pressed = 0;
        scene.save_request = 1;
        // Asking for slot 0 by number makes every row write the same file, though the folder is
        // shared and the file exists from the second row on.
        scene.save_slot_request = 0;
        scene.clear_data_save = 1;
        SaveSlot slot{false, 0, dir / "slot1.json"};
        const Written w = write(scene, &slot);
        ASSERT_TRUE(w.path) << w.path.error().message;
        // The printed map is the one put into the save, not the scene's own 15.
        EXPECT_EQ(w.out, fmt::format("Saved {}: map {}, day 3 09:05\n", (dir / "slot1.json").string(), c.map));
        const save::Save saved = read_back(dir / "slot1.json");
        EXPECT_EQ(saved.main_state, 2);
        EXPECT_EQ(saved.state.game.trail.screen, c.map);
        EXPECT_EQ(scene.clear_data_save, 0);
        EXPECT_EQ(scene.script_machine.state.game.trail.screen, 15);  // only the save's copy
    }
}

// A read-only save folder. The system refuses the writes unless the test runs
// as root, which passes over permissions; then the file system refuses them.
TEST(SaveWriter, AFailedFileStepCachesNothing) {
    test::TempDir dir("save-writer");
    const fs::path folder = dir / "saves";
    fs::create_directories(folder);
    // Read and execute still let the folder be listed and entered, but a new file can't be created
    // in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    test::FaultyFiles files;
    // The same words the system gives, so the expected message holds whichever of the two refuses
    // the write.
    files.reason = "Permission denied";
    files.torn = false;
    // The save goes to a .tmp name first. A failure at that step means slot1.json itself never
    // appears.
    files.failing = {"write slot1.json.tmp"};
    SaveSlot slot{false, 0, folder / "slot1.json"};
    Overworld scene = quick_scene();
    const Written w = write(scene, &slot, {kPlaces}, files);
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // the folder must be writable again to be cleaned up.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_FALSE(w.path);
    // The error names the save file the player would look for, not the temporary one.
    EXPECT_EQ(w.path.error().message, (folder / "slot1.json").string() + ": Permission denied");
    // The slot is cached after a successful write, not before, so a failed one doesn't tie later
    // saves to it.
    EXPECT_FALSE(slot.cached);
    EXPECT_EQ(w.out, "");
    EXPECT_FALSE(fs::exists(folder / "slot1.json"));
}

// ---- On an engine world ----

// The scene with the field's pad step and the writer, a fixed step a frame,
// the walk queue as its pad, and the tamer and the partner as tagged models.
struct SavingScene {
    engine::App app;

    // The queue moves into the scene and supplies its pad. Leaving out the partner gives a world
    // in which the writer can't find both places.
    SavingScene(WalkQueue queue, const fs::path& base, bool with_partner = true) {
        app.add_plugin(engine::InputPlugin{});
        Overworld scene = Overworld::create({}, std::move(queue));
        scene.script_machine.state.game.trail.screen = 15;
        app.insert_resource(std::move(scene));
        app.insert_resource(SaveSlot{false, 0, base});
        app.add_plugin(FieldPlugin{});
        app.add_plugin(SaveWriterPlugin{});
        // Deterministic time makes a run depend on the number of updates and not on how fast the
        // machine is, so the tests can count frames.
        app.set_time_mode(engine::TimeMode::Deterministic);
        app.set_fixed_hz(50.0);
        spawn(kTamerSlot, {300, 0, -100}, 1024);
        if (with_partner) spawn(kPartnerSlot, {500, 0, -100}, 2048);
    }
    void spawn(std::uint64_t slot, gte::Vec3 at, std::int16_t heading) {
        zendrak::CreatureModel model = test::bench_creature();
        // The place is put into the model's first pose, and the tests expect the same point and
        // heading back in the save. The tag's slot number tells the tamer from the partner.
        model.player.poses[0].translation = at;
        model.player.poses[0].rotation = gte::AngleTriple::of(0, heading, 0);
        app.world().spawn(puppet::Puppet(std::move(model)), SceneModelTag{slot, 0, 0});
    }
    // Returns what was printed during these n updates alone, so a test can tie a line to a stretch
    // of frames.
    std::string frames(int n) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) app.update();
        return testing::internal::GetCapturedStdout();
    }
};

TEST(SaveWriterSystem, TheSaveButtonCountsOnceOnItsFieldFrame) {
    test::TempDir dir("save-writer");
    const fs::path base = dir / "slot1.json";
    // Held for three field frames: pressed on the first of them only.
    SavingScene run(WalkQueue{{0, 2}, {kPadSave, 3}, {0, 2}}, base);
    // The two idle frames at the head of the queue. The remaining five are the three with the
    // button held and two idle ones.
    const std::string out = run.frames(2);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(base));
    // The whole string is compared, so a second save while the button is held would show as a
    // second line. Day 0 08:00 is the clock of a new scene, as only the map was set.
    EXPECT_EQ(run.frames(5), "Saved " + base.string() + ": map 15, day 0 08:00\n");
    const save::Save saved = read_back(base);
    EXPECT_EQ(saved.tamer, (save::Place{{300, 0, -100}, 1024}));
    EXPECT_EQ(saved.partner, (save::Place{{500, 0, -100}, 2048}));
    EXPECT_FALSE(saved.tamer_path);  // no map scene
}

TEST(SaveWriterSystem, WithoutThePartnerTheSaveIsDropped) {
    test::TempDir dir("save-writer");
    const fs::path base = dir / "slot1.json";
    SavingScene run(WalkQueue{{kPadSave, 1}, {0, 3}}, base, false);
    std::string errors;
    // Errors from the writer's system reach this handler and not stdout, so the frames below print
    // nothing.
    run.app.set_error_handler([&errors](const Error& e) { errors += "kq-game: " + e.message + "\n"; });
    EXPECT_EQ(run.frames(4), "");
    // One press gives one message over four frames: the dropped save is not tried again.
    EXPECT_EQ(errors, "kq-game: save dropped: no tamer or partner in the scene\n");
    EXPECT_FALSE(fs::exists(base));
}

}  // namespace
}  // namespace kq::scene_view
