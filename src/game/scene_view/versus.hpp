#pragma once
// The arena match record of a battle: present in a tournament match and in
// the two-player Battle Mode (its `active` byte 1), absent in a field
// battle. It holds player 2's command window, the match's judgement (the
// starting HPs, the time counter, the phase and the winner), the
// match-over countdown and the arena banner over a match whose outcome was
// known beforehand. Beside it the scene keeps the arena slide of the
// knock-out and the draw banner (they outlive the battle's record).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/battle/battle_hud.hpp"
#include "formats/tournament/arena.hpp"

namespace kq::scene_view {

inline constexpr std::uint8_t kMatchFought = 255;  // `phase`: the match is fought out
inline constexpr std::uint8_t kUndecided = 255;    // `winner`: no outcome yet
inline constexpr std::uint8_t kNoMatchResult = 0xFF;
inline constexpr std::uint8_t kMatchTime = 60;  // the time counter at the start, in steps of 20 battle frames

// The banner over a match whose outcome is known before it is fought: the
// two fighters' names (the partner's first), sliding in while the match is
// shown and out once it ended (`closing`), then gone.
inline constexpr std::uint16_t kBannerSlideFrames = 20;
struct ArenaBanner {
    std::array<std::vector<std::uint8_t>, 2> names;
    std::uint16_t frame = 0;  // 0..kBannerSlideFrames: how far it has slid in
    std::uint8_t closing = 0;

    bool operator==(const ArenaBanner&) const = default;
};

// One frame of the banner: in by a frame while open, out by a frame while
// closing. True once a closing banner has nothing more to show.
bool step_banner(ArenaBanner& banner);

// The banner of a drawn match: four values sliding from 1000 to their
// targets; it holds the match-over sequence for 81 frames.
inline constexpr std::int32_t kDrawBannerStart = 1000;
inline constexpr std::int32_t kDrawBannerFrames = 81;
struct DrawBanner {
    std::uint8_t active = 0;
    arena::SlideRow row;  // its frame is the banner's frame count

    bool operator==(const DrawBanner&) const = default;
};

struct Versus {
    // Player 2's commands and command window (the two-player Battle Mode):
    // the list, its cursor and count, the window's counters a2..e2, the
    // frame tick, the window-open and blink flags, and the value handed
    // into the `Battle`.
    std::vector<std::uint8_t> command_list;
    std::uint64_t command_cursor = 0;
    std::uint64_t command_count = 0;
    std::array<std::uint64_t, 5> menu_steps{};
    std::uint8_t frame_tick = 0;
    std::uint8_t window_open = 0;
    std::uint8_t menu_blink = 0;
    std::uint16_t value = 0;
    std::uint8_t active = 0;  // 1 in the two-player Battle Mode

    // The judgement: the word of a time decision (0 until one), the
    // starting HPs (fighter 1's << 16 | fighter 0's, taken once), the time
    // counter, the phase (255 fought, else the `MatchOutcome` known
    // beforehand) and the winner (255 undecided, else the `MatchOutcome`).
    std::uint64_t result = 0;
    std::uint8_t starting_hps_taken = 0;
    std::uint32_t starting_hps = 0;
    std::uint8_t time_counter = kMatchTime;
    std::uint8_t phase = kMatchFought;
    std::uint8_t winner = kUndecided;

    // A known outcome: frames shown so far, the banner and whether its
    // closing run has begun.
    std::uint16_t intro_counter = 0;
    std::optional<ArenaBanner> banner;
    std::uint8_t banner_started = 0;

    // The match-over sequence's countdown (140 lost, 120 won, 20 drawn).
    std::uint16_t countdown = 0;

    // Player 2's finisher gauge: its blink and this frame's brightness.
    battle_hud::BlinkState blink;
    std::uint32_t opponent_glow = 0;

    bool operator==(const Versus&) const = default;
};

}  // namespace kq::scene_view
