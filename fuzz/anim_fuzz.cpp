// Feeds arbitrary bytes to the animation interpreter: byte 0 is the bone
// count (1..64), byte 1 the root clamp bits and the root motion switch, the
// rest the animation section. Starts each of the first animations and plays
// it, releasing endless loops half-way. Traps when a step that succeeded
// leaves the cursor outside the section or a pose list of the wrong length.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/psx/anim.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kq;
    if (size < 2) return 0;
    const std::size_t bones = 1 + data[0] % 64;
    const std::span<const std::uint8_t> section(data + 2, size - 2);
    anim::AnimPlayer player(section, std::vector<model::BonePose>(bones), {512, 256});
    player.root_clamp = static_cast<std::uint8_t>(data[1] & 0x78);
    player.root_motion = data[1] & 1;
    const auto count = anim::check_animation_table(section);
    if (!count) return 0;
    for (std::size_t a = 0; a < std::min<std::size_t>(*count, 4); ++a) {
        const auto started = anim::start_animation(player, static_cast<std::uint32_t>(a));
        if (!started || !*started) continue;
        for (int frame = 0; frame < 120 && player.state == anim::kStatePlaying; ++frame) {
            if (frame == 60) anim::release_loop(player);
            (void)anim::root_motion(player);
            auto events = anim::advance_frame(player);
            if (!events) break;
            if (std::uint64_t{player.pc} + 2 > player.data.size()) __builtin_trap();
            if (player.poses.size() != bones || player.channels.size() != bones) __builtin_trap();
            for (const anim::AnimEvent& e : *events) {
                if (e.kind > anim::kEventCue) __builtin_trap();
            }
        }
    }
    return 0;
}
