#pragma once
// The lives box: when the partner loses a life on the field, a box of life
// icons slides out of the partner, the screen darkens and the tamer is sent
// to the elder's house; on the last life the box slides back and the death
// sequence takes over. `step_lives_box` runs one frame of the box; the
// scene's routine system acts on the bits it returns.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kq::scene_view {

// The lives box and the screen dimming that goes with it.
struct LivesBox {
    std::int32_t state = -1;  // -1 inactive, 1 sliding, 2 stopped
    std::array<std::int32_t, 2> start{};
    std::array<std::int32_t, 2> start_size{16, 12};
    std::array<std::int32_t, 4> target{65, 70, 190, 44};  // left, top, width, height
    std::uint8_t reverse = 0;                             // 1: the box slides back
    std::uint8_t step = 0;                                // slide step 0..5
    std::int32_t visible = 0;                             // 1 while the box is drawn this frame
    std::array<std::int32_t, 4> current{};                // left, top, right, bottom drawn this frame
    std::int32_t idle = 0;                                // frames at rest, the icons' blink timer
    std::int32_t frame = 0;                               // -10 ends the box
    std::uint8_t map = 0;
    std::uint8_t exit = 0;
    std::uint8_t phase = 0;  // 0..7, 100, 101
    std::uint8_t lives = 0;  // the lives count when the box started
    std::uint8_t darkness = 0;
    std::uint8_t countdown = 0;

    bool operator==(const LivesBox&) const = default;
};

// Bits of step_lives_box's result: the box starts; the warp to the map in
// bits 16..23 and the exit in bits 24..31; the last life is lost.
inline constexpr std::uint64_t kBoxStart = 1;
inline constexpr std::uint64_t kBoxWarp = 1u << 8;
inline constexpr std::uint64_t kBoxLastLife = std::uint64_t{1} << 32;

inline constexpr std::uint8_t kLivesBoxEnd = 101;

// One frame of the box (nothing once its frame counter is negative).
std::uint64_t step_lives_box(LivesBox& box);

// True while the box covers the scene: phases 1 to 5, 100 and 101.
bool lives_box_showing(const LivesBox& box);

// The box of a lost life, not placed yet: stopped at frame 0 with its warp
// to `map` exit 1 and the lives count.
LivesBox start_lives_box(std::uint8_t map, std::uint8_t lives);

// Places the box at its start: from the partner's screen point less the
// background scroll, sliding out to its target.
void place_lives_box(LivesBox& box, std::array<std::int32_t, 2> partner_screen, std::array<std::int32_t, 2> scroll);

// The elder's house a lost life sends the tamer to: 205 when either story
// flag is set, else 218 while the story counter is below 50, else 205.
std::uint8_t lost_life_map(bool flag_a, bool flag_b, std::uint8_t counter);

// What a script's routine request does to the story (the routine system's
// trace lines with it). A death or a rebirth takes the story at once; any
// other routine is a lost life, which waits while a story sequence runs.
struct RoutineOutcome {
    std::vector<std::string> lines;
    bool kept = false;                    // the request stays pending: a story sequence runs
    bool old_age = false;                 // the death flag is set and the death sequence starts
    std::optional<std::uint8_t> rebirth;  // the rebirth starts with this egg (0..3)
    std::optional<LivesBox> box;          // a lost life starts the lives box
};

// Takes routine request `routine`. `lives` is the partner's lives count,
// `pending_egg` the egg chosen in the egg box (taken by a rebirth with
// lives left); with no lives left the egg is drawn from `rng`, the scene's
// PlayStation generator. `map` is the elder's house of a lost life.
RoutineOutcome take_routine(std::uint8_t routine, bool story_running, std::uint8_t lives,
                            std::optional<std::uint32_t>& pending_egg, std::uint32_t& rng, std::uint8_t map);

// What one frame of the lives box asks of the scene.
struct LivesBoxFrame {
    std::vector<std::string> lines;
    bool started = false;  // the box starts: its sound and the shown mark
    bool showing = false;  // the scene's actors are hidden under the box
    std::uint8_t fade = 0;
    std::optional<std::array<std::uint8_t, 2>> warp;  // map and exit
    bool last_life = false;                           // the death sequence takes over
    bool ended = false;                               // the box became inactive
};

// Steps the box one frame and reads its result; a starting box is placed
// at the partner when the partner is on the screen.
LivesBoxFrame lives_box_frame(LivesBox& box, std::optional<std::array<std::int32_t, 2>> partner_screen,
                              std::array<std::int32_t, 2> scroll);

}  // namespace kq::scene_view
