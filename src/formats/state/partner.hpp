#pragma once
// The partner's care rules outside the per-frame needs: the shared lookups by
// kind and the next hunger hour, what items and food do to the partner and
// whether it refuses them, the weight lost by pooping and the distance bands
// of the field, and the changes that follow a battle. Every function is pure
// over the game state and tables passed in; random draws step the state's
// `rng` with the PlayStation generator.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/needs.hpp"
#include "formats/state/save.hpp"

namespace kq::map {
struct ViewCamera;
}

namespace kq::partner {

// Bits of the Partner field `condition`.
inline constexpr std::uint32_t kSleepy = 0x01;
inline constexpr std::uint32_t kTired = 0x02;
inline constexpr std::uint32_t kHungry = 0x04;
inline constexpr std::uint32_t kNeedsPoop = 0x08;
inline constexpr std::uint32_t kUnhappy = 0x10;
inline constexpr std::uint32_t kInjured = 0x20;
inline constexpr std::uint32_t kSick = 0x40;

// ---- Lookups by kind (zeros, and unused hunger hours, beyond the tables) ----

needs::KindRecord kind_record(const needs::NeedsTables& tables, std::uint8_t kind);
std::uint8_t kind_stage(const needs::NeedsTables& tables, std::uint8_t kind);
// The class byte that selects the kind's sleep schedule; 0 beyond the table.
std::uint8_t kind_attribute(const needs::NeedsTables& tables, std::uint8_t kind);

// Sets `next_hunger_hour` from the clock and the kind's stage and hunger
// hours, and `food_level` to the game minutes until it.
void next_hunger_hour(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t kind);

// ---- Feeding and items ----

// One row of the program's food table.
struct FoodEntry {
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::int16_t energy = 0;
    std::int16_t tiredness_down = 0;
    std::int16_t happiness = 0;
    std::int16_t discipline = 0;
    std::int16_t weight = 0;
    std::int16_t lifetime = 0;
    std::int16_t max_hp = 0;
    std::int16_t max_mp = 0;
    std::int16_t hp = 0;
    std::int16_t mp = 0;
    std::int16_t boost_flag = 0;
    std::int16_t boost_value = 0;
    std::int16_t boost_minutes = 0;
    std::int16_t sick_chance = 0;  // percent
    std::uint8_t item = 0;
    std::uint8_t padding = 0;

    bool operator==(const FoodEntry&) const = default;
};

inline constexpr std::size_t kFoodRows = 35;

// The 35 rows, in item order (38..70, 121, 122).
const std::array<FoodEntry, kFoodRows>& food_table();
// The food table row of an item; none for a code that is not food.
std::optional<FoodEntry> food_entry(std::uint8_t item);

// What using an item did to the partner.
struct ItemUseOutcome {
    std::uint8_t fell_sick = 0;    // food only
    std::uint8_t special = 0;      // item 22
    std::uint8_t healed = 0;       // a restorative worked or a medicine cured sickness
    std::uint8_t effect_code = 0;  // restoratives: 0 small, 1 large
    std::uint8_t evolves = 0;      // an evolution item took effect
    std::uint8_t value = 0;        // the target kind of an evolution item, else the item code

