#pragma once
// The arithmetic that steers every walking figure of the field: the 12-bit
// heading of a vector, turning toward a point by a fixed step, the test of
// one frame's step against the collision grid and the other figures, wall
// sliding, and the tamer's step from the pad; also the group of executable
// tables kept under this module's name.
//
// Figures move by their animation: the animation player carries the root
// forward each frame. Nothing here moves a figure; it sets the root's heading
// (the root pose's y rotation, 4096 a turn: heading h faces (x, z) =
// (-sin h, -cos h), so 0 faces -z, 1024 -x, 2048 +z, 3072 +x) and the two
// player fields that govern the next step: the move flag (`root_motion`) and
// the blocked-direction bits (`root_clamp`, 8 << (h / 1024) per blocked axis
// heading h).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/pad.hpp"

namespace kq::overworld {

using Mover = anim::AnimPlayer;  // every mover has at least its root pose
using Position = gte::Vec3;

// The heading that faces along (dx, dz); (0, 0) gives 2048.
std::uint16_t heading_to(std::int32_t dz, std::int32_t dx);
// heading_to(a.z - b.z, a.x - b.x), both differences cut to 16 bits: the
// heading that faces from b toward a.
std::uint16_t heading_between(const Position& a, const Position& b);

// Turns `heading` by `step` toward the heading that faces from `from` to
// `to`: true once it equals that heading. A heading exactly opposite the
// target is left as it is (false). While a turn runs the heading may leave
// 0..4095; it snaps to the target when the step would pass it.
bool turn_toward(std::int16_t& heading, const Position& from, const Position& to, std::int16_t step);

// The root's heading.
std::int16_t heading_of(const Mover& mover);
void set_heading(Mover& mover, std::int32_t heading);

inline constexpr std::uint8_t kColliderActive = 0x01;

// One figure slot of the step world: slot 0 the tamer, 1 the partner, the
// others NPCs and scripted figures. Only x, z and the radius are tested.
struct ColliderSlot {
    std::uint8_t flags = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t radius = 0;

    bool active() const { return (flags & kColliderActive) != 0; }
    bool operator==(const ColliderSlot&) const = default;
};

struct StepWorld {
    std::span<const std::uint8_t> grid;       // the 100 x 100 collision grid
    std::span<const ColliderSlot> colliders;  // ten slots in the field
};

enum class StepKind : std::uint8_t { Free, Wall, Entity, Blocker };

struct StepResult {
    StepKind kind = StepKind::Free;
    std::size_t slot = 0;  // the blocking collider slot, with Entity

    static StepResult free() { return {}; }
    static StepResult wall() { return {StepKind::Wall, 0}; }
    static StepResult entity(std::size_t i) { return {StepKind::Entity, i}; }
    static StepResult blocker() { return {StepKind::Blocker, 0}; }
    bool operator==(const StepResult&) const = default;
};

// A caller's extra test of a step: the root's present position and the
// prospective one (x, 0, z); true when it blocks.
class StepBlocker {
public:
    virtual ~StepBlocker() = default;
    virtual bool blocks(const Position& present, const Position& next) const = 0;
};

// The axis headings tried by wall sliding, one row an octant of the heading.
inline constexpr std::array<std::array<std::int16_t, 4>, 8> SLIDE_HEADINGS = {{
    {0, 1024, 3072, 2048},
    {1024, 0, 2048, 3072},
    {1024, 2048, 0, 3072},
    {2048, 1024, 3072, 0},
    {2048, 3072, 1024, 0},
    {3072, 2048, 0, 1024},
    {3072, 0, 2048, 1024},
    {0, 3072, 1024, 2048},
}};

// The prospective root position (x, 0, z) and the step (dx, dz), with the
// component across an axis heading (0, 1024, 2048, 3072) dropped.
struct MotionDelta {
    Position next{};
    std::int32_t dx = 0;
    std::int32_t dz = 0;

