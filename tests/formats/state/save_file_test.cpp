#include "formats/state/save_file.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/faulty_files.hpp"
#include "support/save_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::save_file {
namespace {

namespace fs = std::filesystem;

// The file read back by hand, past the writer's own reader.
Result<save::Save> read_back(const fs::path& p) {
    const std::string text = test::read_text(p);
    return save::from_json(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Three different saves: the backup on the disk before, the save on the disk
// before, and the one written now.
save::Save older_save() {
    save::Save s = test::populated_save();
    s.state.game.money = 11;
    return s;
}
save::Save old_save() { return test::populated_save(); }
save::Save new_save() {
    save::Save s = test::populated_save();
    s.state.game.money = 777;
    s.state.game.clock.day = 12;
    s.tamer_name = {1, 2, 3, 4, 5};
    return s;
}

// A folder of its own for each test, removed at the end.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / ("kq-save-file-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_ / "saves", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // A previous save at `path`, written by the writer itself.
    void put_old_save(const fs::path& path) {
        auto written = write_save(path, old_save());
        ASSERT_TRUE(written) << written.error().message;
        fs::remove(with_suffix(path, ".bak"));
    }
    // A previous save at `path` with an older backup beside it.
    void put_old_save_and_backup(const fs::path& path) {
        ASSERT_TRUE(write_save(path, older_save()));
        ASSERT_TRUE(write_save(path, old_save()));
    }

    // The names of the files in `folder`.
    static std::set<std::string> names_in(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    // The file at `path` is the whole text of `expected` and reads back as it.
    static void expect_holds(const fs::path& path, const save::Save& expected, const char* what) {
        EXPECT_EQ(test::read_text(path), test::save_text(expected)) << what;
        auto back = read_back(path);
        ASSERT_TRUE(back) << what << ": " << back.error().message;
        EXPECT_EQ(*back, expected) << what;
    }

    fs::path root_;
};

using test::FaultyFiles;

// ---- Writing ----

TEST_F(SaveFileTest, FirstSaveCreatesTheFoldersAndMakesNoBackup) {
    const fs::path path = root_ / "a" / "b" / "saves" / "slot1.json";
    auto written = write_save(path, new_save());
    ASSERT_TRUE(written) << written.error().message;
    expect_holds(path, new_save(), "the save");
    EXPECT_FALSE(fs::exists(with_suffix(path, ".bak")));
    EXPECT_FALSE(fs::exists(with_suffix(path, ".tmp")));
    EXPECT_EQ(with_suffix(path, ".tmp").filename(), "slot1.json.tmp");
}

TEST_F(SaveFileTest, LaterSavesKeepThePreviousOneAsTheBackup) {
    const fs::path path = root_ / "saves" / "slot2.json";
    save::Save third = new_save();
    third.state.game.money = 3;

    ASSERT_TRUE(write_save(path, old_save()));
    // A temporary file left by an earlier failed save does not get in the way.
    test::write_text(with_suffix(path, ".tmp"), "{\"torn");
    ASSERT_TRUE(write_save(path, new_save()));
    expect_holds(path, new_save(), "second save");
    expect_holds(with_suffix(path, ".bak"), old_save(), "backup of the first");
    EXPECT_FALSE(fs::exists(with_suffix(path, ".tmp")));

    ASSERT_TRUE(write_save(path, third));
    expect_holds(path, third, "third save");
    expect_holds(with_suffix(path, ".bak"), new_save(), "backup of the second replaces the first");
}

// Whichever step fails, the write ends with "{save path}: {reason}", the
// save's own file still holds a whole save (the previous one for every step
// up to its rename, the new one after it), the backup a whole one (the older
// backup up to the backup's rename, then the previous save), and no
// temporary file stays, even when a torn one was left by the failing write.
TEST_F(SaveFileTest, EveryFailingStepLeavesAWholeSaveAndBackup) {
    const fs::path folder = root_ / "saves";
    const fs::path path = folder / "slot1.json";
    const fs::path backup = with_suffix(path, ".bak");
    struct Case {
        const char* step;
        bool new_save_in_place;
        bool old_save_in_backup;
    } cases[] = {
        {"mkdir saves", false, false},
        {"write slot1.json.tmp", false, false},
        {"read slot1.json", false, false},
        {"write slot1.json.bak.tmp", false, false},
        {"rename slot1.json.bak.tmp", false, false},
        {"rename slot1.json.tmp", false, true},
        {"sync saves", true, true},
    };

    // The table names every step of a save over an earlier one.
    put_old_save_and_backup(path);
    FaultyFiles clean;
    ASSERT_TRUE(write_save(path, new_save(), clean));
    std::set<std::string> steps(clean.log.begin(), clean.log.end());
    steps.erase("exists slot1.json");
    std::set<std::string> named;
    for (const auto& c : cases) named.insert(c.step);
    EXPECT_EQ(steps, named);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        fs::remove_all(folder);
        put_old_save_and_backup(path);
        FaultyFiles files;
        files.failing = {c.step};
        auto written = write_save(path, new_save(), files);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, path.string() + ": No space left on device");
        EXPECT_EQ(written.error().kind, ErrorKind::Io);
        expect_holds(path, c.new_save_in_place ? new_save() : old_save(), "the save");
        expect_holds(backup, c.old_save_in_backup ? old_save() : older_save(), "the backup");
        EXPECT_EQ(names_in(folder), (std::set<std::string>{"slot1.json", "slot1.json.bak"}));
    }

    // A temporary file that cannot be removed stays, and the step's own
    // reason is the message.
    fs::remove_all(folder);
    put_old_save_and_backup(path);
    FaultyFiles stuck;
    stuck.failing = {"write slot1.json.bak.tmp", "remove slot1.json.bak.tmp"};
    auto written = write_save(path, new_save(), stuck);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, path.string() + ": No space left on device");
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"slot1.json", "slot1.json.bak", "slot1.json.bak.tmp"}));
    expect_holds(backup, older_save(), "the backup");
}

