#pragma once
// The world operations between the game state and the fixed data set: the
// state of a new game, a loaded save's partner and state, the views of the
// partner and its kind that the status screens show, the card pictures, and
// the texture code of an NPC model slot.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/save.hpp"
#include "formats/state/training.hpp"

namespace kq::main {
struct GameData;
}
namespace kq::scene_view {
struct MapScene;
struct MapField;
struct SceneModel;
struct Overworld;
}  // namespace kq::scene_view

namespace kq::world {

// Gives the play state the start-up tables of the boot executable, which
// every later game keeps; the 78-byte table is also the list of the item
// types the recycled counts refer to (`recycle_kinds`).
void install_start_tables(save::State& state, const game_state::GameStateTables& tables);

// Replaces the game part of the play state with a new game: every field anew
// but the start-up tables (money, counters and records 0, tamer level 0, one
// creature raised, the clock at day 0 8:00 running, the random states at
// their starts, the trail (204, 204, 9, 9), no piles, an empty bag); the
// partner a fresh creature of the data set's partner type with its kind's
// starting moves; the kind's raised trigger (512 + kind); and the daily
// refresh of the script variables (vm::refresh_pstats).
void new_game_state(const main::GameData& data, save::State& state);

// A loaded save's partner kind, names, places and tamer path go into the
// data set; the next map entry places the actors there. A kind of 66 or more
// is refused with "no zendrak type {kind}" and nothing changes.
Status apply_save_partner(main::GameData& data, const save::Save& save);

// The loaded save's state becomes the play state, keeping the running
// start-up tables; the clock runs.
void install_save_state(save::State& play, const save::Save& save);

// The name bytes of the partner type's creature row (empty past the table).
std::vector<std::uint8_t> partner_kind_name(const main::GameData& data);

// The partner's name: the one given at naming, else its kind's default name
// (empty when the kind has none).
std::vector<std::uint8_t> partner_display_name(const main::GameData& data);

// The radius and the second size of the partner type's creature row (0 past
// the table).
std::uint16_t partner_kind_radius(const main::GameData& data);
std::uint16_t partner_kind_second_size(const main::GameData& data);

// The partner as the status screens show it: its names, stats, condition and
// lives; its four move slots (code 255 or a code that names no move is an
// empty slot) with their move entries and names; its learned moves and the
// 16 its kind can learn; its kind's stage, class and three types (none above
// 6). No moves are highlighted.
zendrak_view::PartnerInfo partner_info(const save::State& state, const main::GameData& data);

inline constexpr std::uint64_t kCardBlockSize = 0x7000;
inline constexpr std::uint32_t kCardWidth = 150;
inline constexpr std::uint32_t kCardHeight = 180;

// Card `card`'s picture, 150 x 180 RGBA8 (rows of 600 bytes): the TIM of
// the 28672-byte block `card` of "/CARD/CARD.ALL" (the file is read once and
// kept in the data set), in its first palette, cut or padded to that size.
// A block past the file's end fails with "card past CARD.ALL"; the disc
// reader's and the TIM reader's messages pass as they are.
Result<std::vector<std::uint8_t>> load_card_image(main::GameData& data, std::uint32_t card);

// A copy of creature type `type`'s row; "no zendrak type {type}" past the table.
Result<zendrak::CreatureType> copy_kind_row(const main::GameData& data, std::uint32_t type);

// After a continued save's map entry: the tamer and the partner start their
// idle animation where they stand; when the partner stands on a loaded NPC
// (their boxes of the two kinds' radii overlap), either both go to the exit
// `exit` ("Continue: the partner stood on NPC type {:#x}; both to exit {}",
// the scroll centred on the tamer) for NPC types 1, 2, 15, 16, 29, 30, 43,
// 44, 109, those above 116, 92 on map 155 and 106 on map 85, or else the NPC
// leaves the map ("...; it leaves the map": its slot emptied, its model
// dropped). An exit past 9 fails with "exit must be 0..9"; a failing idle
// start is returned.
Status place_on_continue(scene_view::MapScene& map, const scene_view::MapField& field, std::uint64_t exit);

// The partner's model for creature type `kind`, standing where the
// partner's model stands (at the origin without one), its idle started;
// "no zendrak type {kind}" past the creature table, the model file's path
// with a read or parse failure. Nothing on the scene changes.
Result<scene_view::SceneModel> partner_model_of_kind(const scene_view::MapScene& map, main::GameData& data,
                                                     std::uint8_t kind);

// The partner reborn from egg 0..3 after its death: the newborn's stats by
// the rebirth rule (the scene's keep-stats flag read and cleared), lifetime
// 360 and the evolution, sickness and injury timers 0; its kind becomes the
// partner type, its model is loaded where the old one stood and the scene
// is asked to refresh the partner; then "Rebirth: {old} -> {new} (type {},
// egg {}; HP {}, MP {}, offense {}, defense {}, speed {}, brains {})". A kind
// past the creature table fails with "no zendrak type {kind}" and leaves the
// partner type and model as they were.
Status rebirth_partner(scene_view::Overworld& scene, scene_view::MapScene& map, main::GameData& data, std::uint8_t egg);

// What a training session reads of the partner, with the caller's value.
struct TrainingSnapshot {
    training::TrainingStats stats;
    std::int32_t value = 0;

    bool operator==(const TrainingSnapshot&) const = default;
};
TrainingSnapshot training_snapshot(const save::State& state, const training::KindTables& tables, std::int32_t value);

// A 10 x 10 screen box around the partner's first bone: its background
// pixel through the map camera, less the scroll, less 5; none when the bone
// is at or behind the eye plane (or the model cannot be posed).
struct ScreenBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ScreenBox&) const = default;
};
std::optional<ScreenBox> bone_screen_box(const map::ViewCamera& camera, const std::array<std::uint32_t, 2>& scroll,
                                         const zendrak::CreatureModel& partner);

// The texture code of NPC model slot n (slots above 4 count as 4): with
// k = min(n, 4), page word 22 + k / 2 in bits 0..15, CLUT word 0x7a02 + k in
// bits 16..31, and k again from bit 47 (a v offset of 128 for odd slots).
std::uint64_t pack_count_code(std::uint64_t n);

}  // namespace kq::world
