#pragma once
// The record of one game in progress: the partner creature, the bag, money and
// merit, the tallies of battles, tournaments and fishing, the clock, the two
// random states, the trail of screens and the poop piles. It is one resource
// for the whole run; the save file stores every saved field of it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::game_state {

inline constexpr std::size_t kBagSlots = 30;
inline constexpr std::uint8_t kEmptySlot = 255;
inline constexpr std::uint8_t kMaxStack = 99;

constexpr std::array<std::uint8_t, kBagSlots> empty_slots() {
    std::array<std::uint8_t, kBagSlots> a{};
    a.fill(kEmptySlot);
    return a;
}

// The tamer's bag: thirty slots of (item type, amount, display order number)
// and the number of slots that are in use.
struct Inventory {
    std::array<std::uint8_t, kBagSlots> types = empty_slots();
    std::array<std::uint8_t, kBagSlots> amounts{};
    std::array<std::uint8_t, kBagSlots> names = empty_slots();  // display order numbers
    std::uint8_t size = 0;

    // min(size, 30): only these first slots take part in any operation.
    std::size_t usable_slots() const;
    // The amount of the first usable slot holding `type`, or 0.
    std::uint8_t count_of(std::uint8_t type) const;
    // True when the items went in.
    bool add_item(std::uint8_t type, std::uint8_t count);
    // Takes `count` out of every usable slot holding `type`.
    void remove_item(std::uint8_t type, std::uint8_t count);

    bool operator==(const Inventory&) const = default;
};

inline constexpr std::uint16_t kFramesPerHour = 1200;
inline constexpr std::uint16_t kFramesPerMinute = 20;

// The game's calendar and time of day, and the play time.
struct Clock {
    std::uint8_t year = 0;
    std::int16_t day = 0;
    std::int16_t hour = 8;
    std::int16_t minute = 0;
    std::uint16_t frame = 8 * kFramesPerHour;  // time of day in frames
    std::uint16_t subframe = 0;
    bool running = true;
    std::uint16_t play_frames = 0;
    std::uint16_t play_minutes = 0;
    std::uint16_t play_hours = 0;

    // Advances the play time by one frame (16-bit counters; hours stop at 999).
    void tick_play_time();

    bool operator==(const Clock&) const = default;
};

// The raised creature, field by field in save order.
struct Partner {
    std::uint8_t kind = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::int16_t max_hp = 0;
    std::int16_t max_mp = 0;
    std::int16_t hp = 0;
    std::int16_t mp = 0;
    std::uint32_t condition = 0;
    std::int16_t tiredness = 0;
    std::int16_t happiness = 0;
    std::int16_t discipline = 0;
    std::int16_t energy = 0;
    std::int16_t virus = 0;
    std::int16_t lifetime = 0;
    std::int16_t weight = 0;
    std::int16_t starvation_timer = 0;
    std::uint8_t lives = 0;
    std::array<std::uint8_t, 4> moves{};
    std::array<std::uint32_t, 2> learned{};  // bit n of the 64-bit set = move n: [low 32 bits, high 32 bits]
    std::int16_t age = 0;
    std::int16_t evo_timer = 0;
    std::int16_t food_level = 0;
    std::int16_t poop_level = 0;
    std::int16_t pooping_timer = 0;
    std::int16_t care_mistakes = 0;
    std::int16_t sickness_counter = 0;
    std::int16_t missed_sleep_hours = 0;
    std::int16_t sickness_tries = 0;
    std::int16_t sickness_timer = 0;
    std::int16_t injury_timer = 0;
    std::int16_t sleepy_hour = 0;
    std::int16_t sleepy_minute = 0;
    std::int16_t wakeup_hour = 0;
    std::int16_t wakeup_minute = 0;
    std::int16_t hours_awake_default = 0;
    std::int16_t hours_asleep_default = 0;
    std::int16_t time_awake_today = 0;
    std::int16_t tiredness_sleep_timer = 0;
    std::int16_t sub_tiredness = 0;
    std::int16_t tiredness_hunger_timer = 0;
    std::int16_t next_hunger_hour = 0;
    std::int16_t empty_stomach_timer = 0;
    std::int16_t times_being_sick = 0;
    std::int16_t area_effect_timer = 0;
    std::int16_t train_boost_flag = 0;
    std::int16_t train_boost_value = 0;
    std::int16_t train_boost_timer = 0;
    std::int16_t battles = 0;
    std::int16_t fish_caught = 0;
    std::array<std::int16_t, 6> upgrade_counters{};
    std::int16_t refused_fav_food = 0;
    std::array<std::int16_t, 6> glim_backup{};

    bool operator==(const Partner&) const = default;
};

// One entry of the battle records kept beside the game state.
struct BattleRecord {
    std::uint8_t zendrak = 0;
    std::vector<std::uint8_t> name;  // in the game's text encoding
    std::int16_t hp = 0;
    std::int16_t mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::int16_t discipline = 0;
    std::array<std::uint8_t, 3> moves{};

