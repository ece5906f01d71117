#pragma once
// The champion scene in the arena after a won final: the nine banner tiles
// spin in one after another while their textures run through the arena's
// VRAM strips, then the banner drops while the partner rises and the camera
// swings round it, and last the camera climbs and zooms. Pure steps over the
// scene record; the scene system applies the texture moves, the fighter
// requests and the camera.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/psx/gte.hpp"

namespace kq::arena {

// One banner tile: where it stands, its turn (12 bits) and whether it shows.
struct ChampionTile {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint16_t angle = 0;
    std::uint8_t shown = 0;

    bool operator==(const ChampionTile&) const = default;
};

inline constexpr std::size_t kChampionTiles = 9;
inline constexpr std::size_t kTurnCurveLength = 79;

struct ChampionScene {
    std::array<std::int16_t, kTurnCurveLength> turn_curve{};
    std::vector<std::int16_t> camera_y;
    std::array<ChampionTile, kChampionTiles> tiles{};
    std::int32_t frame = 0;
    std::array<std::int32_t, kChampionTiles> tile_steps{};
    std::int32_t champion_y = -30;  // the partner's root height, negative is up
    gte::Vec3 eye{};
    gte::Vec3 target{};
    std::int32_t focal = 512;
    std::int32_t size = 0;
    std::int32_t radius = 0;
    std::uint8_t done = 0;
    std::uint8_t phase = 0;  // 0 banner, 1 rise, 2 climb (and anything above)

    bool operator==(const ChampionScene&) const = default;
};

// A copy of a 6 x 48 halfword strip of the arena's VRAM from (source_x, 0)
// to (dest_x, 48).
struct TextureMove {
    std::uint16_t source_x = 0;
    std::uint16_t dest_x = 0;

    bool operator==(const TextureMove&) const = default;
};

inline constexpr std::uint16_t kTileStripY = 48;
inline constexpr std::uint16_t kTileStripWidth = 6;
inline constexpr std::uint16_t kTileStripHeight = 48;

// An animation the scene asks of the partner's fighter, released (its hold
// flag cleared) after it starts when `release` is 1.
struct FighterRequest {
    std::uint8_t animation = 0;
    std::uint8_t release = 0;

    bool operator==(const FighterRequest&) const = default;
};

struct ChampionStep {
    std::vector<TextureMove> moves;
    std::optional<FighterRequest> fighter;

    bool operator==(const ChampionStep&) const = default;
};

// The first half of the camera's turn: 40 angles rising smoothly from 0 to
// 2560 (2560 x smoothstep(i / 39), truncated).
std::array<std::int16_t, 40> ease_in_out();

// The 79-angle turn: the eased half, then 5120 - entry (38 - i) for
// i = 0..38, ending a turn and a quarter round.
std::array<std::int16_t, kTurnCurveLength> turn_curve();

struct NewChampionScene {
    ChampionScene scene;
    std::vector<TextureMove> moves;  // (888, 840 + 6 k) for the nine tiles
};

// The scene before its first step: `camera_y` read as signed values, the
// tiles in their row at y 200, z 1980, the eye at (0, -200, -800 - 2 radius)
// looking at (0, -2 size / 3, 0), focal length 512.
NewChampionScene new_champion_scene(std::span<const std::uint16_t> camera_y, std::int32_t size, std::int32_t radius);

// One frame of the scene; `playing` tells whether the partner's fighter
// still plays its animation (false without a fighter).
ChampionStep step_champion_scene(ChampionScene& scene, bool playing);

// What the scene system does this frame, counted by the run's wait counter
// (up by 1 a frame, holding at 255): a requested scene waits 10 frames and
// is built on the 11th (the counter then restarts at 0); a running scene
// only places the camera for 18 frames, then steps.
enum class ChampionTick { wait, build, camera, step };
ChampionTick champion_tick(std::uint8_t& wait, bool running);

}  // namespace kq::arena
