#pragma once
// Training at a gym: the texts of the training overlay, the snapshot of the
// partner that the gain formulas read, the gain factor, the gains of a
// normal and of a special-place session, what a Brains rise brings (a
// milestone message or a move to learn) and the hour that passes with every
// session. Pure computation on the game state and the fixed data; random
// draws step the state's `rng` with the PlayStation generator.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/save.hpp"
#include "formats/state/training_slots.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::training {

using Bytes = std::vector<std::uint8_t>;

// The six gyms.
enum class TrainingKind : std::uint8_t { Hp = 0, Offense = 1, Speed = 2, Defense = 3, Mp = 4, Brains = 5 };
inline constexpr std::size_t kGymCount = 6;

// "Hp", "Offense", "Speed", "Defense", "Mp", "Brains": how trace lines name a gym.
std::string_view debug_text(TrainingKind gym);

// Stat indices of gains and of `upgrade_counters`.
inline constexpr std::size_t kHp = 0;
inline constexpr std::size_t kMp = 1;
inline constexpr std::size_t kOffense = 2;
inline constexpr std::size_t kDefense = 3;
inline constexpr std::size_t kSpeed = 4;
inline constexpr std::size_t kBrains = 5;

// The stat each gym raises, by gym number.
inline constexpr std::array<std::uint8_t, kGymCount> kGymStat = {0, 2, 4, 3, 1, 5};
constexpr std::uint8_t gym_stat(TrainingKind gym) { return kGymStat[static_cast<std::size_t>(gym)]; }

// TRN_REL.BIN is a raw memory image loaded at this address.
inline constexpr std::uint32_t kTrnRelBase = 0x80088800;
inline constexpr std::array<std::uint32_t, 7> kTextAddresses = {
    0x80090254, 0x80090264, 0x80090278, 0x8009028c, 0x800902a8, 0x800902c4, 0x80090350,
};

// The seven texts, in the game's 2-byte encoding: 0 the headline for
// crossing 100, 1 for 200, 2 for 300 or 400, 3 the extra line at 300, 4 the
// headline for 500, 5 the closing line of every milestone, 6 the line after
// a learned move's name.
struct TrainingTexts {
    std::array<Bytes, 7> texts;

    bool operator==(const TrainingTexts&) const = default;
};

// Reads the seven texts from the bytes of /TRN_REL.BIN. Each runs from its
// address to the first zero byte or the end of the file (one that starts at
// the end is empty). Fails with "0x{:08x} is outside TRN_REL.BIN".
Result<TrainingTexts> load_tables(std::span<const std::uint8_t> trn_rel);

// The per-kind tables of the fixed data set that training reads.
inline constexpr std::size_t kKindEntryBytes = 26;
struct KindTables {
    std::vector<std::array<std::uint8_t, kKindEntryBytes>> kinds;  // the creature-kind table
    std::vector<std::uint8_t> levels;                              // one level byte a kind

    // Byte `index` of the kind's entry; 0 beyond the table.
    std::uint8_t kind_byte(std::uint8_t kind, std::size_t index) const;
    // The kind's level byte; 0 beyond the list.
    std::uint8_t level(std::uint8_t kind) const;
};

// The snapshot of the partner that every gain formula reads.
struct TrainingStats {
    bool boost_a = false;  // trigger 219
    bool boost_b = false;  // trigger 251
    std::array<std::int16_t, 6> upgrade_counters{};
    std::uint16_t train_boost_flag = 0;
    std::int16_t train_boost_value = 0;
    std::int16_t tiredness = 0;
    bool has_item_33 = false;    // the first bag slot of item 33 holds some
    std::uint8_t attribute = 0;  // byte 23 of the kind's entry
    std::uint8_t level = 0;

    bool operator==(const TrainingStats&) const = default;
};

inline constexpr std::size_t kBoostTriggerA = 219;
inline constexpr std::size_t kBoostTriggerB = 251;
inline constexpr std::uint8_t kTrainingItem = 33;
inline constexpr std::size_t kAttributeByte = 23;
inline constexpr std::size_t kEnergyCapByte = 16;

// The snapshot of the state's partner.
TrainingStats make_stats(const save::State& state, const KindTables& tables);

