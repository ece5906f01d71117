/*
 * Carries out the rules on the record of a running game: bag stacking, play time, the trail of
 * screens, random draws and the tables read from the executable. The bag methods look only at the
 * first usable slots, and an order number in `names` is given to a newly filled slot and cleared
 * when that slot empties. Percent draws go through `psx_rand` on the caller's state, so an extra
 * or missing call shifts every later draw from that state. `load_tables` hands its result back and
 * touches no game state.
 */
#include "formats/state/game_state.hpp"

#include <algorithm>
#include <optional>

#include "base/bytes.hpp"
#include "formats/state/partner.hpp"

namespace kq::game_state {

// ---- Inventory ----

std::size_t Inventory::usable_slots() const { return std::min<std::size_t>(size, kBagSlots); }

std::uint8_t Inventory::count_of(std::uint8_t type) const {
    const std::size_t usable = usable_slots();
    for (std::size_t i = 0; i < usable; ++i) {
        if (types[i] == type) return amounts[i];
    }
    return 0;
}

bool Inventory::add_item(std::uint8_t type, std::uint8_t count) {
    const std::size_t usable = usable_slots();
    if (usable == 0) return false;

    for (std::size_t i = 0; i < usable; ++i) {
        if (types[i] != type) continue;
        if (amounts[i] == kMaxStack) return false;
        // The sum is formed in `unsigned`, so it cannot wrap at 255 before the cap applies: 95 +
        // 10 gives 99, the surplus 6 is lost and the call still returns true.
        amounts[i] = static_cast<std::uint8_t>(std::min<unsigned>(amounts[i] + unsigned{count}, kMaxStack));
        return true;
    }

    std::size_t slot = usable;
    for (std::size_t i = 0; i < usable; ++i) {
        if (types[i] == kEmptySlot) {
            slot = i;
            break;
        }
    }
    if (slot == usable) return false;

    types[slot] = type;
    amounts[slot] = count;  // a new slot takes the count as it is, with no cap

    // The smallest order number no usable slot carries; numbers of 30 and
    // more are not in use. When all are taken the slot keeps its number.
    std::array<bool, kBagSlots> taken{};
    for (std::size_t i = 0; i < usable; ++i) {
        if (names[i] < kBagSlots) taken[names[i]] = true;
    }
    // With three usable slots whose order numbers are 0, 255 and 1, the new slot gets 2. The 255
    // of an emptied slot fails the range test above and so reserves nothing.
    for (std::size_t k = 0; k < usable; ++k) {
        if (!taken[k]) {
            names[slot] = static_cast<std::uint8_t>(k);
            break;
        }
    }
    return true;
}

void Inventory::remove_item(std::uint8_t type, std::uint8_t count) {
    if (type == kEmptySlot) return;
    const std::size_t usable = usable_slots();
    for (std::size_t i = 0; i < usable; ++i) {
        if (types[i] != type) continue;
        // Taking exactly the amount held also empties the slot, so a stack never stays behind at
        // 0. The loop goes on after a match, and a second slot of the type loses the full `count`
        // too.
        if (count < amounts[i]) {
            amounts[i] = static_cast<std::uint8_t>(amounts[i] - count);
        } else {
            types[i] = kEmptySlot;
            amounts[i] = 0;
            names[i] = kEmptySlot;
        }
    }
}

// ---- Clock ----

void Clock::tick_play_time() {
    play_frames = static_cast<std::uint16_t>(play_frames + 1);
    // The 16-bit frame counter cannot hold a whole hour (72,000 frames): its
    // wrap to 0 counts as a minute boundary too.
    if (play_frames % kFramesPerHour == 0) {
        play_minutes = static_cast<std::uint16_t>(play_minutes + 1);
        // Boundaries fall at 1200, 2400 and so on up to 64800 (the 54th), then at the wrap (the
        // 55th); the 60th comes at 6000 and starts the new hour with both counters at 0.
        if (play_minutes > 59) {
            play_frames = 0;
            play_minutes = 0;
            play_hours = std::min<std::uint16_t>(static_cast<std::uint16_t>(play_hours + 1), 999);
        }
    }
    // At the cap the minutes are pinned on each tick, so the play time stays at 999:59.
    if (play_hours == 999) play_minutes = 59;
}

// ---- The trail ----

namespace {

// No two rows share the same `left` and `entered`, so at most one applies to a map change even
// though the search does not stop at a match.
struct TrailPair {
    std::uint8_t left = 0;
    std::uint8_t entered = 0;
    std::uint8_t previous = 0;
    std::optional<std::uint8_t> arrival;
};

constexpr std::array<TrailPair, 10> kTrailPairs = {{
    {207, 38, 88, 2},
    {207, 70, 69, 2},
    {207, 79, 17, 1},
    {207, 93, 90, 0},
    {207, 105, 106, 0},
    {207, 119, 118, 1},
    {43, 42, 41, 1},
    {6, 105, 106, std::nullopt},
    {142, 135, 132, 1},
    {5, 12, 13, 1},
}};

}  // namespace

void Trail::note_map_change(std::uint8_t map, std::uint8_t entry) {
    const std::uint8_t left = screen;
    previous_screen = left;
    for (const TrailPair& pair : kTrailPairs) {
        if (pair.left != left || pair.entered != map) continue;
        previous_screen = pair.previous;
        // Without an arrival value `previous_exit` keeps what it held: 207 to 38 sets it to 2,
        // while 6 to 105 changes only the previous screen, to 106.
        if (pair.arrival) previous_exit = *pair.arrival;
    }
    screen = map;
    exit = entry;
}

// ---- Random generators ----

std::uint16_t psx_rand(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint16_t>((state >> 16) & 0x7fff);
}

std::uint8_t percent_draw(std::uint32_t& state) {
    // The largest draw, 32767, gives 3276700 >> 15 = 99, so 100 is never returned; 16384 gives 50.
    return static_cast<std::uint8_t>((std::uint32_t{psx_rand(state)} * 100) >> 15);
}

std::uint32_t CustomRandom::next() {
    // This multiplier differs from the one in `psx_rand`, so the two generators cannot share a
    // step without changing their sequences.
    a = a * 1103515821u + 12345u;
    b = b * 1103515821u + 12345u;
    return (b << 16) | (a >> 16);
}

// ---- Tables of the boot executable ----

namespace {
constexpr std::uint32_t kExeWordTable = 0x80133a3c;
constexpr std::uint32_t kKindRecordTable = 0x80129a2c;
constexpr std::uint64_t kKindRecordTableSize = 1848;
constexpr std::uint64_t kKindRecordSize = 28;
constexpr std::uint32_t kExeByteTable = 0x8013459c;
}  // namespace

Result<GameStateTables> load_tables(const exe::PsxExe& exe) {
    GameStateTables tables;

    KQ_TRY(const exe::View words, exe::exe_address_range(exe, kExeWordTable, 2 * kExeWordCount));
    for (std::size_t i = 0; i < kExeWordCount; ++i) {
        tables.exe_word_table[i] = static_cast<std::int16_t>(bytes::le16(words.data() + 2 * i));
    }

    KQ_TRY(const exe::View kinds, exe::exe_address_range(exe, kKindRecordTable, kKindRecordTableSize));
    // 1848 bytes at 28 each make 66 records.
    const std::size_t records = kinds.size() / kKindRecordSize;
    tables.kind_energy_bytes.reserve(records);
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* record = kinds.data() + r * kKindRecordSize;
        tables.kind_energy_bytes.push_back({record[8], record[9], record[10]});
    }