    bool operator==(const BattleRecord&) const = default;
};

// A poop pile on a map tile; size 0 marks a free slot.
struct Pile {
    std::uint8_t map = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::int8_t size = 0;

    bool operator==(const Pile&) const = default;
};

inline constexpr std::size_t kPileSlots = 100;

struct Piles {
    std::array<Pile, kPileSlots> piles{};
    std::uint64_t current = 0;  // ring cursor: the slot the next dropped pile takes
    // Not saved: world positions (x, z) of piles dropped and not yet shown.
    std::vector<std::array<std::int32_t, 2>> pending_pile_positions;

    bool operator==(const Piles&) const = default;
};

// The current and previous screen and the exits by which they were entered.
// The fourth byte is also the arrival mark that a few fixed changes of map
// set (see note_map_change).
struct Trail {
    std::uint8_t screen = 204;
    std::uint8_t previous_screen = 204;
    std::uint8_t exit = 9;
    std::uint8_t previous_exit = 9;

    // A map change to `map` through exit `entry`: the current screen becomes
    // the previous one, except on the fixed pairs of (left, entered) map
    // whose previous screen is another map (they also set the arrival mark,
    // 6 to 105 excepted); then the new map and exit are current.
    void note_map_change(std::uint8_t map, std::uint8_t entry);

    bool operator==(const Trail&) const = default;
};

// The second random state: two 32-bit states stepped together.
struct CustomRandom {
    std::uint32_t a = 0;
    std::uint32_t b = 0x0013cc25;

    // Steps both states and returns (b << 16) | (a >> 16).
    std::uint32_t next();

    bool operator==(const CustomRandom&) const = default;
};

inline constexpr std::size_t kKindRecords = 66;
inline constexpr std::size_t kExeWordCount = 23;
inline constexpr std::size_t kExeByteCount = 78;

// Bytes 8, 9 and 10 of one 28-byte kind record.
using KindEnergyBytes = std::array<std::uint8_t, 3>;

constexpr std::array<std::int16_t, kExeWordCount> default_exe_words() {
    std::array<std::int16_t, kExeWordCount> a{};
    a.fill(0x7fff);
    return a;
}

// The tables a game state takes from the boot executable at start-up.
struct GameStateTables {
    std::vector<KindEnergyBytes> kind_energy_bytes;
    std::array<std::int16_t, kExeWordCount> exe_word_table = default_exe_words();
    std::vector<std::uint8_t> exe_byte_table;

    bool operator==(const GameStateTables&) const = default;
};

struct GameState {
    // Saved, in save order.
    std::int32_t money = 0;
    std::int16_t merit = 0;
    Inventory inventory;
    Partner partner;
    std::int16_t battles_started = 0;
    std::int16_t battles_fled = 0;
    std::int16_t tournaments_won = 0;
    std::int16_t tournament_wins = 0;
    std::int16_t tournaments_lost = 0;
    std::array<std::int16_t, 8> fish_records{};
    std::uint8_t tamer_level = 0;
    std::uint8_t raised_count = 0;
    Clock clock;
    std::uint32_t rng = 0;
    CustomRandom custom_rng;
    std::optional<std::int16_t> immortal_hour;
    std::uint8_t scold_flag = 0;
    bool skavit_trigger = false;
    Trail trail;
    Piles piles;

    // Runtime only: start-up tables and flags, never saved.
    std::vector<KindEnergyBytes> kind_energy_bytes;
    std::vector<std::uint8_t> exe_byte_table;
    std::array<std::int16_t, kExeWordCount> exe_word_table = default_exe_words();
    std::uint8_t item_evolution_pending = 0;
    // The item types that the 78 recycled counts of the state refer to, in
    // count order: the executable's 78-byte table, given with the start-up
    // tables.
    std::vector<std::uint8_t> recycle_kinds;

    bool operator==(const GameState&) const = default;
};

// One step of the PlayStation generator x = x * 1103515245 + 12345 on `state`;
// returns (x >> 16) & 0x7fff.
std::uint16_t psx_rand(std::uint32_t& state);

// One generator step; the value times 100, shifted right by 15 (0..99).
std::uint8_t percent_draw(std::uint32_t& state);

// Reads the word, kind and byte tables of the boot executable.
Result<GameStateTables> load_tables(const exe::PsxExe& exe);

// The item type of the first food in the bag with a non-zero count, or nothing.
std::optional<std::uint8_t> first_food_in_bag(const Inventory& bag);

// With a chance of `percent` (one draw on `rng`), adds `delta` to the tamer
// level, kept in 0..10.
void chance_adjust_bounded(GameState& state, std::uint8_t percent, std::int8_t delta);

}  // namespace kq::game_state
