#pragma once
// The numbered save files as the title's slot screens see them: the scan of
// the slots and the deletion of one, which keeps the file under a new name.

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/state/save.hpp"
#include "formats/state/save_file.hpp"

namespace kq::main {

// One entry per slot, in slot order; empty where no save could be taken.
using SaveSlots = std::vector<std::optional<save::Save>>;

// The saves of the numbered slots `first` to `last` (both included) of
// `base` (`save::numbered_json_path`). A file that cannot be read gives an
// empty slot silently; one that does not parse prints "{path}: {error}; left
// out" and gives an empty slot.
SaveSlots scan_save_slots(const std::filesystem::path& base, unsigned first, unsigned last,
                          save_file::FileSystem& files = save_file::os_file_system());

// The name a deleted save is kept under, in the save's folder:
// "deleted-{seconds}.json" with the whole seconds of `now` since 1970 (0
// before), or "deleted-{seconds}-2.json", "-3" ... when a file of that name
// exists.
std::string kept_name(std::chrono::system_clock::time_point now, unsigned attempt);

// Deletes the save file of slot `slot` by moving it, in its folder, to the
// first kept name that names no file; the move never replaces a file. Prints
// "Main menu: block {slot + 1} deleted ({path} kept as {new path})", or on a
// failure "Main menu: deleting {path}: {reason}", and returns the new path
// or the failure.
Result<std::filesystem::path> delete_slot_file(const std::filesystem::path& base, unsigned slot,
                                               std::chrono::system_clock::time_point now);

// Carries out the menu's delete request, if it has one: the request is
// taken, the slot emptied in `slots`, and its file deleted as above (a
// failure is only printed; the menu goes on).
void take_delete_request(main_menu::MainMenu& menu, SaveSlots& slots, const std::filesystem::path& base,
                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kq::main
