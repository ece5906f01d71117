/*
 * Turns scanned save slots into the texts a menu shows, and writes the save a menu asked for.
 * Slots are matched by position throughout: slot_names and slot_dates give one entry per slot,
 * blank for an empty one, and rebuild_entry_lists moves them into the menu at the same index.
 * Writing does not touch those lists, so a new save shows up in them only after a rebuild from
 * fresh slots.
 */
#include "game/scene_view/save_slots.hpp"

#include <fmt/format.h>

#include "formats/text/text.hpp"

namespace kq::scene_view {

std::vector<main_menu::SlotText> slot_names(std::span<const std::optional<save::Save>> slots,
                                            std::span<const Bytes> creature_names) {
    std::vector<main_menu::SlotText> out;
    out.reserve(slots.size());
    for (const std::optional<save::Save>& slot : slots) {
        main_menu::SlotText text;
        if (slot) {
            text.first = slot->tamer_name;
            const std::size_t kind = slot->state.game.partner.kind;
            if (kind < creature_names.size()) text.second = creature_names[kind];
        }
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<Bytes> slot_dates(std::span<const std::optional<save::Save>> slots) {
    std::vector<Bytes> out;
    out.reserve(slots.size());
    for (const std::optional<save::Save>& slot : slots) {
        if (!slot) {
            out.emplace_back();
            continue;
        }
        const game_state::Clock& clock = slot->state.game.clock;
        // Stored year 0 and day 4 read as Year 1 Day 5.
        out.push_back(text::ascii_to_sjis(fmt::format("Year {} Day {}", int{clock.year} + 1, int{clock.day} + 1)));
    }
    return out;
}

void rebuild_entry_lists(main_menu::MainMenu& menu, std::span<const std::optional<save::Save>> slots,
                         std::span<const Bytes> creature_names) {
    // The cut keeps a longer list within the menu's kSlots entries, and min is needed because
    // first must not ask for more than the span holds.
    const std::span<const std::optional<save::Save>> shown = slots.first(std::min(slots.size(), main_menu::kSlots));
    std::vector<main_menu::SlotText> names = slot_names(shown, creature_names);
    std::vector<Bytes> dates = slot_dates(shown);
    for (std::size_t i = 0; i < main_menu::kSlots; ++i) {
        if (i < shown.size() && shown[i]) {
            menu.slot_info[i] = std::move(names[i]);
            menu.slot_rosters[i] = shown[i]->state.battle_records;
            menu.slot_dates[i] = std::move(dates[i]);
        } else {
            // The menu may still hold an earlier scan's save at this index, so an empty slot has
            // to clear it.
            menu.slot_info[i].reset();
            menu.slot_rosters[i].reset();
            menu.slot_dates[i].clear();
        }
    }
}

Result<std::optional<std::filesystem::path>> write_save_request(const main_menu::MainMenu& menu,
                                                                const std::filesystem::path& base,
                                                                const save::Save& save, save_file::FileSystem& files) {
    // The menu is const, so the request stays set and another call writes again until the caller
    // clears it.
    if (!menu.save_request) return std::optional<std::filesystem::path>();
    const std::filesystem::path path = save::numbered_json_path(base, *menu.save_request);
    KQ_CHECK(save_file::write_save(path, save, files));
    return std::optional<std::filesystem::path>(path);
}

}  // namespace kq::scene_view
