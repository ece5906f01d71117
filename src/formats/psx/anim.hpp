#pragma once
// Creature animation: the animation programs of a creature's MMD file run one
// frame at a time on its bone poses. An animation is a first keyframe and a
// stream of 16-bit instructions (channel velocities over a number of ticks,
// loops, VRAM-copy and cue events); the root bone can be carried through the
// world by its translation channels.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/model.hpp"

namespace kq::anim {

using model::BonePose;

// Channels of a bone: 0-2 scale x, y, z; 3-5 rotation x, y, z; 6-8
// translation x, y, z.
inline constexpr std::size_t kChannels = 9;
// Instructions one frame step may run before it gives up.
inline constexpr std::uint32_t kInstructionGuard = 4096;

inline constexpr std::uint8_t kStateEnded = 0;
inline constexpr std::uint8_t kStatePlaying = 1;
inline constexpr std::uint8_t kStateIdle = 2;
inline constexpr std::uint8_t kLoopForever = 255;

// Bits of `root_clamp`.
inline constexpr std::uint8_t kClampZMin = 0x08;  // z = max(z, 0)
inline constexpr std::uint8_t kClampXMin = 0x10;  // x = max(x, 0)
inline constexpr std::uint8_t kClampZMax = 0x20;  // z = min(z, 0)
inline constexpr std::uint8_t kClampXMax = 0x40;  // x = min(x, 0)

// One channel's motion: `velocity` a frame, and `extra` once every `period`
// frames spread by `step` over `countdown`.
struct ChannelState {
    std::uint16_t period = 0;
    std::uint16_t step = 0;
    std::int16_t velocity = 0;
    std::int16_t countdown = 0;
    std::int8_t extra = 0;

    bool operator==(const ChannelState&) const = default;
};

inline constexpr std::uint8_t kEventVramCopy = 0;
inline constexpr std::uint8_t kEventCue = 1;

// An event an animation hands to its caller.
// VRAM copy: source x, y, width, height, destination x, y (apply with
// vram::move_rect on the creature's own Vram). Cue: the two bytes of the cue
// word, high first, then zeros.
struct AnimEvent {
    std::uint8_t kind = 0;
    std::array<std::uint16_t, 6> values{};

    bool operator==(const AnimEvent&) const = default;
};

struct TextureOrigin {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

class AnimPlayer {
public:
    // A player over its own copy of an animation section. The pose list
    // gives the bone count; an empty list is given one unit root pose, so a
    // player always has its root.
    AnimPlayer(std::span<const std::uint8_t> section, std::vector<BonePose> poses, TextureOrigin origin);

    std::vector<std::uint8_t> data;
    std::vector<BonePose> poses;
    std::vector<std::array<ChannelState, kChannels>> channels;  // one set a bone

    std::uint32_t pc = 0;          // byte offset of the next instruction
    std::uint32_t loop_start = 0;  // byte offset
    std::uint16_t frame = 0;
    std::uint16_t frame_count = 0;
    std::uint16_t next_frame = 0;  // the frame of the instruction at pc
    std::uint8_t animation = 0;
    std::uint8_t loop_count = 0;  // 255: forever
    std::uint8_t state = kStateIdle;

    std::array<std::int32_t, 3> root_accum{};  // root position, 15 fraction bits
    TextureOrigin texture_origin;
    std::uint8_t root_motion = 1;  // 1: frames carry the root through the world
    std::uint8_t root_clamp = 0;   // kClamp* bits

    std::size_t bone_count() const { return poses.size(); }
};

// The number of entries of a section's offset table.
Result<std::size_t> check_animation_table(std::span<const std::uint8_t> section);
Result<std::size_t> animation_count(const AnimPlayer& player);

// Starts animation `number & 0xff`: true when it started, false (and nothing
// changed) for an empty slot.
Result<bool> start_animation(AnimPlayer& player, std::uint32_t number);

// One frame of a playing animation; the events met, in order. An idle or
// ended player gives no events and does not move. On failure the cursor is as
// it was before the step; what the step had already done to the poses and
// channels stays.
Result<std::vector<AnimEvent>> advance_frame(AnimPlayer& player);

// Puts the root at a position, with its accumulators.
void set_root_position(AnimPlayer& player, const gte::Vec3& position);

// Turns an endless loop into its last pass.
void release_loop(AnimPlayer& player);

// Where the root will be after the next step's forward motion, (x, 0, z);
// changes nothing.
gte::Vec3 root_motion(const AnimPlayer& player);

}  // namespace kq::anim