    bool operator==(const ItemUseOutcome&) const = default;
};

// True when the partner refuses the offered item.
bool item_reaction(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);
// Applies one item to the partner (the caller takes it out of the bag).
ItemUseOutcome use_item(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);
// Applies a food item; true when the partner fell sick from it.
bool feed_food(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);
// After a food item was used: true when the meal ended the partner's hunger.
bool food_effect(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);

// ---- Poop and distance ----

// The weight lost after a poop: (a random 0..3 + the kind's poop size) / 4,
// never below 1.
void lose_poop_weight(game_state::GameState& state, const needs::KindTable& kinds);

// A position on the ground: x and z.
using GroundPoint = std::array<std::int32_t, 2>;

// 2 when a lies within 2.5 radii of b, 0 when it lies beyond 3.5 radii, else 1.
std::uint8_t distance_band(GroundPoint a, GroundPoint b, std::uint16_t radius);

// ---- Battles ----

enum class BattleOutcome : std::uint8_t { Lost = 0, Fled = 1, Won = 2, Draw = 3, None = 4 };

// The bits of the battle's flags that the outcome reads: set on maps where a
// won battle gives no time-of-day bytes.
inline constexpr std::uint32_t kNoDaytimeFlag = 0x40;

// The result word of `apply_battle_outcome`: byte 0 and byte 1 are the
// time-of-day bytes (byte 1 the low byte of the condition otherwise), byte 2
// is 1 after a lost or fled battle.
constexpr std::uint8_t result_byte(std::uint32_t result, int n) { return static_cast<std::uint8_t>(result >> (8 * n)); }

// Applies the outcome to the partner's mood, tiredness, hunger and tallies,
// clamps them, and lets twenty game minutes pass.
std::uint32_t apply_battle_outcome(game_state::GameState& state, const needs::NeedsTables& tables,
                                   BattleOutcome outcome, std::uint32_t flags);
// Twenty game minutes at once; returns the partner's condition.
std::uint32_t advance_battle_time(game_state::GameState& state, const needs::NeedsTables& tables);

// ---- Schedule and new partner ----

inline constexpr std::uint8_t kNoMove = 0xFF;
// Move slot code of technique i of the kind's record: kFirstTechniqueCode + i.
inline constexpr std::uint8_t kFirstTechniqueCode = 46;

// Sets the sleep window, the hours awake and asleep and `time_awake_today`
// for `kind`: the class schedule for adult stages, a short rhythm from the
// clock hour for the young ones (stepping `rng` once).
void set_schedule(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t kind);

// Makes the partner a fresh creature of `kind` for a new game.
void set_kind(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t kind);

// The 23-byte technique record of a kind, as the battle's move data holds it:
// bytes 0..15 are the kind's sixteen technique ids (move slot code 46 + i
// selects id i), byte 18 selects the learning range of an evolution.
struct TechniqueRecord {
    std::array<std::uint8_t, 23> bytes{};

    std::uint8_t id(std::size_t i) const { return bytes[i]; }
    std::uint8_t range_byte() const { return bytes[18]; }

    bool operator==(const TechniqueRecord&) const = default;
};
inline constexpr std::size_t kTechniquesPerKind = 16;

// What the changes of kind read of the battle's move data; the move table
// implements it.
class Techniques {
public:
    virtual ~Techniques() = default;
    // The technique record of `kind`; none beyond the table.
    virtual std::optional<TechniqueRecord> record(std::uint8_t kind) const = 0;
    // The 16-bit cost of technique `id` (byte 4 of its move entry); 0 beyond
    // the table.
    virtual std::uint16_t cost(std::uint8_t id) const = 0;
};

// The starting move slots and learned set of a kind.
struct KindCommands {
    std::array<std::uint8_t, 4> moves{};
    std::array<std::uint32_t, 2> learned{};  // as `Partner::learned`

    bool operator==(const KindCommands&) const = default;
};

KindCommands kind_commands(const Techniques& techniques, std::uint8_t kind);

// ---- Rebirth and evolution ----

// Trigger bit 512 + kind marks a kind as raised in this game.
inline constexpr std::size_t kRaisedTriggerBase = 512;
// The kind the partner turns into when its care tally (`virus`) runs high;
// `glim_backup` keeps its earlier stats.
inline constexpr std::uint8_t kVirusKind = 39;

bool trigger(const save::State& state, std::size_t bit);
void set_trigger(save::State& state, std::size_t bit);

// Makes the partner a newborn of egg 0..3 (only the low two bits count):
// with `keep`, the tamer level in percent of the old stats is kept on top of
// the newborn's base stats. Returns the new kind.
std::uint8_t rebirth_stats(save::State& state, const needs::NeedsTables& tables, std::uint8_t egg, bool keep);

// Makes the partner the target kind (or the kind the target's stats record
// names): new stats, the first technique of its learning range, its move
// slots, care fields and schedule. With `gain`, an evolution to the two
// highest stages may raise the tamer level. Returns the new kind.
std::uint8_t evolve_to(save::State& state, const needs::NeedsTables& tables, const Techniques& techniques,
                       std::uint8_t target, bool gain);

// Whether a field event makes the partner change specially, and into which
// kind (`kind` counts only when `changes` is set).
struct Reaction {
    bool changes = false;
    std::uint8_t kind = 0;

