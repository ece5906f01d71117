/*
 * Plays two timed sequences, one frame per call, each driven by a frame counter kept in its run. A
 * step holds the counter from before and after raising it (c and n = c + 1), and its tests use one
 * or the other, so a boundary can only be moved with its side in mind. The death also walks a
 * chain of phases, where each one sets the next at a fixed frame; the rebirth has no phases. Each
 * call fills a fresh cue from defaults, so a setting that must last is set again every frame or
 * kept in the run.
 */
#include "formats/story/yova.hpp"

#include <algorithm>

#include "formats/script/mood_bubble.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/game_state.hpp"

namespace kq::yova {
namespace {

using game_state::psx_rand;

// The layer cut of the shard waves from the counter 103 on.
constexpr std::array<std::int32_t, 37> kCut{17, 15, 15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 12, 12, 12, 11, 11, 11,
                                            10, 10, 10, 9,  9,  8,  8,  7,  7,  6,  6,  5,  5,  4,  3,  2,  1,  0};
// The bounce of the partner before the sparks.
constexpr std::array<std::int32_t, 32> kBounce{100, 94,  89,  85,  82,  80,  79,  79,  100, 120, 139,
                                               157, 174, 190, 205, 219, 232, 244, 255, 265, 274, 282,
                                               289, 295, 300, 350, 395, 435, 470, 500, 525, 545};

// The order of the death's phases.
int order(std::uint16_t phase) {
    // The phase numbers do not rise in playing order (2, 100, 101, 3, 102, 4), so comparing them
    // directly would misplace 3. The rank returned here can be compared.
    switch (phase) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 2;
        case kPhaseRise: return 3;
        case kPhaseSparks: return 4;
        case 3: return 5;
        case kPhaseFade: return 6;
        default: return 7;
    }
}

// A cue holds one sound, so a second call in the same frame replaces the first; the animation and
// the placement below work the same way.
void sound(YovaCue& cue, std::uint8_t number) {
    cue.sound_on = true;
    cue.sound = number;
}

void animate(YovaCue& cue, std::uint8_t number) {
    cue.animation_start = true;
    cue.animation = number;
}

void place(YovaCue& cue, const Placement& p) {
    cue.place_on = true;
    cue.place = p;
}

std::int32_t sine_of(std::span<const std::int16_t> sine, std::uint32_t angle) {
    if (sine.empty()) return 0;
    return sine[(angle & 0xFFF) % sine.size()];
}

}  // namespace

// The mask matters to hatch_step, which picks its models at egg * 6 + piece.
HatchRun rebirth_start(std::uint32_t egg) {
    HatchRun run;
    run.egg = static_cast<std::uint8_t>(egg & 3u);
    return run;
}

void draw_rising(DeathRun& run, const CameraBlock& start, std::int32_t a, std::int32_t b, std::int32_t n) {
    // Of `start` only the target and the screen point are read. The eye, the focal value and the
    // current target come from camera_path and are written back to it, so each call is handed the
    // result of the one before.
    CameraBlock& c = run.camera_path;
    bubble::RiseRecord record{.height = run.height,
                              .x0 = start.screen_x,
                              .y0 = start.screen_y,
                              .point = c.eye,
                              .start = start.target,
                              .r = c.focal,
                              .u = c.screen_x,
                              .w = c.screen_y,
                              .position = c.target};
    const bubble::RiseGoal goal{{run.place.x, run.place.y, run.place.z}, run.place.heading};
    bubble::frame_rise(record, goal, a, b, n);
    c.eye = record.point;
    c.target = record.position;
    c.focal = record.r;
    c.screen_x = record.u;
    c.screen_y = record.w;
}

