/*
 * Runs the loss of a life as phases driven by a frame counter, and turns each frame into what the
 * scene must show or do. take_routine sorts a request and may return a fresh box; lives_box_frame
 * then steps it once a frame and decodes the bits that step_lives_box returns. All progress is
 * kept in the LivesBox, where state and step move the rectangle apart from the phases. The box
 * slides only once it has been placed, which follows its start bit.
 */
#include "formats/story/lives_box.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "formats/state/game_state.hpp"

namespace kq::scene_view {
namespace {

// The box's rectangle s quarters of the way from its start to its target,
// each edge on its own (truncating toward zero).
void draw(LivesBox& box, std::int32_t s) {
    const std::array<std::int32_t, 4> from{box.start[0], box.start[1], box.start[0] + box.start_size[0],
                                           box.start[1] + box.start_size[1]};
    const std::array<std::int32_t, 4> to{box.target[0], box.target[1], box.target[0] + box.target[2],
                                         box.target[1] + box.target[3]};
    // Multiplying before dividing makes s = 4 land exactly on the target. A left edge going from
    // 152 to 65 is at 152 - 87 / 4 = 131 for s = 1.
    for (std::size_t i = 0; i < 4; ++i) box.current[i] = from[i] + (to[i] - from[i]) * s / 4;
    box.visible = 1;
}

// Going out, five calls draw s = 0 to 4 and leave step at 5; going back, five calls draw 4 down to
// 0 and then stop the box.
void slide(LivesBox& box) {
    box.visible = 0;
    if (box.reverse == 0) {
        if (box.step < 5 && box.state != 0) {
            const std::int32_t s = box.step;
            box.step = static_cast<std::uint8_t>(s + 1);
            draw(box, s);
        } else {
            // At rest the box stays drawn where it stopped while its idle
            // count (the icons' blink timer) runs.
            ++box.idle;
            box.visible = box.step >= 5 ? 1 : 0;
        }
    } else if (box.state == 1) {
        const std::int32_t s = std::min<std::int32_t>(box.step, 5) - 1;
        box.step = static_cast<std::uint8_t>(std::max(s, 0));
        draw(box, std::max(s, 0));
    }
    if (box.state == 0 || (box.reverse != 0 && box.step == 0)) box.state = 2;
}

}  // namespace

std::uint64_t step_lives_box(LivesBox& box) {
    const std::int32_t a = box.frame;
    if (a < 0) return 0;
    const std::int32_t f = a + 1;
    box.frame = f;
    box.darkness = 0;
    if (box.state != 2) slide(box);

    std::uint64_t result = 0;
    switch (box.phase) {
        case 0:
            if (f > 34) {
                box.phase = 1;
                result |= kBoxStart;
            }
            break;
        case 1:
            if (f > 94) {
                if (box.lives != 0) {
                    box.phase = 3;
                } else {
                    box.phase = 100;
                    // The slide back needs five frames. The countdown reaches 1 on the fourth and
                    // sets the end phase, which reports the last life on the fifth, when slide
                    // draws step 0.
                    box.countdown = 5;
                    if (box.state != 2) box.reverse = 1;
                }
            }
            break;
        case 3:
            // Climbs from 4 at a = 95 to 160 at a = 134. lives_box_frame caps the 255 of the next
            // phases at 160, so the fade it hands out has no jump.
            box.darkness = static_cast<std::uint8_t>(std::clamp(4 * (a - 94), 0, 255));
            if (f > 134) {
                box.phase = 4;
                box.state = 2;
            }
            break;
        case 4:
            box.darkness = 255;
            box.phase = 5;
            break;
        case 5:
            box.darkness = 255;
            box.phase = 6;
            // Map and exit fill bits 16 to 31, so the last-life flag sits at bit 32 and the result
            // needs 64 bits.
            result |= kBoxWarp | std::uint64_t{box.map} << 16 | std::uint64_t{box.exit} << 24;
            break;
        case 6:
            box.darkness = 255;
            if (f > 144) box.phase = 7;
            break;
        case 7:
            box.darkness = static_cast<std::uint8_t>(std::clamp(160 - 4 * (a - 144), 0, 255));
            if (f > 184) box.frame = -10;
            break;
        case 100:
            if (box.countdown > 0) --box.countdown;
            if (box.countdown <= 1) box.phase = kLivesBoxEnd;
            break;
        case kLivesBoxEnd:
            box.frame = -10;
            result |= kBoxLastLife;
            break;
        default: break;
    }
    return result;
}

bool lives_box_showing(const LivesBox& box) {
    // Phase 5 has already become 6 when the step that returns the warp ends, so this is false from
    // the warp frame on.
    return (box.phase >= 1 && box.phase <= 5) || box.phase == 100 || box.phase == kLivesBoxEnd;
}

LivesBox start_lives_box(std::uint8_t map, std::uint8_t lives) {
    LivesBox box;
    // Stopped, because the start rectangle is unknown until place_lives_box sets it; the frame
    // counter runs meanwhile.
    box.state = 2;
    box.frame = 0;
    box.phase = 0;
    box.map = map;
    box.exit = 1;
    box.lives = lives;
    box.darkness = 0;
    return box;
}

void place_lives_box(LivesBox& box, std::array<std::int32_t, 2> partner_screen, std::array<std::int32_t, 2> scroll) {
    box.state = 1;
    box.start = {partner_screen[0] - scroll[0] - 8, partner_screen[1] - scroll[1] - 6};
    box.start_size = {16, 12};
    box.target = {65, 70, 190, 44};
    box.step = 0;
    box.idle = 0;
}

std::uint8_t lost_life_map(bool flag_a, bool flag_b, std::uint8_t counter) {
    if (flag_a || flag_b) return 205;
    return counter < 50 ? 218 : 205;
}

RoutineOutcome take_routine(std::uint8_t routine, bool story_running, std::uint8_t lives,
                            std::optional<std::uint32_t>& pending_egg, std::uint32_t& rng, std::uint8_t map) {
    RoutineOutcome out;
    if (routine == 3) {
        out.lines.push_back("Died of old age (routine 3)");
        out.old_age = true;
        return out;
    }
    if (routine == 4) {
        out.lines.push_back("Rebirth: YOVA's sequence (routine 4)");
        std::uint32_t egg = 0;
        // Only this branch steps the generator, and it leaves a pending egg in place. The other
        // uses up the pending egg, or takes 0 when there is none.
        if (lives == 0) {
            egg = game_state::psx_rand(rng) & 3u;
        } else {
            egg = pending_egg.value_or(0);
            pending_egg.reset();
        }
        out.rebirth = static_cast<std::uint8_t>(egg & 3u);
        return out;
    }
    if (story_running) {
        out.kept = true;
        return out;
    }
    out.lines.push_back(
        fmt::format("Lost a life (routine {}): {} left, Tobrel's house is map {}", routine, lives, map));
    out.box = start_lives_box(map, lives);
    return out;
}

LivesBoxFrame lives_box_frame(LivesBox& box, std::optional<std::array<std::int32_t, 2>> partner_screen,
                              std::array<std::int32_t, 2> scroll) {
    LivesBoxFrame out;
    if (box.state == -1) return out;
    const std::uint64_t result = step_lives_box(box);
    if (result & kBoxStart) {
        out.started = true;
        // Placed after the step, so the slide begins on the next frame. Without a screen point the
        // box stays stopped and undrawn, yet the phases, dimming and warp still run.
        if (partner_screen) place_lives_box(box, *partner_screen, scroll);
    }
    out.showing = lives_box_showing(box);
    out.fade = std::min<std::uint8_t>(box.darkness, 160);
    if (result & kBoxWarp) {
        const auto map = static_cast<std::uint8_t>(result >> 16);
        const auto exit = static_cast<std::uint8_t>(result >> 24);
        out.lines.push_back(fmt::format("Lost a life: to map {} exit {}", map, exit));
        out.warp = std::array<std::uint8_t, 2>{map, exit};
    }
    if (result & kBoxLastLife) {
        out.lines.push_back("Lost the last life: YOVA follows");
        out.last_life = true;
    }
    // Ends in the same frame that made the counter negative; from then on state -1 makes each call
    // return an empty frame.
    if (box.frame < 0) {
        box.state = -1;
        out.ended = true;
    }
    return out;
}

}  // namespace kq::scene_view
