/*
 * Plays bone animations stored as small instruction streams, each word carrying an opcode in its
 * top four bits and usually a frame number below. start_animation checks the offset table, loads
 * the starting poses and sets the cursor; advance_frame then moves the poses by the channels'
 * current speeds and afterwards runs the instructions due on the frame, so a keyframe's new speeds
 * first show one frame later. Instructions with an outside effect come back as events for the
 * caller. The root bone is special: its translation builds up in root_accum with 15 fraction bits,
 * which must stay in step with its pose.
 */
#include "formats/psx/anim.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/bytes.hpp"

namespace kq::anim {

namespace {

using Section = std::span<const std::uint8_t>;

// Offsets are 64-bit so that adding to a 32-bit pc cannot wrap round before the bounds check.
Result<std::uint16_t> halfword(Section data, std::uint64_t offset) {
    const auto v = bytes::u16_at(data, offset);
    if (!v) return invalid_data("animation data ends before 0x{:x}", offset);
    return *v;
}

Result<std::int16_t> signed_halfword(Section data, std::uint64_t offset) {
    KQ_TRY(const std::uint16_t v, halfword(data, offset));
    return static_cast<std::int16_t>(v);
}

constexpr std::uint16_t frame_bits(std::uint16_t word) { return word & 0x0fffu; }
constexpr std::uint16_t opcode(std::uint16_t word) { return word >> 12; }

// Replaces one 16-bit lane of the packed angles. The cast to 16 bits drops the sign extension, so
// -1 goes in as 0xffff without spilling into the lanes above.
void set_angle(gte::AngleTriple& angles, int lane, std::int32_t value) {
    const std::uint64_t shift = 16u * static_cast<unsigned>(lane);
    angles.bits =
        (angles.bits & ~(std::uint64_t{0xffff} << shift)) | (std::uint64_t{static_cast<std::uint16_t>(value)} << shift);
}

// One frame of a channel's motion: what it adds to its value this frame.
std::int32_t step_channel(ChannelState& c) {
    if (c.velocity == 0 && c.step == 0) return 0;
    std::int32_t add = c.velocity;
    // Spreads a division's remainder evenly over the ticks. A delta of 7 over 3 ticks has velocity
    // 2, step 1, extra 1 and countdown 3: the countdown goes 2, 1, 0, so the frames add 2, 2 and
    // 3. Nothing stops a channel when its ticks are used up; it runs on until a keyframe or
    // start_animation changes it.
    if (c.step != 0) {
        c.countdown = static_cast<std::int16_t>(c.countdown - c.step);
        if (c.countdown < 1) {
            c.countdown = static_cast<std::int16_t>(c.countdown + c.period);
            add += c.extra;
        }
    }
    return add;
}

// Channels 0 to 2 are scale, 3 to 5 rotation and 6 to 8 translation, the order in which a
// keyframe's mask bits name them.
void add_to_channel(BonePose& pose, std::size_t channel, std::int32_t add) {
    if (channel < 3) {
        pose.scale[channel] = gte::wrap32(std::int64_t{pose.scale[channel]} + add);
    } else if (channel < 6) {
        const int lane = static_cast<int>(channel - 3);
        set_angle(pose.rotation, lane, pose.rotation.angle(lane) + add);
    } else {
        pose.translation[channel - 6] = gte::wrap32(std::int64_t{pose.translation[channel - 6]} + add);
    }
}

std::int32_t shl15(std::int32_t v) { return gte::wrap32(std::int64_t{v} * 32768); }

// The cursor, which a failed step puts back.
struct Cursor {
    // What the instructions change as they run. Poses, channels and root_accum are not part of it.
    std::uint32_t pc, loop_start;
    std::uint16_t frame, next_frame;
    std::uint8_t loop_count, state;
};
Cursor cursor_of(const AnimPlayer& p) { return {p.pc, p.loop_start, p.frame, p.next_frame, p.loop_count, p.state}; }
void restore(AnimPlayer& p, const Cursor& c) {
    p.pc = c.pc;
    p.loop_start = c.loop_start;
    p.frame = c.frame;
    p.next_frame = c.next_frame;
    p.loop_count = c.loop_count;
    p.state = c.state;
}

// Opcode 0 at pc: the keyframe entries up to the first word with bit 15 clear.
Status run_keyframe(AnimPlayer& p) {
    const Section data = p.data;
    std::uint64_t at = std::uint64_t{p.pc} + 2;
    for (;;) {
        KQ_TRY(const std::uint16_t link, halfword(data, at));
        // The word that ends the list is itself the next instruction, so pc is left on it and not
        // after it.
        if (!(link & 0x8000u)) break;
        KQ_TRY(const std::int16_t ticks, signed_halfword(data, at + 2));
        const std::size_t bone = link & 0x3fu;
        if (bone >= p.bone_count()) return invalid_data("keyframe names bone {} of {}", bone, p.bone_count());
        // Bits 14 down to 6 pick the channels, and the low six bits the bone: 0x8102 is bone 2,
        // channel 6. One delta follows for each bit set.
        const bool any = (link & 0x7fc0u) != 0;
        // An entry with no channels may have zero ticks and is skipped; with channels, the
        // divisions below would divide by zero.
        if (ticks == 0) {
            if (any) return invalid_data("keyframe spans zero ticks");
            at += 4;
            continue;
        }
        at += 4;
        for (std::size_t k = 0; k < kChannels; ++k) {
            // A channel left out keeps its earlier speed and takes up no data. Stopping one takes
            // an explicit delta of 0.
            if (!(link & (1u << (14 - k)))) continue;
            KQ_TRY(const std::int16_t delta, signed_halfword(data, at));
            at += 2;
            ChannelState& c = p.channels[bone][k];
            const std::int32_t d = delta;
            const std::int32_t t = ticks;
            // Division truncates toward zero and the remainder takes the sign of the delta: -7
            // over 3 gives velocity -2 and remainder -1, hence step 1 and extra -1.
            const std::int32_t r = d % t;
            c.velocity = static_cast<std::int16_t>(d / t);
            c.step = static_cast<std::uint16_t>(std::abs(r));
            // With no remainder the other fields may stay stale, since they are read only while
            // step is nonzero.
            if (r != 0) {
                c.extra = r > 0 ? 1 : -1;
                c.countdown = ticks;
                c.period = static_cast<std::uint16_t>(ticks);
            }
        }
    }
    p.pc = static_cast<std::uint32_t>(at);
    return {};
}

// Carries out the instruction at pc.
Status run_instruction(AnimPlayer& p, std::vector<AnimEvent>& events) {
    const Section data = p.data;
    KQ_TRY(const std::uint16_t word, halfword(data, p.pc));
    switch (opcode(word)) {
        case 0: return run_keyframe(p);
        case 1:
            p.loop_count = static_cast<std::uint8_t>(word);
            p.pc += 2;
            // The loop body starts after this word, so jumping back does not reload the count.
            p.loop_start = p.pc;
            return {};
        case 2: {
            KQ_TRY(const std::uint16_t target, halfword(data, std::uint64_t{p.pc} + 2));
            // The count is the total number of passes: 3 drops to 2 and 1, jumping back each time,
            // then to 0 and falls through past the two words.
            if (p.loop_count != kLoopForever) {
                p.loop_count = static_cast<std::uint8_t>(p.loop_count - 1);
                if (p.loop_count == 0) {
                    p.pc += 4;
                    return {};
                }
            }
            // The frame must go back along with pc, or the frame numbers in the loop body would no
            // longer match.
            p.frame = target;
            p.pc = p.loop_start;
            return {};
        }
        case 3: {
            KQ_TRY(const std::uint16_t a, halfword(data, std::uint64_t{p.pc} + 2));
            KQ_TRY(const std::uint16_t b, halfword(data, std::uint64_t{p.pc} + 4));
            KQ_TRY(const std::uint16_t c, halfword(data, std::uint64_t{p.pc} + 6));
            // The first and third words are positions, x in the high byte and y in the low, moved
            // by the texture origin; the second is passed on unmoved. With an origin x of 64,
            // 0x1020 gives x = 16 + 64 = 80.
            const auto ox = p.texture_origin.x;
            const auto oy = p.texture_origin.y;
            events.push_back(
                AnimEvent{kEventVramCopy,
                          {static_cast<std::uint16_t>((a >> 8) + ox), static_cast<std::uint16_t>((a & 0xffu) + oy),
                           static_cast<std::uint16_t>(b >> 8), static_cast<std::uint16_t>(b & 0xffu),
                           static_cast<std::uint16_t>((c >> 8) + ox), static_cast<std::uint16_t>((c & 0xffu) + oy)}});
            p.pc += 8;
            return {};
        }
        case 4: {
            KQ_TRY(const std::uint16_t j, halfword(data, std::uint64_t{p.pc} + 2));
            events.push_back(AnimEvent{
                kEventCue, {static_cast<std::uint16_t>(j >> 8), static_cast<std::uint16_t>(j & 0xffu), 0, 0, 0, 0}});
            p.pc += 4;
            return {};
        }
        default:
            return invalid_data("animation {}: unknown instruction 0x{:04x} at 0x{:x}", p.animation, word & 0xf000u,
                                p.pc);
    }
}

Status step_instructions(AnimPlayer& p, std::vector<AnimEvent>& events) {
    const Section data = p.data;
    // A loop start is taken at once, whatever its frame.
    KQ_TRY(const std::uint16_t first, halfword(data, p.pc));
    // Only a loop start already at pc is caught here. One reached inside the loop below has its
    // low 12 bits, count included, compared as a frame, and normally waits for the next call.
    if (opcode(first) == 1) {
        p.loop_count = static_cast<std::uint8_t>(first);
        p.pc += 2;
        p.loop_start = p.pc;
        KQ_TRY(const std::uint16_t next, halfword(data, p.pc));
        p.next_frame = frame_bits(next);
    }
    std::uint32_t ran = 0;
    while (p.next_frame == p.frame) {
        // A loop that jumps back to the current frame with no later frame in its body would
        // otherwise spin forever.
        if (ran == kInstructionGuard) {
            return invalid_data("animation {} does not advance at frame {}", p.animation, p.frame);
        }
        ++ran;
        KQ_CHECK(run_instruction(p, events));
        KQ_TRY(const std::uint16_t next, halfword(data, p.pc));
        p.next_frame = frame_bits(next);
    }
    // Tested after the instructions, so a loop end on the last frame can first set the frame back
    // and keep the animation playing.
    if (p.frame == p.frame_count) {
        p.state = kStateEnded;
    } else {
        p.frame = static_cast<std::uint16_t>(p.frame + 1);
    }
    return {};
}

}  // namespace

AnimPlayer::AnimPlayer(std::span<const std::uint8_t> section, std::vector<BonePose> bone_poses, TextureOrigin origin)
    : data(section.begin(), section.end()), poses(std::move(bone_poses)), texture_origin(origin) {
    // Bone 0 is used as the root without a check elsewhere, so there must be at least one pose,
    // with channels to match.
    if (poses.empty()) poses.emplace_back();
    channels.resize(poses.size());
}

// The table stores no length: it ends where the lowest nonzero offset begins. With entries 8 and
// 20, the first sets the bound to 8, so the count is 2. Zero entries are empty slots but still
// count.
Result<std::size_t> check_animation_table(std::span<const std::uint8_t> section) {
    const std::uint64_t size = section.size();
    std::uint64_t bound = size;
    std::uint64_t k = 0;
    for (; 4 * k < bound; ++k) {
        // Reached when one to three bytes are left before the bound, too few for an entry.
        if (k == size / 4) return invalid_data("truncated animation table");
        const std::uint32_t entry = bytes::le32(section.data() + 4 * k);
        if (entry == 0) continue;
        // An offset may not point into the entries read so far, and must be even.
        if (entry >= size || entry < 4 * (k + 1) || (entry & 1u)) {
            return invalid_data("animation {} offset 0x{:x} is invalid", k, entry);
        }
        bound = std::min<std::uint64_t>(bound, entry);
    }
    return static_cast<std::size_t>(k);
}

Result<std::size_t> animation_count(const AnimPlayer& player) { return check_animation_table(player.data); }

Result<bool> start_animation(AnimPlayer& player, std::uint32_t number) {
    const Section data = player.data;
    KQ_TRY(const std::size_t count, check_animation_table(data));
    const std::uint32_t i = number & 0xffu;
    if (i >= count) return invalid_data("animation {} outside the {}-entry table", i, count);
    const std::uint32_t offset = bytes::le32(data.data() + 4 * std::size_t{i});
    // An empty slot is not an error; the player carries on unchanged.
    if (offset == 0) return false;

    KQ_TRY(const std::uint16_t header, halfword(data, offset));
    const bool scaled = (header & 0x8000u) != 0;
    // Poses are read into a copy first, so truncated data leaves the player as it was. The root
    // has no record and keeps its pose.
    std::vector<BonePose> records(player.bone_count());
    std::uint64_t at = std::uint64_t{offset} + 2;
    for (std::size_t b = 1; b < records.size(); ++b) {
        BonePose& pose = records[b];
        if (scaled) {
            for (std::size_t k = 0; k < 3; ++k, at += 2) {
                KQ_TRY(const std::int16_t v, signed_halfword(data, at));
                pose.scale[k] = v;
            }
        }
        std::array<std::int32_t, 3> rotation{};
        for (std::size_t k = 0; k < 3; ++k, at += 2) {
            KQ_TRY(const std::int16_t v, signed_halfword(data, at));
            rotation[k] = v;
        }
        pose.rotation = gte::AngleTriple::of(rotation[0], rotation[1], rotation[2]);
        for (std::size_t k = 0; k < 3; ++k, at += 2) {
            KQ_TRY(const std::int16_t v, signed_halfword(data, at));
            pose.translation[k] = v;
        }
    }

    // The new animation carries on from where the root stands.
    for (std::size_t k = 0; k < 3; ++k) player.root_accum[k] = shl15(player.poses[0].translation[k]);
    for (std::size_t b = 1; b < records.size(); ++b) player.poses[b] = records[b];
    for (auto& bone : player.channels) {
        for (ChannelState& c : bone) {
            c.step = 0;
            c.velocity = 0;
        }
    }
    player.pc = player.loop_start = static_cast<std::uint32_t>(at);
    player.frame = 1;
    player.frame_count = header & 0x7fffu;
    // Equal to frame, so the first advance runs the instruction at pc whatever its frame bits,
    // unless a loop start there reloads this.
    player.next_frame = 1;
    player.animation = static_cast<std::uint8_t>(i);
    player.loop_count = 0;
    player.state = kStatePlaying;
    return true;
}

Result<std::vector<AnimEvent>> advance_frame(AnimPlayer& player) {
    std::vector<AnimEvent> events;
    if (player.state != kStatePlaying) return events;
    const Cursor before = cursor_of(player);

    for (std::size_t b = 0; b < player.bone_count(); ++b) {
        // The root's translation channels are left for the step below; stepping them here too
        // would count them down twice.
        const std::size_t channels = b == 0 ? 6 : kChannels;
        for (std::size_t k = 0; k < channels; ++k) {
            const std::int32_t add = step_channel(player.channels[b][k]);
            if (add != 0) add_to_channel(player.poses[b], k, add);
        }
    }

    // The root's translation channels move it through the world, turned and
    // scaled by the root's own pose.
    auto& root_channels = player.channels[0];
    const bool no_x = player.animation == 35 || player.animation == 36;
    // Skipping the step also freezes this channel's countdown. Otherwise the three channels step
    // even when root_motion is 0, which keeps their timing.
    const std::int32_t dx = no_x ? 0 : step_channel(root_channels[6]);
    const std::int32_t dy = step_channel(root_channels[7]);
    const std::int32_t dz = step_channel(root_channels[8]);
    if (player.root_motion != 0) {
        BonePose& root = player.poses[0];
        const gte::FixedMatrix m = gte::scale_matrix_rows(gte::rot_matrix(root.rotation), root.scale);
        gte::Vec3 d = gte::apply_matrix(m, {shl15(dx), shl15(dy), shl15(dz)});
        // The limits act on the turned and scaled movement of this frame, not on the position.
        // Setting both flags of an axis holds it still.
        if (player.root_clamp & kClampZMin) d[2] = std::max(d[2], 0);
        if (player.root_clamp & kClampXMin) d[0] = std::max(d[0], 0);
        if (player.root_clamp & kClampZMax) d[2] = std::min(d[2], 0);
        if (player.root_clamp & kClampXMax) d[0] = std::min(d[0], 0);
        for (std::size_t k = 0; k < 3; ++k) {
            player.root_accum[k] = gte::wrap32(std::int64_t{player.root_accum[k]} + d[k]);
            // The fraction stays in root_accum, so slow movement adds up: 49152 (1.5) shows as 1,
            // and 16384 more makes 65536, shown as 2.
            root.translation[k] = player.root_accum[k] >> 15;
        }
    }

    if (auto status = step_instructions(player, events); !status) {
        restore(player, before);
        return std::unexpected(std::move(status.error()));
    }
    return events;
}

void set_root_position(AnimPlayer& player, const gte::Vec3& position) {
    for (std::size_t k = 0; k < 3; ++k) {
        player.poses[0].translation[k] = position[k];
        // Without this the next frame of root motion would put the root back at its old place.
        player.root_accum[k] = shl15(position[k]);
    }
}

void release_loop(AnimPlayer& player) {
    // The current pass still finishes; its loop end then counts 1 down to 0 and falls through.
    if (player.state != kStateIdle && player.loop_count == kLoopForever) player.loop_count = 1;
}

gte::Vec3 root_motion(const AnimPlayer& player) {
    const ChannelState& c = player.channels[0][8];
    std::int32_t b = c.velocity;
    // Foretells step_channel's carry without changing the channel: step >= countdown is the same
    // test as countdown - step < 1. Only the z channel counts here, with no scale or limits, and y
    // is returned as 0.
    if (c.step != 0 && c.step >= c.countdown) b += c.extra;
    const gte::Vec3 d = gte::apply_matrix(gte::rot_matrix(player.poses[0].rotation), {0, 0, shl15(b)});
    return {gte::wrap32(std::int64_t{d[0]} + player.root_accum[0]) >> 15, 0,
            gte::wrap32(std::int64_t{d[2]} + player.root_accum[2]) >> 15};
}

}  // namespace kq::anim