// What a session gives: six gains in stat order, the tiredness added and the
// energy and happiness taken.
struct TrainingGains {
    std::array<std::int16_t, 6> gains{};
    std::uint16_t tiredness = 0;
    std::uint16_t energy_cost = 0;
    std::uint16_t happiness_cost = 0;

    bool operator==(const TrainingGains&) const = default;
};

// The multiplier of an ordinary session (a bonus try uses the slot payout).
inline constexpr std::int32_t kPlainMultiplier = 10;

// The gain factor of factor type 0..5 (types above 5 take no boost); with
// `plain` non-zero the boosts are left out.
std::uint32_t gain_factor(const TrainingStats& stats, std::uint8_t type, std::int16_t plain);

// The gains of a session at a gym, `multiplier` in tenths.
TrainingGains session_gains(TrainingKind gym, const TrainingStats& stats, std::int32_t multiplier);

// The gains of a special-place session at gym 0..4 with its bonus kind
// (1, 3 or 8); none for gym 5 and above.
std::optional<TrainingGains> bonus_gains(std::uint8_t gym, std::int16_t bonus_kind, const TrainingStats& stats,
                                         std::int32_t multiplier);

// What a Brains rise from `before` by `gain` brings.
inline constexpr std::uint8_t kMoveChance = 0;
inline constexpr std::uint8_t kMilestone = 1;
inline constexpr std::uint8_t kNothing = 2;
std::uint8_t classify_rise(std::int16_t before, std::int16_t gain);

// The move classes in the order they are offered, and the learning chance in
// percent by position in the class row and by class slot.
inline constexpr std::size_t kMoveClasses = 7;
inline constexpr std::array<std::array<std::uint8_t, 8>, kMoveClasses> kClassMoves = {{
    {2, 5, 0, 4, 3, 1, 6, 7},
    {43, 44, 42, 46, 45, 41, 40, 47},
    {12, 10, 13, 9, 11, 14, 8, 15},
    {37, 38, 32, 35, 34, 36, 39, 33},
    {23, 19, 20, 21, 18, 16, 17, 22},
    {24, 26, 31, 27, 30, 28, 25, 29},
    {55, 49, 50, 53, 54, 51, 52, 56},
}};
inline constexpr std::array<std::array<std::uint8_t, 3>, 8> kLearnChance = {{
    {0, 15, 10},
    {25, 13, 8},
    {22, 11, 7},
    {20, 9, 5},
    {18, 8, 2},
    {15, 7, 0},
    {12, 6, 0},
    {10, 5, 0},
}};
inline constexpr std::size_t kClassSlotByte = 18;  // bytes 18..20 of the kind's move record
inline constexpr std::uint8_t kEmptyClassSlot = 255;

struct MovePick {
    bool learned = false;
    std::uint8_t move = 0;

    bool operator==(const MovePick&) const = default;
};

// Chooses the move a Brains rise may teach the kind from its move record and
// draws once from `rng` (none drawn for a kind without a record).
MovePick pick_move_to_learn(std::uint8_t kind, std::uint64_t learned, const partner::Techniques& records,
                            std::uint32_t& rng);

// The milestone message for the highest hundred mark (100..500) that the
// rise crosses; none when it crosses none.
std::optional<font::TextLayer> milestone_rewards(const font::Font& font, const TrainingTexts& texts,
                                                 std::int16_t before, std::int16_t gain);

// The learned-move message: the name and text 6 in a layer, and the three
// pieces to copy from it onto the screen.
struct ResultText {
    font::TextLayer layer;
    std::array<dialogue::TextBoxEntry, 3> pieces{};
};
ResultText layout_result_text(const font::Font& font, const TrainingTexts& texts,
                              std::span<const std::uint8_t> move_name);

// The game hour that a session takes and what it does to the partner. The
// clock is set from the session's start (`start_frame`, `start_hour`); the
// day wraps after day 29 as the clock's does.
void after_session(save::State& state, const KindTables& tables, std::int16_t start_frame, std::int16_t start_hour,
                   const TrainingGains& gains, bool special_place);

// ---- The training session ----

// A place on the ground: world x and z.
struct GroundXZ {
    std::int16_t x = 0;
    std::int16_t z = 0;

    bool operator==(const GroundXZ&) const = default;
};

// A world point x, y, z.
using WorldPoint = std::array<std::int16_t, 3>;

