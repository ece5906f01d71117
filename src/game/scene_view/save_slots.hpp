#pragma once
// The save-slot screens' texts, filled from the scanned slots, and the
// writing of the save the menu asked for. The title chain, the field's save
// screen and the ending use these and touch no save file themselves.

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/state/save.hpp"
#include "formats/state/save_file.hpp"

namespace kq::scene_view {

using Bytes = std::vector<std::uint8_t>;

// Per slot its two lines: the save's tamer name and the game-text name of
// the partner's kind (empty past the name table); two empty lines for an
// empty slot.
std::vector<main_menu::SlotText> slot_names(std::span<const std::optional<save::Save>> slots,
                                            std::span<const Bytes> creature_names);

// Per slot "Year {} Day {}" in game text, the saved year and day each plus
// one; an empty text for an empty slot.
std::vector<Bytes> slot_dates(std::span<const std::optional<save::Save>> slots);

// Replaces the menu's 15 slot entries from the scanned slots: the lines
// (absent for an empty slot), the roster (the save's battle records) and the
// date. Slots past the list are empty.
void rebuild_entry_lists(main_menu::MainMenu& menu, std::span<const std::optional<save::Save>> slots,
                         std::span<const Bytes> creature_names);

// Writes `save` to the numbered file of the slot the menu asked to save into
// (`save::numbered_json_path` of `base`) and returns that path; nothing, and
// no path, when the menu asked for none.
Result<std::optional<std::filesystem::path>> write_save_request(
    const main_menu::MainMenu& menu, const std::filesystem::path& base, const save::Save& save,
    save_file::FileSystem& files = save_file::os_file_system());

}  // namespace kq::scene_view