YovaCue death_step(DeathRun& run, const Pose& pose, std::array<std::int32_t, 3> tamer, std::uint32_t& rng,
                   std::span<const std::int16_t> sine) {
    const auto c = static_cast<std::int32_t>(run.frame);
    ++run.frame;
    const auto n = static_cast<std::int32_t>(run.frame);
    YovaCue cue;
    cue.darkness = run.phase != 0 ? 255 : 0;
    // The rank is taken before the switch, so the flags here and the placement at the end follow
    // the phase the frame began in, even if this frame moves on to the next.
    const int at = order(run.phase);
    cue.scene_hold = at >= 1 && at <= 3;
    cue.free_camera = at >= 4 || (at == 0 && !run.old_age);

    if (run.old_age && n < 36) {
        cue.iris_on = true;
        cue.iris = n;
    }
    // This stands ahead of the switch, so a phase that starts its own animation in the same frame
    // overrides animation 1.
    if (pose.animation == 12 && pose.finished && !pose.playing) {
        animate(cue, 1);
        run.start_place = pose.place;
    }

    switch (run.phase) {
        case 0:
            // A run begun at 0 leaves on its 35th step, the last one the iris test lets through; a
            // run begun at 35 leaves on its first.
            if (c >= 34) {
                cue.warp = true;
                cue.clear_sounds = true;
                cue.load_sounds = true;
                cue.shard_command = kShardReset;
                cue.darkness = 255;
                place(cue, run.place);
                animate(cue, run.old_age ? 1 : 44);
                run.phase = 1;
            }
            break;
        case 1:
            cue.camera_on = true;
            place(cue, run.place);
            if (run.animation_cue & 0x100) {
                animate(cue, static_cast<std::uint8_t>(run.animation_cue));
                run.animation_cue = 0;
            }
            if (n <= 85) draw_rising(run, run.start_camera, 35, 85, n);
            // The place and the start camera must change before the draw_rising call, which reads
            // both. One call at 99 of a 0..100 window then sets the path for the new place.
            if (n == 86) {
                run.phase = 2;
                run.path_reset = true;
                if (run.saved_camera) run.start_camera = *run.saved_camera;
                run.place = {0, 0, 0, static_cast<std::int16_t>(overworld::heading_to(tamer[2], tamer[0]))};
                draw_rising(run, run.start_camera, 0, 100, 99);
            }
            cue.camera = run.camera_path;
            break;
        case 2:
            if (run.path_reset) {
                run.path_reset = false;
                place(cue, run.place);
                if (run.old_age) animate(cue, 12);
                run.start_place = run.place;
            }
            if (c == 104) sound(cue, 0);
            // The table is entered at index 1 (c = 104, cut 15) and left at index 36 (c = 139, cut
            // 0). A wave command goes out only when the cut changes: 15 holds until c = 109, where
            // 14 sends the next one, with the cut in the upper 32 bits.
            if (c >= 104 && c <= 139) {
                const std::int32_t cut = kCut[static_cast<std::size_t>(c - 103)];
                cue.layer_cut = cut;
                if (c == 104 || cut != kCut[static_cast<std::size_t>(c - 104)])
                    cue.shard_command = kShardWave | std::uint64_t{static_cast<std::uint32_t>(cut)} << 32;
            }
            if (c == 139) cue.clear_sounds = true;
            // The table is used up after c = 139; without this the cue's default cut of 16 would
            // return.
            if (n >= 141) cue.layer_cut = 0;
            if (n == 191) {
                run.phase = kPhaseRise;
                run.lift = run.place.y - run.height - 100;
                cue.clear_sounds = true;
                sound(cue, 1);
            }
            break;
        case kPhaseRise: {
            cue.layer_cut = 0;
            if (c >= 208) {
                run.phase = kPhaseSparks;
                run.place.y = run.start_place.y;
                place(cue, run.place);
                animate(cue, 33);
                sound(cue, 2);
                cue.free_camera = true;
                run.spark_angle = 0;
                break;
            }
            // Frames 191 to 207 give e = 1..17, spread over the table up to entry 31. The height
            // scale starts near 4096, dips to 2375 at g = 79 and peaks at 20070 at c = 203. From
            // entry 25 (c = 204) the second formula shrinks it to 409 while the partner is held at
            // the lift. The width falls as g grows, from 7062 at g = 79 to 413 at the end.
            const std::int32_t e = c - 190;
            const auto f = static_cast<std::size_t>((31 * e / 17) % 32);
            const std::int32_t g = kBounce[f];
            if (f < 25) {
                cue.scale[1] = (8192 * g - 409600) / 100;
            } else {
                cue.scale[1] = (4505600 - 8192 * g) / 100;
                run.place.y = run.lift;
            }
            const std::int32_t wide = 4096 * 100 / std::max(2 * g - 100, 1);
            cue.scale[0] = wide;
            cue.scale[2] = wide;
            break;
        }
        case kPhaseSparks: {
            cue.layer_cut = 0;
            // k runs from 1 to 100 and brings the spark from the lift down to y = 0: with a lift
            // of -600, k = 50 gives -300.
            const std::int32_t k = c - 208;
            cue.spark_on = true;
            cue.spark.life = 20;
            const std::int32_t y = run.lift + k * (-run.lift) / 100;
            run.spark_angle = static_cast<std::uint16_t>(k * 1536 / 100);
            cue.spark.drift = static_cast<std::int16_t>(10 * sine_of(sine, run.spark_angle) / 4096);
            cue.spark.position = {static_cast<std::int16_t>(run.place.x), static_cast<std::int16_t>(y),
                                  static_cast<std::int16_t>(run.place.z)};
            cue.spark.size = static_cast<std::int16_t>(60 + psx_rand(rng) % 100);
            for (auto& b : cue.spark.colour) b = static_cast<std::uint8_t>(psx_rand(rng));
            if (n == 309) {
                run.phase = 3;
                sound(cue, 3);
                cue.shard_command = kShardFlicker;
            }
            break;
        }
        case 3:
            // Runs the window backwards: 707 - c falls from 379 at c = 328 to 329 at c = 378. The
            // earlier frames of the phase lie outside the window and leave the camera alone.
            draw_rising(run, run.start_camera, 329, 379, 707 - c);
            cue.camera_on = true;
            cue.camera = run.camera_path;
            if (n == 379) run.phase = kPhaseFade;
            break;
        case kPhaseFade:
            if (c >= 388 && c <= 437) {
                cue.fade_on = true;
                // At c = 388 the sum is 131072, twice 65536, so the fade starts at 255; at c = 437
                // it is 6.
                cue.fade = static_cast<std::uint8_t>(((c * 255 + 32132) % 65536 / 2 / 25) ^ 255);
            }
            if (n == 439) run.phase = 4;
            break;
        default:
            cue.clear_sounds = true;
            cue.over = true;
            break;
    }
    // A frame with no camera or placement of its own keeps the run's.
    if (!cue.camera_on && run.phase != 0) cue.camera = run.camera_path;
    if (!cue.place_on && at >= 1 && at <= 3) place(cue, run.place);
    return cue;
}

