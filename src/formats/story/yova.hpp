#pragma once
// The death and the rebirth on the field, frame by frame. After the death
// (of old age: behind a closing iris; on the last life: at once) the scene
// goes to the elder's house, the camera closes on the partner and its model
// breaks into shards, wave by wave; sparks rise, its colours fade and the
// screen stays black. The rebirth swirls the shards up and gathers them,
// bursts sparks, gives the partner its new body while the view fades in and
// breaks the egg's six pieces off. `death_step` and `hatch_step` decide
// what each frame asks of the scene; the scene system carries it out.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/story/shards.hpp"

namespace kq::yova {

// A camera placement: the eye, the point it looks at and the focal value.
// A camera placement: the eye, the point looked at, the projection
// distance and the screen point the target is drawn at.
struct CameraBlock {
    std::array<std::int32_t, 3> eye{};
    std::array<std::int32_t, 3> target{};
    std::int32_t focal = 256;
    std::int32_t screen_x = 160;
    std::int32_t screen_y = 120;

    bool operator==(const CameraBlock&) const = default;
};

struct Placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t heading = 0;

    bool operator==(const Placement&) const = default;
};

// The partner puppet as the steps see it.
struct Pose {
    Placement place;
    bool playing = false;
    std::uint8_t animation = 0;
    bool finished = false;
};

inline constexpr std::uint16_t kPhaseRise = 100;
inline constexpr std::uint16_t kPhaseSparks = 101;
inline constexpr std::uint16_t kPhaseFade = 102;

struct DeathRun {
    CameraBlock start_camera;
    std::uint32_t frame = 0;  // 0 for old age, 35 for the last life
    std::int32_t height = 0;  // the partner kind's height
    CameraBlock camera;
    Placement start_place;
    Placement place;
    std::int32_t lift = 0;
    CameraBlock camera_path;
    std::uint16_t animation_cue = 0;  // bit 8: start, low byte: the animation
    std::uint16_t phase = 0;          // 0, 1, 2, 100, 101, 3, 102, then 4: over
    bool old_age = false;
    bool house_b = false;  // the elder's house is map 205 (else 218)
    bool path_reset = false;
    std::optional<CameraBlock> saved_camera;  // the house's own view, once there
    std::uint16_t spark_angle = 0;

    bool operator==(const DeathRun&) const = default;
};

// A spark of the scene's spark list.
struct Spark {
    std::int32_t life = 0;
    std::int16_t drift = 0;
    std::array<std::int16_t, 3> position{};
    std::int16_t size = 0;
    std::int16_t strength = 0;
    std::array<std::uint8_t, 3> colour{};
    std::array<std::uint8_t, 3> shade{};
    std::int32_t age = 0;

    bool operator==(const Spark&) const = default;
};
inline constexpr std::size_t kMaxSparks = 12;

inline constexpr std::size_t kEggPieces = 6;

struct HatchRun {
    bool pieces_on = false;
    std::uint64_t piece_step = 0;
    std::vector<EggPiece> pieces;
    std::vector<BurstSpark> sparks;
    std::uint32_t spark_count = 0;
    std::uint8_t egg = 0;
    std::array<std::array<std::uint8_t, 2>, kEggPieces> flicker{};  // (shown, grey)
    std::uint32_t frame = 0;
    std::int32_t crack_level = 0;
    std::array<bool, kEggPieces> broken{};
    bool finale = false;

    bool operator==(const HatchRun&) const = default;
};

// The rebirth of egg `egg` (masked to 0..3), not begun.
HatchRun rebirth_start(std::uint32_t egg);

inline constexpr std::uint8_t kShardNone = 255;
inline constexpr std::uint8_t kShardReset = 0;
inline constexpr std::uint8_t kShardWave = 1;
inline constexpr std::uint8_t kShardMode = 2;
inline constexpr std::uint8_t kShardFlicker = 3;
inline constexpr std::uint8_t kShardClear = 4;

// What a frame asks of the scene.
struct YovaCue {
    bool iris_on = false;
    std::int32_t iris = 0;
    bool camera_on = false;
    CameraBlock camera;
    bool place_on = false;
    Placement place;
    bool spark_on = false;
    Spark spark;
    std::uint64_t shard_command = kShardNone;
    std::array<std::int32_t, 3> scale{4096, 4096, 4096};
    std::int32_t layer_cut = 16;
    bool animation_start = false;
    std::uint8_t animation = 0;
    bool sound_on = false;
    std::uint8_t sound = 0;
    bool fade_on = false;
    std::uint8_t fade = 0;
    bool warp = false;
    bool scene_hold = false;
    bool clear_sounds = false;
    bool load_sounds = false;
    bool rebirth = false;
    bool free_camera = false;
    bool over = false;
    std::uint8_t darkness = 0;
};

// The egg models: model egg * 6 + piece of the fixed data set, posed.
using EggModels = std::vector<std::vector<Polygon>>;

// Moves the run's camera path over the frame window [a, b] at frame n along
// the bubble module's framing path: in the first half the target goes from
// the start's target to the partner raised by half its height and the screen
// point to the centre; in the second half the eye goes to 5 * height + 1200
// behind and above the partner as it faces, the projection distance to 1000.
// Nothing outside the window.
void draw_rising(DeathRun& run, const CameraBlock& start, std::int32_t a, std::int32_t b, std::int32_t n);

// One frame of the death.
YovaCue death_step(DeathRun& run, const Pose& pose, std::array<std::int32_t, 3> tamer, std::uint32_t& rng,
                   std::span<const std::int16_t> sine);

// One frame of the rebirth; `pair` is the burst sparks' generator.
YovaCue hatch_step(HatchRun& run, const Pose& pose, std::uint32_t& rng, std::uint32_t& pair,
                   const EggModels* egg_models);

}  // namespace kq::yova