    bool operator==(const MotionDelta&) const = default;
};
MotionDelta motion_delta(const Mover& mover);

// Tests the mover's next animation step: resets the move flag to 1 and the
// blocked-direction bits to 0, then the extra test, the grid's edge test and
// the colliders in slot order (skipping inactive slots, the own slot, and
// `second_slot` when `skip` is set). The tamer (own slot 0) is blocked by any
// overlap of the two boxes; other movers only by their leading edges.
StepResult step_collides(const StepWorld& world, Mover& mover, std::size_t own_slot, std::int16_t radius, bool skip,
                         std::size_t second_slot, const StepBlocker* extra = nullptr);
// step_collides without an extra test.
StepResult try_move(const StepWorld& world, Mover& mover, std::size_t own_slot, std::int16_t radius, bool skip,
                    std::size_t second_slot);
// The step with wall sliding: when blocked, tries the four axis headings of
// the heading's octant and turns by at most 80 toward the first free one;
// with all four blocked the heading creeps by 32 and the move flag is 0.
// Returns the blocked-direction bits it left on the mover.
std::uint8_t move_with_slide(const StepWorld& world, Mover& mover, std::size_t own_slot, std::int16_t radius, bool skip,
                             std::size_t second_slot, const StepBlocker* extra = nullptr);

// Pad bits of the tamer's step.
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadUp;
inline constexpr std::uint16_t kPadDirections = 0xF000;
inline constexpr std::uint16_t kPadSlow = 0x0018;  // R1 or Triangle held: animation 2, else 3

// Tile kinds of the tamer's step.
inline constexpr std::uint8_t kTilePlain = 0;
inline constexpr std::uint8_t kTileExit = 1;    // exit value - 110
inline constexpr std::uint8_t kTileScript = 2;  // 51..109 script tiles, 120 the toilet
inline constexpr std::uint8_t kTileMarked = 3;  // other walkable values: plain ground too

struct StepOutcome {
    std::uint8_t tile_kind = kTilePlain;
    std::uint8_t tile_value = 0;
    std::uint8_t exit = 0;  // with kTileExit
    bool blocked_by_npc = false;
    std::size_t blocking_slot = 0;  // with blocked_by_npc

    bool operator==(const StepOutcome&) const = default;
};

struct StepView {
    std::uint16_t radius = 0;
    std::uint16_t view_heading = 0;  // rounded to the nearest multiple of 512
};

// One frame of the tamer's walk (own slot 0, the partner's slot 1 skipped):
// picks the stand, walk or run animation, the heading from the held
// directions relative to the view, tests the step (sliding along walls) and
// classifies the cell under the root. Fails only when the wanted animation
// cannot be started.
Result<StepOutcome> step_entity(const StepView& view, Mover& mover, std::uint16_t pad, const StepWorld& world);

// ---------------------------------------------------------------------------
// Executable tables.

struct OverworldRecord {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int16_t c = 0;

    bool operator==(const OverworldRecord&) const = default;
};

using Bytes = std::vector<std::uint8_t>;

struct OverworldTables {
    std::vector<OverworldRecord> records;                 // 0x80130458, 12 bytes a record
    std::vector<Bytes> names;                             // 256 strings through 0x80130c58
    Bytes bytes;                                          // 128 bytes at 0x80131058
    std::vector<Bytes> labels;                            // 4 strings through 0x8013394c
    std::array<std::int16_t, 9> words{};                  // 0x80133938
    std::vector<std::int16_t> record_list;                // the nine words as a list
    Bytes text1;                                          // 0x8013b45c
    Bytes text2;                                          // 0x8013b464
    Bytes text3;                                          // 0x8013391c
    std::array<std::array<std::int16_t, 2>, 66> pairs{};  // 0x801346fc
    std::array<std::int32_t, 5> longs{};                  // 0x801346e8

    bool operator==(const OverworldTables&) const = default;
};

inline constexpr std::uint32_t kRecordsAddress = 0x80130458;
inline constexpr std::uint32_t kRecordsSize = 1536;
inline constexpr std::uint32_t kNamesAddress = 0x80130c58;
inline constexpr std::uint32_t kNameCount = 256;
inline constexpr std::uint32_t kBytesAddress = 0x80131058;
inline constexpr std::uint32_t kByteCount = 128;
inline constexpr std::uint32_t kLabelsAddress = 0x8013394c;
inline constexpr std::uint32_t kLabelCount = 4;
inline constexpr std::uint32_t kWordsAddress = 0x80133938;
inline constexpr std::uint32_t kText1Address = 0x8013b45c;
inline constexpr std::uint32_t kText2Address = 0x8013b464;
inline constexpr std::uint32_t kText3Address = 0x8013391c;
inline constexpr std::uint32_t kPairsAddress = 0x801346fc;
inline constexpr std::uint32_t kLongsAddress = 0x801346e8;

// Reads the tables in the order of the record; the first failing read ends
// the load with the executable reader's message.
Result<OverworldTables> load_tables(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::overworld