// Faults the system itself reports, whoever runs the test.
TEST_F(SaveFileTest, SystemFaultsAreMessages) {
    // The temporary file's name is taken by a folder: the write fails.
    const fs::path path = root_ / "saves" / "slot1.json";
    put_old_save(path);
    fs::create_directories(with_suffix(path, ".tmp") / "inside");
    auto written = write_save(path, new_save());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, path.string() + ": Is a directory");
    expect_holds(path, old_save(), "after the failed temporary write");
    EXPECT_FALSE(fs::exists(with_suffix(path, ".bak")));

    // The save folder's name is taken by a file: the folder cannot be made.
    test::write_text(root_ / "plain", "x");
    const fs::path inside = root_ / "plain" / "slot1.json";
    auto blocked = write_save(inside, new_save());
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, inside.string() + ": Not a directory");
    EXPECT_EQ(test::read_text(root_ / "plain"), "x");

    auto folder = write_save(root_ / "saves" / "", new_save());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message, (root_ / "saves" / "").string() + ": the save path names no file");
}

// A read-only save folder. The system refuses the writes unless the test runs
// as root, which passes over permissions; then the refusal is injected at each
// operation that would change the folder, as the system would give it.
TEST_F(SaveFileTest, ReadOnlyFolderKeepsThePreviousSave) {
    const fs::path folder = root_ / "saves";
    const fs::path path = folder / "slot1.json";
    put_old_save(path);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    FaultyFiles files;
    files.reason = "Permission denied";
    files.torn = false;
    if (::geteuid() == 0) {
        files.failing = {"write slot1.json.tmp", "write slot1.json.bak.tmp", "rename slot1.json.bak.tmp",
                         "rename slot1.json.tmp"};
    }
    auto written = write_save(path, new_save(), files);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, path.string() + ": Permission denied");
    expect_holds(path, old_save(), "in the read-only folder");
    EXPECT_FALSE(fs::exists(with_suffix(path, ".bak")));
}

// ---- Reading ----

TEST_F(SaveFileTest, ReadSave) {
    const fs::path path = root_ / "saves" / "slot1.json";
    ASSERT_TRUE(write_save(path, new_save()));
    auto back = read_save(path);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, new_save());

    test::write_text(root_ / "torn.json", test::save_text(new_save()).substr(0, 100));
    test::write_text(root_ / "v2.json", "{\"version\": 2}");
    fs::create_directories(root_ / "folder.json");
    struct Case {
        fs::path file;
        std::string message;
    } cases[] = {
        {root_ / "absent.json", (root_ / "absent.json").string() + ": No such file or directory"},
        {root_ / "folder.json", (root_ / "folder.json").string() + ": Is a directory"},
        {root_ / "torn.json",
         "save: syntax error while parsing array - unexpected end of input; expected ']' at line 11 column 6"},
        {root_ / "v2.json", "save version 2 (this build reads 1)"},
    };
    for (const auto& c : cases) {
        auto s = read_save(c.file);
        ASSERT_FALSE(s) << c.file;
        EXPECT_EQ(s.error().message, c.message) << c.file;
    }
}

// ---- Slots ----

TEST_F(SaveFileTest, FirstFreeSlot) {
    const fs::path base = root_ / "saves" / "slot1.json";
    struct Case {
        const char* what;
        std::vector<unsigned> present;
        std::optional<unsigned> cached;
        unsigned slot;
    } cases[] = {
        {"no files", {}, std::nullopt, 0},
        {"slot 0 taken", {0}, std::nullopt, 1},
        {"a gap", {0, 1, 2, 4}, std::nullopt, 3},
        {"only later slots", {1, 2}, std::nullopt, 0},
        {"the cached slot wins", {}, 6, 6},
        {"the cached slot even when taken", {0, 1, 2}, 2, 2},
        {"all fifteen taken", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, std::nullopt, 0},
        {"all fifteen and a sixteenth", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        fs::remove_all(base.parent_path());
        fs::create_directories(base.parent_path());
        for (unsigned n : c.present) test::write_text(save::numbered_json_path(base, n), "{}");
        EXPECT_EQ(first_free_slot(base, c.cached), c.slot) << c.what;
    }
}

}  // namespace
}  // namespace kq::save_file
