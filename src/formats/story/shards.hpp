#pragma once
// Breaking a posed model into flying pieces: the partner's model is cut,
// wave by wave, into shard groups that fall, swirl up, spin and settle (the
// shard field); the egg's six pieces are cut from the egg model and thrown
// off; the sparks of the rebirth burst. Pure computation on polygon lists.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kq::yova {

// One posed triangle (quads come as two, the second marked kind 2).
struct Polygon {
    std::uint32_t kind_word = 0;
    std::uint8_t vertex_count = 3;
    std::array<std::array<float, 3>, 3> vertices{};  // model units, y down
    std::array<std::array<std::uint8_t, 2>, 3> uv{};
    std::array<std::array<std::uint8_t, 3>, 3> colours{};
    std::uint16_t tpage = 0;
    std::uint16_t clut = 0;
    std::uint8_t semi = 0;
    std::uint8_t shading = 0;
    std::uint16_t object = 0;
    std::uint8_t wave = 0;  // the object's layer 0..15
    std::uint8_t kind = 0;  // 2: the second triangle of a quad
    bool hidden = false;

    bool operator==(const Polygon&) const = default;
};

inline constexpr std::uint8_t kQuadHalf = 2;

// A broken-off object of the partner model.
struct ShardGroup {
    std::vector<Polygon> polygons;  // relative to the centre
    std::array<std::int32_t, 3> centre{};
    std::int32_t distance = 1;  // from the partner's origin in the ground plane
    std::int32_t height = 0;    // the group's height (y down; 0 is the floor)
    std::int32_t fall = 1;
    std::int32_t top_speed = 0;
    std::int32_t speed = 0;
    std::int32_t radius = 4096;  // 4096: the group's own distance
    std::int32_t radius_target = 0;
    std::int32_t rise_limit = 0;
    std::int32_t counter = 0;
    std::int32_t delay = 0;
    std::int16_t angle = 0;  // 4096 a turn, around the origin
    std::int16_t start_angle = 0;
    std::int32_t timer = 0;  // negative: not shown yet

    bool operator==(const ShardGroup&) const = default;
};

inline constexpr std::int32_t kShardBudget = 23936;

struct ShardField {
    std::vector<ShardGroup> groups;
    bool active = true;
    bool flicker_on = false;
    std::uint8_t mode = 0;  // 0 fall, 1 swirl, 2 spin, 3 settle
    std::uint8_t last_mode = 0;
    std::vector<std::array<std::uint8_t, 2>> colours;  // (layer byte, grey) a polygon layer
    std::array<std::uint8_t, 3> tint{80, 80, 80};
    std::uint8_t tint_shading = 80;
    std::array<std::int32_t, 2> origin{};  // the partner's x and z
    std::int32_t budget = 0;               // the drawing budget the shards use

    bool operator==(const ShardField&) const = default;

    // Low byte 1 nothing, 2 the mode in the second byte, 3 toggles the
    // flicker, 4 clears the field and stops it; any other resets it.
    void command(std::uint64_t code);
    // Moves the shards one frame (while active) and rebuilds the colour
    // list from the partner's layer bytes; h0 is the partner's base height.
    void step(std::int32_t h0, std::span<const std::uint8_t> layer_bytes, std::uint32_t& rng);
};

// The object numbers whose polygons carry wave byte `wave`, ascending, once each.
std::vector<std::uint16_t> wave_objects(std::span<const Polygon> polygons, std::uint8_t wave);
// The polygons of object `object` with wave byte `wave`, in order.
std::vector<Polygon> object_polygons(std::span<const Polygon> polygons, std::uint8_t wave, std::uint16_t object);

// The centre of a group (the integer average of its distinct vertices, each
// rounded to whole units; zero with none) and its ground distance from the
// origin (at least 1).
struct GroupPlace {
    std::array<std::int32_t, 3> centre{};
    std::int32_t distance = 1;
};
GroupPlace group_place(std::span<const Polygon> polygons, std::array<std::int32_t, 2> origin);

// Breaks the objects whose layer-table entry is `wave` into shard groups
// (three chances in four each); nothing when the highest wave byte is
// below 2. Returns the last wave byte handled.
std::uint8_t break_wave(ShardField& field, std::span<const Polygon> polygons, std::span<const std::uint8_t> layer_table,
                        std::uint8_t wave, std::uint32_t& rng);

// Every shown shard polygon in world place, tinted while the flicker runs.
std::vector<Polygon> shard_polygons(const ShardField& field);

// An egg piece thrown off: its polygons (relative to its centre), the
// centre (x 4096), its depth, velocity and age.
struct EggPiece {
    std::vector<Polygon> polygons;
    std::array<std::int32_t, 3> centre{};
    std::int32_t depth = 0;
    std::array<std::int32_t, 3> velocity{};
    std::int32_t age = 0;

    bool operator==(const EggPiece&) const = default;
};
inline constexpr std::int32_t kPieceLife = 40;

// Groups polygons into pieces; a quad's second half joins the piece of the
// polygon before it when both have the same object.
std::vector<EggPiece> group_polygons(std::span<const Polygon> polygons);
// Ages the pieces a frame, drops those 40 frames old, moves the others by
// velocity / 240 and lets them fall to the floor.
void step_pieces(std::vector<EggPiece>& pieces);

// A spark of the rebirth burst.
struct BurstSpark {
    std::array<std::int32_t, 3> position{};
    std::int32_t offset_y = -100;
    std::array<std::int32_t, 3> velocity{};
    std::int32_t life = 0;

    bool operator==(const BurstSpark&) const = default;
};
// A burst spark from two steps of the pair generator (x * 1103515821).
BurstSpark burst_spark(std::uint32_t& pair);
// Ages the sparks a frame, moving them, and drops the spent ones.
void step_sparks(std::vector<BurstSpark>& sparks);

}  // namespace kq::yova
