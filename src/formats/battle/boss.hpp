#pragma once
// The boss spawn animation: a 50-frame build-up, a camera flight of about 270
// frames around the boss with a glowing trail behind it, three pulsing light
// slots and nine sparks, then a short settle. Angles are in 4096ths of a
// turn; the sine table is the 129-entry quarter turn scaled by 4096.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kq::boss {

// One point of the glowing trail, copied from the boss's position.
struct TrailPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t age = 0;
    std::uint8_t r = 10;
    std::uint8_t g = 0;  // the glow
    std::uint8_t b = 10;

    bool operator==(const TrailPoint&) const = default;
};

// A spark: 20 words of 16 bits and a colour, in this order.
struct Spark {
    std::array<std::int16_t, 6> transform{0, 0, 5120, 0, 0, 0};  // scale and rotation
    std::int16_t x = 0;                                          // offset from the boss
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t age = 0;
    std::int16_t lifetime = 50;
    std::array<std::int16_t, 6> look{32, 34, 20, 20, 20, 255};  // size and tint
    std::array<std::int16_t, 3> spare{};
    std::uint32_t colour = 0xff00ff;

    bool operator==(const Spark&) const = default;
};

inline constexpr std::uint8_t kLightFadingIn = 0;
inline constexpr std::uint8_t kLightFadingOut = 1;
inline constexpr std::uint8_t kLightIdle = 2;

struct LightSlot {
    std::uint8_t mode = kLightIdle;
    std::uint8_t counter = 0;

    bool operator==(const LightSlot&) const = default;
};

inline constexpr std::uint8_t kBuildUp = 0;
inline constexpr std::uint8_t kFlight = 1;
inline constexpr std::uint8_t kSettle = 2;

inline constexpr std::size_t kMaxTrail = 100;
inline constexpr std::int32_t kTrailLife = 86;

// The scene's commands: the build-up starts, the flight starts, the flight
// ends.
inline constexpr std::uint16_t kCommandBuildUp = 264;
inline constexpr std::uint16_t kCommandFlight = 520;
inline constexpr std::uint16_t kCommandSettle = 776;
inline constexpr std::uint16_t kSoundRoar = 13057;
inline constexpr std::uint16_t kSoundFlight = 8449;

struct SpawnState {
    std::vector<TrailPoint> trail;
    std::vector<Spark> sparks;
    bool running = false;
    std::int32_t frame = 0;
    std::uint8_t phase = kBuildUp;
    bool light_cycle_on = true;
    std::uint8_t light_cycle = 0;  // 0..17
    std::array<LightSlot, 3> lights{};
    bool spawn_done = false;

    bool operator==(const SpawnState&) const = default;
};

struct SpawnFrame {
    std::vector<std::uint16_t> commands;
    bool camera_on = false;
    std::array<std::int32_t, 3> eye{};
    std::array<std::int32_t, 3> target{};
    std::int32_t brightness = 16;
    std::uint16_t sound = 0;  // 0: none
    bool cut = false;
    bool start = false;
    bool finished = false;
    bool trail_on = false;  // the trail is shown this frame (frames 50..319)
    std::uint8_t fade = 0;

    bool operator==(const SpawnFrame&) const = default;
};

// A ring slot of the map: kind 2 empty, 0 around the spawn's target, any
// other kind around actor 2; the parameter byte is the wave point's frame.
inline constexpr std::uint8_t kRingEmpty = 2;
inline constexpr std::uint8_t kRingActor = 2;  // the actor of a ring of kind other than 0
struct RingSlot {
    std::uint8_t kind = kRingEmpty;
    std::uint8_t parameter = 0;

    bool operator==(const RingSlot&) const = default;
};

// The spawn under way and the actor number of its target.
struct SpawnRecord {
    SpawnState state;
    std::uint8_t target = 0;

    bool operator==(const SpawnRecord&) const = default;
};

// Where the boss stands, and the two bytes of its current pose.
struct BossPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t facing = 0;
    std::uint8_t action = 0;
    std::uint8_t flag = 0;
};

// The nine sparks' offsets from the boss.
inline constexpr std::array<std::array<std::int16_t, 3>, 9> kSparkOffsets{{
    {0, -300, -900},
    {500, -300, -2100},
    {1000, -300, -1500},
    {600, -300, -700},
    {-800, -300, 500},
    {900, -300, -100},
    {-200, -300, -2800},
    {-1200, -300, 100},
    {-1200, -300, -2500},
}};

// Starts the animation: running from frame 0 in the build-up, no trail, the
// nine sparks. The first frame holds command 264 and no camera.
SpawnFrame init_spawn(SpawnState& state);

// Advances one frame. A state that is not running still steps its light
// slots and ages its trail and sparks.
SpawnFrame step_spawn(SpawnState& state, const BossPosition& boss, std::span<const std::int16_t> sine_table);

// A ring's pose for the wave flight at `frame`.
struct WavePoint {
    std::int32_t flag = 1;
    std::int32_t h = 0;
    std::int32_t height = 0;
    std::int32_t h2 = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t tail = 0x8000000;

    bool operator==(const WavePoint&) const = default;
};

WavePoint wave_point(bool upward, std::uint8_t frame, const BossPosition& boss,
                     std::span<const std::int16_t> sine_table);

}  // namespace kq::boss
