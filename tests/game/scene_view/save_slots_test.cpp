// The save-slot screens over real save files in a temporary folder: the
// slot texts from the scan, a deletion chosen with the pad, and the field's
// save prompt writing into an empty slot.

#include "game/scene_view/save_slots.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "game/main/save_slots.hpp"
#include "support/font_builder.hpp"
#include "support/menu_builder.hpp"
#include "support/save_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::scene_view {
namespace {

namespace fs = std::filesystem;
using main_menu::MainMenu;
using std::chrono::seconds;
using std::chrono::system_clock;

// The pad masks are shortened so that a menu walk reads as one line of presses.
constexpr std::uint16_t X = main_menu::kPadCross;
constexpr std::uint16_t U = main_menu::kPadUp;
constexpr std::uint16_t D = main_menu::kPadDown;

Bytes sjis(const std::string& s) { return text::ascii_to_sjis(s); }

// Sets just the four fields the tests vary and leaves the rest as populated_save fills it. Year
// and day count from zero in the save and from one on screen: year 0 and day 2 read "Year 1 Day
// 3".
save::Save save_of(const std::string& tamer, std::uint8_t kind, std::uint8_t year, std::int16_t day) {
    save::Save s = test::populated_save();
    s.tamer_name = sjis(tamer);
    s.state.game.partner.kind = kind;
    s.state.game.clock.year = year;
    s.state.game.clock.day = day;
    return s;
}

// Slots 1, 2 and 5 hold good saves, slot 3 holds a file that does not parse, and slots 0 and 4
// have no file. The tests rely on this layout.
class SaveScreens : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with half
        // the files.
        ASSERT_TRUE(save_file::write_save(path(1), save_of("Ann", 1, 0, 2)));
        ASSERT_TRUE(save_file::write_save(path(2), save_of("Bob", 250, 2, 9)));
        ASSERT_TRUE(save_file::write_save(path(5), save_of("Cid", 2, 1, 0)));
        test::write_text(path(3), "{ broken");
        // The scan prints a line about the file it cannot read. Capturing it keeps the log quiet
        // and lets a test check it.
        testing::internal::CaptureStdout();
        slots_ = main::scan_save_slots(base_, 0, 14);
        scan_trace_ = testing::internal::GetCapturedStdout();
    }

    fs::path path(unsigned n) const { return save::numbered_json_path(base_, n); }
    // Feeds one pad value to each menu step. A 0 is a step with no button, placed after a
    // confirming X before the next input.
    void run(MainMenu& m, std::initializer_list<std::uint16_t> pads) {
        for (const std::uint16_t p : pads) m.step(tables_, font_, p);
    }

    // Must stay above base_, which is built from it: members are initialised in the order they are
    // declared.
    test::TempDir dir_{"save-screens"};
    fs::path base_ = dir_ / "slot1.json";
    main::SaveSlots slots_;
    std::string scan_trace_;
    const main_menu::MainMenuTables tables_ = test::main_menu_tables();
    const font::Font font_ = test::synthetic_font();
};

TEST_F(SaveScreens, TheSlotTextsComeFromTheScan) {
    EXPECT_TRUE(scan_trace_.ends_with("; left out\n")) << scan_trace_;
    MainMenu menu = MainMenu::create(tables_.cursor_lists);
    rebuild_entry_lists(menu, slots_, font_.creature_names);
    EXPECT_EQ(menu.slot_info[1], (main_menu::SlotText{sjis("Ann"), sjis("Bolt")}));
    EXPECT_EQ(menu.slot_dates[1], sjis("Year 1 Day 3"));
    EXPECT_EQ(menu.slot_info[2], (main_menu::SlotText{sjis("Bob"), {}}));  // kind 250: past the names
    EXPECT_EQ(menu.slot_dates[2], sjis("Year 3 Day 10"));
    EXPECT_EQ(menu.slot_info[5], (main_menu::SlotText{sjis("Cid"), sjis("Fang")}));
    // The roster is the save's battle records, taken over unchanged.
    EXPECT_EQ(menu.slot_rosters[5], std::optional<main_menu::Roster>(slots_[5]->state.battle_records));
    // Slot 3 does have a file, but an unreadable one shows the same as none. Slot 14 is the last
    // one scanned.
    for (const std::size_t empty : {0, 3, 4, 14}) {
        EXPECT_FALSE(menu.slot_info[empty]) << empty;
        EXPECT_FALSE(menu.slot_rosters[empty]) << empty;
        EXPECT_TRUE(menu.slot_dates[empty].empty()) << empty;
    }
    // The labels alone: an empty slot has two empty lines and no date.
    const std::optional<save::Save> two[] = {std::nullopt, slots_[1]};
    // Here an empty slot is an empty SlotText, while the menu above holds no value at all for it.
    EXPECT_EQ(slot_names(two, font_.creature_names),
              (std::vector<main_menu::SlotText>{{}, {sjis("Ann"), sjis("Bolt")}}));
    EXPECT_EQ(slot_dates(two), (std::vector<Bytes>{{}, sjis("Year 1 Day 3")}));
    // A rebuild replaces what the menu held.
    main::SaveSlots fewer(2);
    // Slot 5 lies past the end of this two-slot list, yet its old date must go too.
    rebuild_entry_lists(menu, fewer, font_.creature_names);
    EXPECT_FALSE(menu.slot_info[1]);
    EXPECT_TRUE(menu.slot_dates[5].empty());
}