    KQ_TRY(tables.exe_byte_table, exe::read_bytes(exe, kExeByteTable, kExeByteCount));
    return tables;
}

// ---- Small operations ----

std::optional<std::uint8_t> first_food_in_bag(const Inventory& bag) {
    // The search follows slot order, not the display order in `names`.
    const std::size_t usable = bag.usable_slots();
    for (std::size_t i = 0; i < usable; ++i) {
        const std::uint8_t type = bag.types[i];
        if (type == kEmptySlot) continue;
        // count_of looks at the first slot of the type, which need not be i.
        if (partner::food_entry(type) && bag.count_of(type) != 0) return type;
    }
    return std::nullopt;
}

void chance_adjust_bounded(GameState& state, std::uint8_t percent, std::int8_t delta) {
    // The draw is spent whether or not the level changes. A `percent` of 0 never passes and 100
    // always does, since draws end at 99.
    if (percent_draw(state.rng) >= percent) return;
    // The cast back to a signed byte lets a drop below zero show as negative: level 1 with delta
    // -3 gives -2 and ends at 0, while 9 with +3 gives 12 and ends at 10.
    const auto sum = static_cast<std::int8_t>(static_cast<std::uint8_t>(state.tamer_level + delta));
    state.tamer_level = sum < 1 ? 0 : sum > 10 ? 10 : static_cast<std::uint8_t>(sum);
}

}  // namespace kq::game_state
