#pragma once
// What the effect engine reads of the scene while a battle runs: the fighter
// table, the hit flags, the creature-kind sizes, the actors' skeletons and
// poses, the map camera with its background scroll and the two random
// generators. The scene's battle host implements the accessors; the
// operations the natives call on top of them (poses, box searches, hit
// points, the camera matrix, the second generator's draws) are built here
// once, so every host answers by the same rules.
//
// Fighters are named by actor key: 0 the tamer (never a target), 1 the
// partner, 2..9 the NPCs. A key of 10 or more names no fighter.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/effects/efe_output.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::efe_engine {

inline constexpr std::uint32_t kFighterCount = 10;
inline constexpr std::uint32_t kNoFighter = 10;

// A fighter as the effects see it.
struct EfeFighter {
    bool present = false;
    std::uint16_t kind = 0;  // creature kind number
    std::int16_t hp = 0;

    bool operator==(const EfeFighter&) const = default;
};

// The size entry of a creature kind.
struct KindSize {
    std::int16_t radius = 0;
    std::int16_t height = 0;

    bool operator==(const KindSize&) const = default;
};

// A fighter's actor: its skeleton and bone poses (the root pose first, with
// the position and the rotation, y the heading), whether it is hidden and
// how many model objects it has. The spans stay valid until the next call
// on the host.
struct EfeActor {
    std::span<const model::BoneLink> skeleton;
    std::span<const model::BonePose> poses;
    bool hidden = false;
    std::int32_t object_count = 0;
};

// The map's fixed camera and the background scroll that projections subtract.
struct MapView {
    map::MapCamera camera;
    std::array<std::int32_t, 2> scroll{};
};

class EfeHost {
public:
    virtual ~EfeHost() = default;

    // --- what the scene implements
    // The scene's random cell (the PlayStation generator), shared with its
    // other users; kind 2 instructions, pool claims and `rand15` step it.
    virtual std::uint32_t& random_cell() = 0;
    // The two states of the second generator (`random_between`, `pair_draw`).
    virtual std::array<std::uint32_t, 2>& pair_states() = 0;
    // Fighter `key` of the battle's table; absent for a key of 10 or more.
    virtual EfeFighter fighter(std::uint32_t key) = 0;
    // The hit flags: set once a fighter is hit by the current attack; the
    // battle clears them when it starts a move's effect.
    virtual bool hit_flag(std::uint32_t key) = 0;
    virtual void set_hit_flag(std::uint32_t key) = 0;
    // The size entry of creature kind `kind`; none beyond the kind list.
    virtual std::optional<KindSize> kind_size(std::uint32_t kind) = 0;
    // The kind remap of the parameter-record native: entry k replaces kind k
    // unless it is negative.
    virtual std::span<const std::int16_t> kind_remap() = 0;
    // Fighter `key`'s actor; none when it has no actor.
    virtual std::optional<EfeActor> actor(std::uint32_t key) = 0;
    // Writes the root pose's heading and marks the actor changed; nothing
    // without an actor.
    virtual void set_actor_heading(std::uint32_t key, std::int16_t heading) = 0;
    // Whether the fighter's box (its kind's radius and height around the root)
    // shows on the 320 x 240 screen; false without a shown actor.
    virtual bool actor_on_screen(std::uint32_t key) = 0;
    // The loaded map's camera and scroll; none without a map.
    virtual std::optional<MapView> map_view() = 0;

    // --- the operations the natives call, by the rules of this module
    // The next value (x >> 16) & 0x7fff of the random cell.
    std::uint16_t rand15();
    // One draw of the second generator: both states step (x * 1103515821 + 12345)
    // and the draw is (s1 << 16) | (s0 >> 16).
    std::uint32_t pair_draw();
    // a when a = b (nothing steps); else min(a, b) + a draw mod (|a - b| + 1)
    // (no modulo when that count wraps to 0).
    std::int32_t random_between(std::int32_t a, std::int32_t b);
    // True when the fighter has an actor that is not hidden.
    bool has_actor(std::uint32_t key);
    // The root position and packed root rotation; zero without an actor.
    gte::Vec3 actor_position(std::uint32_t key);
    gte::AngleTriple actor_rotation(std::uint32_t key);
    std::int16_t actor_heading(std::uint32_t key) { return actor_rotation(key).y(); }
    // Bone `bone`'s world matrix (a bone below 1 or beyond the skeleton is the
    // root); the identity without an actor or when the pose does not fit.
    gte::FixedMatrix actor_pose(std::uint32_t key, std::int32_t bone);
    // The map camera in fixed point: each rotation element x 4096 and the
    // world origin in camera space, rounded and saturated (NaN gives 0); the
    // identity without a map.
    gte::FixedMatrix camera_matrix_fixed();
    // The first fighter from max(start, 0) to 9 (skipping `excluded` when
    // `exclude` is set, and fighters without an actor) whose box overlaps the
    // box of `half` around `centre` on all three axes; -1 when none or when
    // start is above 9. A fighter's box has the half sizes (radius / 2,
    // height / 2, radius / 2) of its kind (0 when not present) and stands on
    // its root: its centre is raised by the half height.
    std::int32_t first_fighter_in_box(const Point16& centre, const Point16& half, bool exclude, std::int32_t excluded,
                                      std::int32_t start);
    // The point in front of fighter `key` toward fighter `other`: (0, -height,
    // distance) turned by the heading toward `other` plus half a turn; x and z
    // from the fighter's root, y alone.
    Point16 hit_point(std::uint32_t key, std::uint32_t other, std::int32_t distance);
    // The size entry of fighter `key`'s kind; zero when the fighter is not
    // present or its kind lies beyond the list.
    KindSize fighter_size(std::uint32_t key);
};

// One step of the second generator's two states, and the draw it gives.
std::uint32_t pair_draw(std::array<std::uint32_t, 2>& states);
std::int32_t random_between(std::array<std::uint32_t, 2>& states, std::int32_t a, std::int32_t b);
// The camera matrix of a map camera (see `EfeHost::camera_matrix_fixed`).
gte::FixedMatrix camera_matrix_fixed(const map::MapCamera& camera);

}  // namespace kq::efe_engine