    bool operator==(const Reaction&) const = default;
};

// Events of the field that can make the partner change.
inline constexpr std::uint8_t kSleepEvent = 2;
inline constexpr std::uint8_t kPraiseOrScoldEvent = 3;

Reaction event_reaction(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t event, bool active,
                        std::uint8_t flag);

// ---- Stat helpers of rebirth and evolution ----

// Caps maximum HP and MP at 9999 and Offense, Defense, Speed and Brains at 999.
void cap_stats(game_state::Partner& partner);

// The codes of `list` that lie in base..base + 8 (inclusive), in list order.
std::vector<std::uint8_t> collect_codes_in_range(std::span<const std::uint8_t> list, std::uint8_t base);

// ---- Care tick ----

// The flags word the field's partner system hands to the care tick.
using CareTickFlags = std::uint64_t;
inline constexpr CareTickFlags kClockStepping = 1ull << 0;
inline constexpr CareTickFlags kCareActive = 1ull << 8;
// Injury turning into sickness, death by sickness and the poop timers.
inline constexpr CareTickFlags kSicknessAndPoop = 1ull << 16;
// Deaths (old age needs kSicknessAndPoop as well).
inline constexpr CareTickFlags kDeathsEnabled = 1ull << 24;
inline constexpr CareTickFlags kSkipEvolutionCheck = 1ull << 32;

// The area kind of the map (1 or 2; 0 = none) in bits 40..47.
constexpr CareTickFlags area_kind_flags(std::uint8_t area) { return CareTickFlags{area} << 40; }
constexpr std::uint8_t area_kind(CareTickFlags flags) { return static_cast<std::uint8_t>(flags >> 40); }
// The word handed on to the evolution check, in bits 48..63.
constexpr CareTickFlags evolution_word_flags(std::uint16_t word) { return CareTickFlags{word} << 48; }
constexpr std::uint16_t evolution_word(CareTickFlags flags) { return static_cast<std::uint16_t>(flags >> 48); }

// What the care tick asks the field to act on.
struct CareEvent {
    enum Code : std::uint8_t {
        BecameHungry = 0,
        MissedSleep = 1,
        FellSick = 2,
        MustPoop = 3,
        NoLongerUnhappy = 4,
        Died = 5,     // argument 0 old age, 1 sickness
        Evolves = 6,  // argument: the target kind
    };
    std::uint8_t code = 0;
    std::uint8_t argument = 0;

