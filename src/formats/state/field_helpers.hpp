#pragma once
// Small rules the field's systems call: the loaded script bytes, the HUD
// panel's slide, the two four-value groups of a map, byte lists, the
// partner's night (its clock, its rest and the limits of its stats), what
// lies next to the tamer (chests and items), the battle line-up of a map
// fight, the text layers and windows of the field menus, the mark table of
// the partner-state slots and a bar's step. Each is a plain function of what
// it is given and changes only that.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/script/scene.hpp"
#include "formats/state/needs.hpp"
#include "formats/state/save.hpp"
#include "formats/text/font.hpp"

namespace kq::scene_view {

using Bytes = std::vector<std::uint8_t>;

// ---- Script bytes and byte lists

// The map's own script when it has one, else the first start-up script, else
// nothing.
Bytes current_script_bytes(const std::optional<Bytes>& map_script, std::span<const Bytes> startup_scripts);

// A text kept with its shown flag.
struct TextBytes {
    std::uint8_t shown = 0;
    std::optional<Bytes> bytes;

    bool operator==(const TextBytes&) const = default;
};

// Clears the shown flag and puts `bytes` in place of the old list.
void replace_text_bytes(TextBytes& record, std::optional<Bytes> bytes);

// `length` bytes of `value`.
Bytes filled_bytes(std::uint8_t value, std::size_t length);

// The low byte of each word, in order.
Bytes decode_words_to_bytes(std::span<const std::uint32_t> words);

// ---- The HUD panel and the map's groups

// Two coordinates: x and y.
using PanelPosition = std::array<std::int16_t, 2>;
inline constexpr PanelPosition kPanelHome = {-135, 75};

// One slide step of the panel: outward +50 x and -50 y, inward the other way;
// x kept in -220..-135 and y in 75..240.
PanelPosition slide_panel(PanelPosition at, bool outward);

// 1 when `value` matches one of entries 0..3 first, 2 when one of entries
// 4..7 first (compared in the order 0, 4, 1, 5, 2, 6, 3, 7), 0 for none.
std::uint8_t group_of(const std::array<std::int32_t, 8>& entries, std::uint8_t value);

// ---- The partner's night

// What the night did: whether a pile was due and dropped, and its slot.
struct NightResult {
    bool handled = false;
    std::uint64_t value = 0;

    bool operator==(const NightResult&) const = default;
};

// Where a pile that falls due in the night goes: the map, the partner's
// tile and its heading.
struct NightPlace {
    std::uint8_t map = 0;
    std::uint8_t tile_x = 0;
    std::uint8_t tile_y = 0;
    std::uint16_t heading = 0;

    bool operator==(const NightPlace&) const = default;
};

// The night: the clock jumps to the partner's wake time (a day passes when
// that time lies before the current one), the evolution hours grow by the
// sleep length, the lifetime loses the hours passed, the next sleep and wake
// times and the next hunger hour are set, sleepiness and hunger end, a pile
// that was due is dropped, and sickness and injury cost their mood.
NightResult advance_partner_clock(save::State& state, const needs::NeedsTables& tables, const NightPlace& place);

// What a rest gives back (tiredness, HP and MP, a little weight), by how
// long the partner was awake and by the map's sleep class `mode` (1 more, 2
// less, 0 plain); two draws on the state's rng.
void recover_after_rest(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t mode);

// Keeps happiness in -100..100, discipline and tiredness in 0..100, energy
// in 0..the kind's energy cap and weight in 1..99.
void clamp_partner_stats(game_state::Partner& partner, const needs::NeedsTables& tables);

// ---- Next to the tamer

// The tile of a world position (x, z), as chests and items keep it.
std::array<std::int32_t, 2> proximity_tile(std::int32_t x, std::int32_t z);

struct SpotFound {
    bool found = false;
    std::size_t index = 0;