TEST_F(SaveScreens, ADeletionChosenWithThePadMovesTheFileToItsKeptName) {
    MainMenu menu = MainMenu::create(tables_.cursor_lists);
    rebuild_entry_lists(menu, slots_, font_.creature_names);
    const std::string text = test::read_text(path(2));
    // A fixed time, since its seconds become part of the kept file's name.
    const system_clock::time_point now{seconds(1800000000)};
    // Delete, slot 2 (the third row), Yes.
    run(menu, {D, D, X, 0, D, D, X, 0, U, X});
    // The menu steps are given no path. They leave a slot number behind, and take_delete_request
    // does the file work.
    ASSERT_EQ(menu.delete_request, std::optional<std::uint8_t>(2));
    testing::internal::CaptureStdout();
    main::take_delete_request(menu, slots_, base_, now);
    const std::string out = testing::internal::GetCapturedStdout();
    const fs::path kept = dir_ / "deleted-1800000000.json";
    // The message counts blocks from one, so slot 2 is block 3.
    EXPECT_EQ(out, "Main menu: block 3 deleted (" + path(2).string() + " kept as " + kept.string() + ")\n");
    EXPECT_FALSE(fs::exists(path(2)));
    EXPECT_EQ(test::read_text(kept), text);
    EXPECT_FALSE(slots_[2]);
    // The menu goes on with the other saves; a second deletion in the same
    // second keeps both copies.
    run(menu, {0});
    EXPECT_EQ(menu.screen, main_menu::kScreenSlots);
    // One press down now reaches slot 1, where two reached slot 2 before: the cursor starts from
    // the top row again.
    run(menu, {D, X, 0, U, X});
    ASSERT_EQ(menu.delete_request, std::optional<std::uint8_t>(1));
    testing::internal::CaptureStdout();
    main::take_delete_request(menu, slots_, base_, now);
    testing::internal::GetCapturedStdout();
    // The first copy still holds Bob's save, so the second deletion took the "-2" name and did not
    // overwrite it.
    EXPECT_EQ(test::read_text(kept), text);
    EXPECT_TRUE(fs::exists(dir_ / "deleted-1800000000-2.json"));
    EXPECT_EQ(main::scan_save_slots(base_, 0, 14)[5], slots_[5]);
}

TEST_F(SaveScreens, TheFieldSavePromptWritesIntoAnEmptySlot) {
    MainMenu menu = MainMenu::new_field_save(tables_.cursor_lists);
    rebuild_entry_lists(menu, slots_, font_.creature_names);
    const save::Save game = save_of("Dee", 1, 3, 40);
    // With no request on the menu the result is a success holding no path, which callers must tell
    // apart from an error.
    auto nothing = write_save_request(menu, base_, game);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);
    // Save, then the first row: slot 0, which has no file.
    run(menu, {D, X, 0, X});
    ASSERT_EQ(menu.save_request, std::optional<std::uint8_t>(0));
    auto written = write_save_request(menu, base_, game);
    ASSERT_TRUE(written) << written.error().message;
    // Slot 0 is the base path itself.
    EXPECT_EQ(*written, std::optional<fs::path>(base_));
    const auto back = save_file::read_save(base_);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, game);
    // A failed write is the writer's message.
    MainMenu blocked = menu;
    blocked.save_request = 4;
    // A directory standing at slot 4's path keeps the save file from being put there.
    fs::create_directory(path(4));
    const auto failed = write_save_request(blocked, base_, game);
    ASSERT_FALSE(failed);
    // An rfind from position 0 tests for a prefix. The reason after the path depends on the
    // system, so it is left open.
    EXPECT_EQ(failed.error().message.rfind(path(4).string() + ": ", 0), 0u) << failed.error().message;
}

}  // namespace
}  // namespace kq::scene_view
