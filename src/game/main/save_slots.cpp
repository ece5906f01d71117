/*
 * Scans numbered save files into a list of slots and deletes a save by renaming it, so its
 * contents stay on disk. A menu's delete request goes through take_delete_request, which empties
 * the list entry and has delete_slot_file try one kept name after another until a move succeeds, a
 * move fails or the names run out. The list's positions must match the file numbers for both to
 * mean the same save.
 */
#include "game/main/save_slots.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace kq::main {

namespace fs = std::filesystem;

namespace {

// Kept names tried before giving up: far more deletions than one second
// can hold.
constexpr unsigned kKeptNameAttempts = 1000;

enum class Move { Done, Taken, Failed };

// Renames `from` to `to` unless `to` exists. Where the file system cannot
// refuse to replace in the rename itself, a hard link (which never replaces)
// and the removal of the old name do the same.
Move move_no_replace(const fs::path& from, const fs::path& to, int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Move::Done;
    error = errno;
    if (error == EEXIST) return Move::Taken;
    // EINVAL comes from a file system that does not support RENAME_NOREPLACE and ENOSYS from a
    // kernel without the call; only these two go on to the hard link.
    if (error != EINVAL && error != ENOSYS) return Move::Failed;
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return error == EEXIST ? Move::Taken : Move::Failed;
    }
    if (::unlink(from.c_str()) != 0) {
        // Kept before the clean-up below, which may set errno itself. Dropping the new link leaves
        // the save under its old name alone.
        error = errno;
        ::unlink(to.c_str());
        return Move::Failed;
    }
    return Move::Done;
}

}  // namespace

SaveSlots scan_save_slots(const fs::path& base, unsigned first, unsigned last, save_file::FileSystem& files) {
    SaveSlots slots;
    for (unsigned n = first; n <= last && n >= first; ++n) {
        const fs::path path = save::numbered_json_path(base, n);
        std::optional<save::Save> entry;
        if (Result<std::vector<std::uint8_t>> text = files.read(path)) {
            Result<save::Save> parsed = save::from_json(*text);
            if (parsed) {
                entry = std::move(*parsed);
            } else {
                fmt::print("{}: {}; left out\n", path.string(), parsed.error().message);
            }
        }
        // Pushed for unreadable files too, so the entry of slot n stays at position n - first.
        slots.push_back(std::move(entry));
        // Leaving before the increment keeps n from wrapping to 0 when last is the greatest
        // unsigned value.
        if (n == last) break;
    }
    return slots;
}

std::string kept_name(std::chrono::system_clock::time_point now, unsigned attempt) {
    const std::int64_t seconds =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    if (attempt <= 1) return fmt::format("deleted-{}.json", seconds);
    return fmt::format("deleted-{}-{}.json", seconds, attempt);
}

Result<fs::path> delete_slot_file(const fs::path& base, unsigned slot, std::chrono::system_clock::time_point now) {
    const fs::path path = save::numbered_json_path(base, slot);
    const auto fail = [&](const std::string& reason) -> Result<fs::path> {
        fmt::print("Main menu: deleting {}: {}\n", path.string(), reason);
        return io_error("{}: {}", path.string(), reason);
    };
    for (unsigned attempt = 1; attempt <= kKeptNameAttempts; ++attempt) {
        const fs::path kept = path.parent_path() / kept_name(now, attempt);
        int error = 0;
        switch (move_no_replace(path, kept, error)) {
            case Move::Done:
                fmt::print("Main menu: block {} deleted ({} kept as {})\n", slot + 1, path.string(), kept.string());
                return kept;
            // Goes on with the loop's next attempt: when deleted-50.json is taken,
            // deleted-50-2.json is tried.
            case Move::Taken: continue;
            case Move::Failed: return fail(std::strerror(error));
        }
    }
    return fail("every kept name is taken");
}

void take_delete_request(main_menu::MainMenu& menu, SaveSlots& slots, const fs::path& base,
                         std::chrono::system_clock::time_point now) {
    if (!menu.delete_request) return;
    const unsigned slot = *menu.delete_request;
    // Cleared before the work, so a failed deletion is not tried again at the next call.
    menu.delete_request.reset();
    if (slot < slots.size()) slots[slot].reset();
    (void)delete_slot_file(base, slot, now);
}

}  // namespace kq::main