YovaCue hatch_step(HatchRun& run, const Pose& pose, std::uint32_t& rng, std::uint32_t& pair,
                   const EggModels* egg_models) {
    const auto c = static_cast<std::int32_t>(run.frame);
    ++run.frame;
    const auto n = static_cast<std::int32_t>(run.frame);
    YovaCue cue;
    // At n = 152 the sum is exactly 65536 and the value 255; at n = 202 it is 0. The min holds it
    // there, since n = 203 would jump to 251.
    cue.darkness = c < 151 ? 255 : static_cast<std::uint8_t>(((std::min(n, 202) * 255 + 26776) % 65536 / 2 / 25) ^ 255);
    cue.scene_hold = c < 151;
    cue.free_camera = c < 201;
    run.spark_count = 0;

    if (c == 9) {
        cue.clear_sounds = true;
        sound(cue, 5);
        cue.shard_command = kShardMode | 1u << 8;
    }
    if (c == 99) cue.shard_command = kShardMode | 3u << 8;
    // Gives 1 at c = 100 and 15 at c = 130; the next frame sets 16.
    if (c >= 100 && c <= 130) run.crack_level = (15 * c - 1485) / 32 + 1;
    if (c == 131) {
        run.crack_level = 16;
        sound(cue, 6);
        cue.shard_command = kShardClear;
    }
    if (c >= 132 && c <= 151) {
        // h falls from 115 at c = 132 to 10 at c = 151, and the random spread on the colours
        // shrinks with it, from 47 to 4.
        const std::int32_t h = 120 - (110 * c - 14410) / 20;
        cue.spark_on = true;
        cue.spark.life = 20;
        cue.spark.position = {0, -100, 0};
        const std::int32_t spread = 50 * h / 120;
        for (auto& b : cue.spark.colour)
            b = static_cast<std::uint8_t>(std::min(255, h + (spread > 0 ? psx_rand(rng) % spread : 0)));
        for (auto& b : cue.spark.shade) b = static_cast<std::uint8_t>(43 * h / 256);
        cue.spark.strength = static_cast<std::int16_t>((2048000 - (c - 131) / 2 * 102400) / 1000);
        if (c <= 145) {
            // Within these frames the remainder equals 5 * (c - 131), so the burst goes from 5
            // sparks at c = 132 down to 2 at c = 145.
            const std::int32_t burst = 5 - ((5 * c + 113) % 256) / 18;
            for (std::int32_t i = 0; i < burst; ++i) run.sparks.push_back(burst_spark(pair));
            run.spark_count = static_cast<std::uint32_t>(burst);
        }
    }
    if (c == 151) {
        cue.rebirth = true;
        place(cue, {0, 0, 0, pose.place.heading});
    }
    if (c == 201) {
        animate(cue, 28);
        run.pieces_on = true;
        run.piece_step = 0;
    }
    if (c == 261) {
        animate(cue, 11);
        run.finale = true;
    }

    // piece_step is 0 at c = 202, so the pieces break at c = 206, 216, 226, 236, 246 and 247.
    if (run.pieces_on && n >= 203 && run.piece_step < 47) {
        constexpr std::array<std::uint64_t, kEggPieces> kBreakSteps{4, 14, 24, 34, 44, 45};
        for (std::size_t piece = 0; piece < kEggPieces; ++piece) {
            if (kBreakSteps[piece] != run.piece_step) continue;
            const std::size_t model = std::size_t{run.egg} * kEggPieces + piece;
            if (egg_models && model < egg_models->size()) {
                for (EggPiece& p : group_polygons((*egg_models)[model])) {
                    // The list holds six pieces at most; further groups of a model are dropped. A
                    // missing model still marks its piece broken and sounds.
                    if (run.pieces.size() >= kEggPieces) break;
                    run.pieces.push_back(std::move(p));
                }
            }
            run.broken[piece] = true;
            sound(cue, 7);
        }
        ++run.piece_step;
    }
    step_pieces(run.pieces);
    step_sparks(run.sparks);

    // Animation 11 is asked for at c = 261, so the first pose that may end the run is the one of
    // the next frame.
    if (n > 262 && run.finale && pose.animation == 11 && pose.finished) cue.over = true;

    for (std::size_t piece = 0; piece < kEggPieces; ++piece) {
        if (run.broken[piece]) {
            run.flicker[piece] = {0, 0};
        } else {
            // Only unbroken pieces draw a number, so the generator advances less per frame as the
            // egg breaks.
            run.flicker[piece] = {1, static_cast<std::uint8_t>(psx_rand(rng) % 200 + 55)};
        }
    }
    return cue;
}

}  // namespace kq::yova