    bool operator==(const SpotFound&) const = default;
};

// The first chest (0..7) that is there and whose front tile lies within one
// tile of the tamer's in both axes.
SpotFound chest_at_tamer(const scene::ChestSlots& chests, std::int32_t x, std::int32_t z);

// The first present item (0..10) within one tile of the tamer's in both
// axes. `found` is true only on the first call that finds one after a call
// that found none: `latch` remembers it, and a call finding none clears it.
SpotFound item_at_tamer(const scene::PlacedItems& items, std::uint8_t& latch, std::int32_t x, std::int32_t z);

// ---- The battle line-up of a map fight

struct LineupSetup {
    std::uint8_t fixed = 0;  // nonzero: the three fighters below
    std::array<std::uint8_t, 3> fighters{255, 255, 255};
    std::uint8_t opponent = 0;
    std::uint8_t joins_only = 0;              // nonzero: only candidates with their joins byte 1 fight
    std::uint8_t set_class = 255;             // 1..4, 255 none
    std::array<std::uint8_t, 3> modifiers{};  // chance 0, -50, +20 (the first set one counts)

    bool operator==(const LineupSetup&) const = default;
};

struct LineupCandidate {
    std::uint8_t eligible = 0;
    std::uint8_t stays = 0;
    std::uint8_t benched = 0;
    std::uint8_t joins = 0;
    std::uint8_t fighter = 0;
    std::uint8_t class_index = 0;

    bool operator==(const LineupCandidate&) const = default;
};

struct Lineup {
    Bytes fighters;  // 1 first, at most four
    Bytes waiting;
    Bytes benched;

    bool operator==(const Lineup&) const = default;
};

// Who fights, who waits and who is benched; `chances` holds the twelve
// join chances by set-up class and candidate class.
Lineup pick_battle_lineup(std::span<const std::uint8_t> chances, const LineupSetup& setup,
                          std::span<const LineupCandidate> candidates, std::uint32_t& rng);

// ---- Text layers and windows of the field menus

font::TextLayer two_line_layer(const font::Font& font, std::span<const std::uint8_t> first,
                               std::span<const std::uint8_t> second);
font::TextLayer three_line_layer(const font::Font& font, std::span<const std::uint8_t> first,
                                 std::span<const std::uint8_t> second, std::span<const std::uint8_t> third);

struct FieldWindow {
    font::TextLayer layer;
    Bytes second{0};
    std::array<std::uint32_t, 3> record{};
    std::array<std::int32_t, 4> rect{};  // x, y, width, height
    std::array<std::uint8_t, 6> style{};
    std::array<std::uint8_t, 2> frame{};
    std::uint8_t inverse_flag = 0;
    std::uint8_t wide = 0;

    bool operator==(const FieldWindow&) const = default;
};

FieldWindow new_text_window(const font::Font& font, std::span<const std::uint8_t> text,
                            const std::array<std::uint32_t, 3>& record);
FieldWindow new_name_window(const font::Font& font, std::span<const std::uint8_t> name,
                            const std::array<std::uint32_t, 3>& record, const std::array<std::uint8_t, 6>& style,
                            bool flag, bool wide);

// ---- The mark table and the bar

// {in use, x, y, age}.
using MarkSlot = std::array<std::uint16_t, 4>;
inline constexpr std::size_t kMarkSlots = 60;
using MarkTable = std::array<MarkSlot, kMarkSlots>;
// A slot is freed when its age passes this: it shows 14 frames.
inline constexpr std::uint16_t kMarkAge = 13;

// Puts the low halfwords of x (bits 0..31) and y (bits 32..63) into the
// first free slot; false, and nothing changed, when all 60 are in use.
bool claim_free_slot(MarkTable& table, std::uint64_t packed);
bool slots_all_free(const MarkTable& table);
// Ages every slot in use by one frame and frees those past kMarkAge.
void age_mark_slots(MarkTable& table);

struct Bar {
    std::uint8_t active = 0;
    std::uint16_t step = 0;
    std::uint16_t steps = 0;
    std::uint16_t rate = 0;
    std::uint16_t value = 0;

    bool operator==(const Bar&) const = default;
};
inline constexpr std::uint16_t kBarFull = 160;

// One step: with a rate the bar fills by 160 / rate; else an active bar runs
// down over its steps and ends.
void step_bar(Bar& bar);

}  // namespace kq::scene_view