// A walk target packed into one word: x in the low half, z in the high half;
// the target 1 sends the partner back to its post.
using PackedTarget = std::uint32_t;
inline constexpr PackedTarget kPostTarget = 1;
constexpr PackedTarget pack_target(GroundXZ p) {
    return static_cast<std::uint16_t>(p.x) | static_cast<PackedTarget>(static_cast<std::uint16_t>(p.z)) << 16;
}

struct PropRange {
    std::uint8_t first = 0;
    std::uint8_t count = 0;

    bool operator==(const PropRange&) const = default;
};

inline constexpr std::uint8_t kGymSession = 0;
inline constexpr std::uint8_t kSpecialPlaceSession = 1;
inline constexpr std::uint8_t kNoSession = 2;

// Actors of the training scene.
inline constexpr std::uint8_t kTamer = 0;
inline constexpr std::uint8_t kPartner = 1;

// The session's frame count at which the exercise ends (without slots).
inline constexpr std::int32_t kSessionFrames = 1200;
// The pad bit that ends the exercise at once.
inline constexpr std::uint16_t kEndPadBit = 0x10;

struct WalkCache {
    std::uint8_t actor = 0;
    PackedTarget target = 0;
    bool arrived = false;

    bool operator==(const WalkCache&) const = default;
};

// One training session in the scene.
struct TrainingSession {
    std::uint8_t session_kind = kNoSession;
    std::uint8_t gym = 0;  // TrainingKind
    std::uint8_t stage = 0;
    std::uint8_t partner_kind = 0;
    bool slot = false;  // a bonus try, driven by the slot machine
    bool done = false;
    std::int32_t frames = 0;                       // the training clock
    std::int32_t wait = 0;                         // a 20-frame counter
    std::int32_t beat = 0;                         // frames of the current animation cycle
    std::int32_t lift = 0;                         // a second cycle counter
    std::array<std::int16_t, 2> offset{};          // the equipment's dx, dy in screen pixels
    std::array<std::int16_t, 2> applied_offset{};  // the offset last applied
    GroundXZ point_a;                              // in front of the equipment
    GroundXZ point_b;                              // the partner's post
    PropRange props;                               // the scene props of the equipment
    // Special places only.
    std::uint16_t map = 0;
    std::int16_t map_value = 0;
    std::int16_t bonus_kind = 0;
    std::uint8_t burst_count = 0;
    std::array<WorldPoint, 3> burst_points{};
    std::array<PropRange, 2> prop_ranges{};
    std::optional<WalkCache> walk;

    bool operator==(const TrainingSession&) const = default;
};

// A normal gym session for `gym` (0..5; a larger number is taken modulo 6).
TrainingSession gym_setup(TrainingKind gym, std::uint8_t partner_kind);

// A special-place session for (gym, map), with the map value of the map
// table; session kind 2 (none) for a pair without a place.
TrainingSession gym_setup_for_kind(std::uint8_t gym, std::uint8_t partner_kind, std::uint16_t map,
                                   std::int16_t map_value);

// Where the slot machine window opens on a map; the id is a gym's stat.
struct MapSpot {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t id = 0;

    bool operator==(const MapSpot&) const = default;
};
std::vector<MapSpot> map_spots(std::uint16_t map);

// The partner's training animation and its cycle length by kind. Only the
// first fourteen kinds have entries of their own; every other kind uses
// (46, 10).
struct TrainingAnimation {
    std::uint8_t animation = 0;
    std::uint8_t cycle = 0;

    bool operator==(const TrainingAnimation&) const = default;
};
TrainingAnimation training_animation(std::uint8_t kind);

// The scene's spark slots: 60 records of eight halfwords, free when the
// first halfword is 0. A spark is {1, x, y, 0, ...}.
using SparkRecord = std::array<std::int16_t, 8>;
using SparkSlots = std::array<SparkRecord, 60>;

// Takes the first free record and fills it; false when none is free.
bool claim_free_slot(SparkSlots& slots, const SparkRecord& record);

// The burst pool of the training effects: four entries, free in state 2.
struct Burst {
    std::uint8_t state = 2;
    WorldPoint point{};
    std::uint16_t spread = 0;
    std::uint8_t kind = 0;    // 0, 1, 2
    std::uint8_t colour = 0;  // index into kBurstColours
    std::uint8_t age = 0;