    bool operator==(const CareEvent&) const = default;
};
inline constexpr std::uint8_t kDiedOfOldAge = 0;
inline constexpr std::uint8_t kDiedOfSickness = 1;

// Trigger bit set while the partner's energy is at its hunger threshold or above.
inline constexpr std::size_t kFedTrigger = 640;

// One frame of the partner's needs: sleep, sickness and injury, hunger and
// energy, weight, mood, lifetime, the area effect, training boosts, the
// evolution check and the poop timers, driven by the clock's frame of the day.
// Returns the events of the frame in the order they arose.
std::vector<CareEvent> care_tick(save::State& state, const needs::NeedsTables& tables, CareTickFlags flags);

// ---- Following the tamer on the field ----
//
// The partner walks the tamer's own way: while the tamer is out of its
// straight sight on the collision grid it heads for a ring of the tiles the
// tamer turned a corner on, oldest first, and jumps to the next of them when
// that tile and the partner itself are both off the screen. Tiles here are
// (X / 100 + 50, 50 - Z / 100), one less for a negative X and for a positive
// Z (X and Z as i16, truncating), the centre of tile (x, y) being
// (100 x - 4950, 4950 - 100 y).

inline constexpr std::size_t kFollowRing = 30;
using FollowTile = std::array<std::uint8_t, 2>;

// Animations of the partner's model while it follows.
inline constexpr std::uint8_t kAnimIdle = 0;
inline constexpr std::uint8_t kAnimStop = 2;  // the stop on arrival; 2 and 3 are resting
inline constexpr std::uint8_t kAnimWalk = 4;
inline constexpr std::uint8_t kAnimTurnRight = 5;
inline constexpr std::uint8_t kAnimTurnLeft = 7;

// Distance bands of the partner to the tamer.
inline constexpr std::uint8_t kBandFar = 0;
inline constexpr std::uint8_t kBandBetween = 1;
inline constexpr std::uint8_t kBandNear = 2;

inline constexpr std::uint8_t kModeFollowing = 1;
inline constexpr std::uint8_t kModeResting = 2;

// The partner's follow record, kept in the scene state.
struct FollowState {
    std::uint64_t oldest = 0;  // ring index of the oldest waypoint
    std::array<FollowTile, kFollowRing> ring{};
    std::uint32_t count = 0;        // waypoints held, at most 30
    std::int32_t idle_frames = 0;   // frames of the current idle period
    std::int32_t idle_periods = 0;  // its length in animation lengths (1..5), -1 none
    std::uint32_t random = 0;       // the record's own generator
    std::uint16_t radius = 0;       // the partner kind's radius R
    std::int16_t height = 0;        // the kind's second size
    std::int16_t turn = 0;          // below -30 turns left, above 30 right
    FollowTile last_tile{};         // the tamer's tile of the last frame
    std::uint8_t choice = 0;        // the animation chosen
    std::uint8_t mode = kModeFollowing;
    std::uint8_t visible = 0;  // the partner's box was on screen last frame

    bool operator==(const FollowState&) const = default;
};

// The follow tile of a world point.
FollowTile follow_tile(std::int32_t x, std::int32_t z);
// The world centre (x, z) of a follow tile.
GroundPoint tile_centre(FollowTile tile);

// The screen the partner is tested against: the map camera and the
// background's scroll offset.
struct ScreenView {
    const map::ViewCamera* camera = nullptr;
    std::array<std::int32_t, 2> scroll{};
};

// True when the box (x and z within `half_width` of the centre, y from
// centre.y - height to centre.y) lies wholly off the 320 x 240 screen: no
// corner in front of the camera projects onto it.
bool box_on_screen(const ScreenView& view, const gte::Vec3& centre, std::int32_t half_width, std::int32_t height);

// The line of sight between two tiles on the collision grid: five parallel
// lines, offset -2..+2 across the longer axis (along x when the rows differ
// more), must all be clear.
bool steps_clear(std::span<const std::uint8_t> grid, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                 std::uint8_t y2);

// One frame of the partner following the tamer (collider slot 0 of the
// step world; the partner is slot 1): the waypoint ring, the heading and
// step toward its target (sliding past figures and walls in its way; past a
// figure it keeps its old heading), the distance
// band, the animation it chooses and whether it was on screen. Gives the
// band (kBandFar, kBandBetween, kBandNear). Failures: "the partner follows a
// missing tamer", and the animation player's.
Result<std::uint8_t> step_movement(FollowState& follow, const overworld::StepWorld& world, anim::AnimPlayer& partner,
                                   const ScreenView& view);

}  // namespace kq::partner
