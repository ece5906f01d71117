// The numbered save files of the slot screens, on real files in a temporary
// folder: the scan, and the deletion that keeps the file under a new name.

#include "game/main/save_slots.hpp"

#include <gtest/gtest.h>

#include "formats/state/save_file.hpp"
#include "formats/text/text.hpp"
#include "support/save_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using std::chrono::system_clock;

// Gives every save the same filled-in contents apart from the tamer's name, so that comparing two
// saves tells which slot a file came from. The name is converted because a save holds it as
// Shift-JIS bytes.
save::Save save_named(const std::string& tamer) {
    save::Save s = test::populated_save();
    s.tamer_name = text::ascii_to_sjis(tamer);
    return s;
}

// Each test gets a folder of its own and works on real files in it. All slot paths derive from one
// base path by the program's own numbering function, so the tests follow its naming instead of
// spelling it out.
class SaveSlotsTest : public testing::Test {
protected:
    test::TempDir dir_{"save-slots"};
    // Built from dir_, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    fs::path base_ = dir_ / "slot1.json";

    fs::path slot_path(unsigned n) const { return save::numbered_json_path(base_, n); }
    // Returns void because ASSERT_TRUE leaves by a plain return. A failed write therefore ends
    // this helper and is recorded, while the calling test runs on.
    void write(unsigned n, const save::Save& s) { ASSERT_TRUE(save_file::write_save(slot_path(n), s)); }
};

// Three kinds of slot come back empty: one without a file and one whose path is a folder, both
// without a word, and one whose text does not parse, which is reported.
TEST_F(SaveSlotsTest, ScanGivesEachReadableSaveAndTellsOfBrokenOnes) {
    write(1, save_named("Ann"));
    write(2, save_named("Bob"));
    write(5, save_named("Cid"));
    test::write_text(slot_path(3), "{ not a save");
    fs::create_directory(slot_path(4));  // cannot be read as a file: left out silently
    testing::internal::CaptureStdout();
    // Both bounds are included: 0 to 14 gives 15 entries.
    const SaveSlots slots = scan_save_slots(base_, 0, 14);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(slots.size(), 15u);
    for (unsigned n = 0; n < 15; ++n) EXPECT_EQ(slots[n].has_value(), n == 1 || n == 2 || n == 5) << "slot " << n;
    EXPECT_EQ(slots[1], save_named("Ann"));
    EXPECT_EQ(slots[5], save_named("Cid"));
    // One line, for the broken file alone.
    const std::string head = slot_path(3).string() + ": save: ";
    ASSERT_EQ(out.rfind(head, 0), 0u) << out;
    // The first newline being the last character proves that exactly one line was printed.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_TRUE(out.ends_with("; left out\n")) << out;
    // A range of slots, and an empty one.
    const SaveSlots some = scan_save_slots(base_, 2, 5);
    // Entries count from the first slot asked for, not from slot 0: for 2 to 5, entry 0 is slot 2
    // and entry 3 is slot 5.
    ASSERT_EQ(some.size(), 4u);
    EXPECT_EQ(some[0], save_named("Bob"));
    EXPECT_EQ(some[3], save_named("Cid"));
    EXPECT_TRUE(scan_save_slots(base_, 3, 2).empty());
}

// A deletion is a rename to "deleted-" and the Unix second. When that name is taken, a number from
// 2 upwards is added until a free one is found.
TEST_F(SaveSlotsTest, DeletingKeepsTheFileUnderANameThatReplacesNothing) {
    write(1, save_named("Ann"));
    write(2, save_named("Bob"));
    write(5, save_named("Cid"));
    // The texts are read before the deletions, since afterwards nothing is left at the slot paths
    // to compare the kept files with.
    const std::string ann = test::read_text(slot_path(1));
    const std::string bob = test::read_text(slot_path(2));
    const std::string cid = test::read_text(slot_path(5));
    const system_clock::time_point now{seconds(1700000000)};
    testing::internal::CaptureStdout();
    const auto first = delete_slot_file(base_, 1, now);
    const auto second = delete_slot_file(base_, 2, now);  // the same second
    // Planted after the second deletion, so that the third finds the plain name, -2 and -3 all
    // taken and has to settle on -4.
    test::write_text(dir_ / "deleted-1700000000-3.json", "someone else's");
    const auto third = delete_slot_file(base_, 5, now);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(second) << second.error().message;
    ASSERT_TRUE(third) << third.error().message;
    EXPECT_EQ(*first, dir_ / "deleted-1700000000.json");
    EXPECT_EQ(*second, dir_ / "deleted-1700000000-2.json");
    EXPECT_EQ(*third, dir_ / "deleted-1700000000-4.json");
    EXPECT_EQ(test::read_text(*first), ann);
    EXPECT_EQ(test::read_text(*second), bob);
    EXPECT_EQ(test::read_text(*third), cid);
    EXPECT_EQ(test::read_text(dir_ / "deleted-1700000000-3.json"), "someone else's");
    EXPECT_FALSE(fs::exists(slot_path(1)));
    EXPECT_FALSE(fs::exists(slot_path(2)));
    EXPECT_FALSE(fs::exists(slot_path(5)));
    // The messages count blocks from 1 where slots count from 0: slot 1 is told as block 2, slot 5
    // as block 6.
    EXPECT_EQ(out, "Main menu: block 2 deleted (" + slot_path(1).string() + " kept as " + first->string() + ")\n" +
                       "Main menu: block 3 deleted (" + slot_path(2).string() + " kept as " + second->string() + ")\n" +
                       "Main menu: block 6 deleted (" + slot_path(5).string() + " kept as " + third->string() + ")\n");
}

// Five seconds before the epoch would give a negative number in the name; it is held at 0 instead.
TEST_F(SaveSlotsTest, AClockBefore1970KeepsTheFileAsSecondZero) {
    write(0, save_named("Ann"));
    testing::internal::CaptureStdout();
    const auto kept = delete_slot_file(base_, 0, system_clock::time_point{seconds(-5)});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(*kept, dir_ / "deleted-0.json");
    // The second argument is the number of the attempt: 1 adds nothing to the name, 7 adds -7.
    EXPECT_EQ(kept_name(system_clock::time_point{seconds(12)}, 1), "deleted-12.json");
    EXPECT_EQ(kept_name(system_clock::time_point{seconds(12)}, 7), "deleted-12-7.json");
}

// Slot 7 is filled in memory but has no file on disk, so the rename fails. The request and the
// slot are cleared all the same, so the failure is told once and not again on the next call.
TEST_F(SaveSlotsTest, AFailedDeletionIsToldAndTheGameGoesOn) {
    main_menu::MainMenu menu = main_menu::MainMenu::create({});
    menu.delete_request = 7;
    SaveSlots slots(15);
    slots[7] = save_named("Ann");
    testing::internal::CaptureStdout();
    take_delete_request(menu, slots, base_, system_clock::time_point{seconds(100)});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Main menu: deleting " + slot_path(7).string() + ": No such file or directory\n");
    EXPECT_FALSE(menu.delete_request);
    EXPECT_FALSE(slots[7]);
    EXPECT_FALSE(fs::exists(dir_ / "deleted-100.json"));
    // Without a request nothing happens.
    testing::internal::CaptureStdout();
    // The first call has used up the request, so this one returns without output; the time can be
    // left to its default.
    take_delete_request(menu, slots, base_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace kq::main