    bool operator==(const Burst&) const = default;
};
inline constexpr std::uint8_t kBurstLive = 0;
inline constexpr std::uint8_t kBurstFree = 2;
using BurstPool = std::array<Burst, 4>;
inline constexpr std::array<std::uint8_t, 3> kBurstLives = {19, 22, 14};
inline constexpr std::array<std::array<std::uint8_t, 3>, 7> kBurstColours = {{
    {255, 110, 70},
    {255, 110, 70},
    {200, 200, 100},
    {204, 0, 136},
    {50, 50, 255},
    {150, 150, 150},
    {255, 110, 110},
}};

// Starts a burst at `point` in the first free entry: its spread, kind and
// colour are three draws from `rng`. False (and nothing drawn) when all four
// are live.
bool start_burst(BurstPool& pool, WorldPoint point, std::uint32_t& rng);

// What the stage machine may touch in the scene this frame. The scene builds
// one each frame; a test records the calls.
class TrainingHost {
public:
    TrainingHost(SparkSlots& sparks, BurstPool& pool, std::optional<training_slots::SlotMachine>& slots,
                 std::uint32_t& rng)
        : sparks(sparks), pool(pool), slots(slots), rng(rng) {}
    virtual ~TrainingHost() = default;

    // The session's output: the gym trained (255 = no result yet), the
    // multiplier of its gains, and whether it has ended.
    std::uint8_t result_gym = 255;
    std::int16_t multiplier = 0;
    bool done = false;
    // Raised at the Speed gym's special place while the partner runs off.
    bool sound_request = false;
    // The scene's result display has finished.
    bool results_shown = true;
    // Pad bits held this frame.
    std::uint16_t held_pad = 0;

    SparkSlots& sparks;
    BurstPool& pool;
    std::optional<training_slots::SlotMachine>& slots;
    std::uint32_t& rng;  // the game state's generator

    // Starts animation n of the actor's model (a failure is the scene's to report).
    virtual void play_animation(std::uint8_t actor, std::uint16_t n) = 0;
    // Turns the actor to a 12-bit angle.
    virtual void set_heading(std::uint8_t actor, std::uint16_t angle) = 0;
    // Sets the actor's training flag and stamps it with the frame.
    virtual void set_actor_flag(std::uint8_t actor, bool on) = 0;
    // Turns the actor toward the other one.
    virtual void face_equipment(std::uint8_t actor, std::uint8_t toward) = 0;
    // Turns the camera to a point, or to the partner, over 10 frames.
    virtual void look_at(std::optional<GroundXZ> point) = 0;
    // Orders a walk; true once the actor has arrived.
    virtual bool walk_to(std::uint8_t actor, PackedTarget target) = 0;
    virtual bool partner_on_screen() = 0;
    virtual std::optional<std::array<std::int16_t, 2>> partner_screen_point() = 0;
    virtual void set_partner_position(std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void show_props(std::uint8_t first, std::uint8_t count, bool on) = 0;
    // Moves the equipment props by the offset from their original places.
    virtual void shift_equipment(std::int16_t dx, std::int16_t dy) = 0;
    // A spark burst in the effect pool (`start_burst`).
    virtual void burst(WorldPoint point) = 0;
    virtual void queue_sound(std::uint16_t code) = 0;
    // Opens the slot machine at the spot of `stat` (`training_slots::start`).
    virtual void start_slots(std::int16_t stat) = 0;
};

// One frame of the session.
void session_step(TrainingSession& session, TrainingHost& host);
// Hands the result over: the gym and the multiplier (the slot payout in a
// bonus try, else 10); the camera turns to the partner.
void finish(TrainingSession& session, TrainingHost& host, std::uint8_t gym);
// Ends the session: done, both actors' training flags on.
void end(TrainingSession& session, TrainingHost& host);

// When `frames` is a multiple of `every`, places `count` sparks from (x, y),
// each 50 lower and `spread` further than the one before, scattered by a
// generator percent.
void emit_sparks(TrainingHost& host, std::int32_t frames, std::int32_t every, std::int32_t x, std::int32_t y,
                 std::int32_t spread, std::int32_t count);
// Zeroes the first halfword of every spark slot.
void clear_sparks(SparkSlots& slots);
// A burst at each point.
void bursts_at(TrainingHost& host, std::span<const WorldPoint> points);

}  // namespace kq::training
