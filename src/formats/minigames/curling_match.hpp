#pragma once
// A curling match between the tamer and one opponent: five stones a side
// thrown alternately from fixed stances toward a house of four rings, the
// rings scored again after every throw, and the side with more points after
// the tenth stone the winner. One record holds the whole game; `step` runs
// its state machine once a fixed step, `move_stones` moves and knocks the
// stones, and the views only read it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/minigames/curling.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/pad.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/text/box_animation.hpp"

namespace kq::curling {

// Where a thrower stands and which way it faces (0 down the sheet).
struct Stance {
    std::int32_t x = 0;
    std::int32_t z = 0;
    std::uint16_t heading = 0;

    bool operator==(const Stance&) const = default;
};
inline constexpr Stance kTamerStance = {-400, 1400, 0};
inline constexpr Stance kOpponentStance = {400, 1400, 0};

// An animation asked of a scene character: entity 0 the tamer, 1 the
// partner, any other the opponent's entity.
struct Motion {
    std::uint8_t entity = 0;
    std::uint8_t animation = 0;

    bool operator==(const Motion&) const = default;
};

// A camera pan under way: the way split into steps.
struct CameraPan {
    bool active = false;
    scene_view::SpanSteps steps;

    bool operator==(const CameraPan&) const = default;
};

// Match states.
enum : std::uint8_t {
    kStart = 0,
    kRulesQuestion = 1,
    kDemoRacks = 2,
    kIntro = 3,
    kDemoSetup = 4,
    kChoose = 5,
    kAim = 6,
    kPanToStone = 7,
    kPower = 8,
    kRelease = 9,
    kLetGo = 10,
    kSliding = 11,
    kAtRest = 12,
    kTally = 13,
    kPanToHouse = 14,
    kAfterThrow = 15,
    kPanToThrower = 16,
    kOpponentPlans = 17,
    kWaitForBox = 18,
    kMessage = 19,
    kOver = 20,
};

// Messages: 0 choosing a stone, 1 aiming, 2 power, 3 after the
// demonstration throw, 4, 5, 6 before an opponent's throw (the tamer behind,
// ahead, level), 7 the match lost, 8 the match won.
inline constexpr std::array<std::uint8_t, 9> kMessagePages = {3, 2, 1, 4, 1, 1, 1, 1, 1};
std::uint8_t message_pages(std::uint8_t message);  // 1 above 8

inline constexpr std::uint8_t kPageClosing = 255;
inline constexpr scene_view::BoxRect kMessageBox = {30, 162, 262, 59};

// Pad bits.
using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadUp;

// Sounds of `sound_queue`: 0 the throw, 1 a hard hit, 2 a soft hit, 3 a
// wall, 4 a stone sticks, 5 and 6 ring points, 7 and 8 the match's end.
// Menu sounds of `ui_sound_queue`: 2 the choice moved, 3 a page turned.

struct CurlingMatch {
    std::vector<std::uint8_t> sound_queue;
    std::vector<Motion> motion_queue;
    std::vector<std::uint8_t> ui_sound_queue;
    scene_view::WindowBox window;  // closed
    std::array<Stance, 2> stance{};
    std::array<std::uint64_t, 10> throw_order{};  // side * 5 + slot, in the order thrown
    std::optional<scene_view::BoxRect> window_rect;
    // The opponent's hand point, written by the views.
    bool release_valid = false;
    std::int32_t release_x = 0;
    std::int32_t release_z = 0;
    // The tally.
    std::uint32_t tally_timer = 0;
    std::uint32_t tally_blinks = 0;
    std::int8_t tally_cursor = 0;    // the throw-order entry being scored
    std::uint8_t tally_current = 0;  // that entry's stone
    std::uint8_t tally_phase = 0;
    std::uint8_t tally_skip = 0;
    std::int32_t timer = 0;  // in states 16 and 19 the message to show
    Vec3 follow_point{};     // the moving stone the camera follows (x, y, z)
    CurlingStone last_player_stone;
    std::int32_t swing = 0;  // 0..40 while aiming
    std::int16_t aim = 0;    // 4096 a turn; -1024 down the sheet
    std::int16_t aim_speed = 0;
    std::uint8_t throw_done = 0;
    std::uint8_t redraw = 0;
    std::uint8_t finished = 0;
    std::uint8_t page = 0;  // 0 none, 1 requested or the first page, 2.. later pages, 255 closing
    std::uint8_t intro_counter = 0;
    std::uint8_t message = 0;
    std::uint8_t reveal = 0;
    std::array<CurlingSide, kSides> sides{};
    std::int16_t power = 0;  // 0..3000
    std::uint8_t state = kStart;
    std::uint8_t slot = 0;
    std::uint8_t thrower = 0;   // 0 the tamer, 1 the opponent
    std::uint8_t opponent = 2;  // the opponent's entity; 2 plays the sharper opponent
    CurlingTables tables;
    CurlingTexts texts;
    CurlingSheetTables sheet;
    model::TmdModel ring;  // /ETCDAT/KARRING.TMD: one object a stone model
    CameraPan pan;
    std::uint32_t eye_height = 0;  // the height of the points the camera aims at
};

// The fresh match of a layout with its tables and model.
CurlingMatch new_match(const CurlingLayout& layout, CurlingTables tables, CurlingTexts texts, CurlingSheetTables sheet,
                       model::TmdModel ring);

}  // namespace kq::curling

namespace kq::curling_match {

using curling::CurlingMatch;
using curling::CurlingStone;
using curling::Vec3;

// What the match asks of the scene's camera (the map camera and its scroll).
class Camera {
public:
    virtual ~Camera() = default;
    // One step of a pan that centres the point (x, eye height, z) in `steps`
    // steps; true once it is there (at once when the point is behind the view).
    virtual bool pan_to_point(std::int32_t x, std::int32_t z, std::uint8_t steps) = 0;
    // Scrolls the background by the move of a point from `from` to `to` on it.
    virtual void follow_point(const Vec3& from, const Vec3& to) = 0;
    // Scrolls the background by (dx, dy), kept inside the picture.
    virtual void scroll_by(std::int32_t dx, std::int32_t dy) = 0;
};

// One step of the state machine. `held` is the pad word held this frame,
// `held_twice` the bits held in this and the previous frame (a button is
// newly pressed when it is in the first and not in the second).
void step(CurlingMatch& match, const vecmath::MathTables& math, std::uint16_t held, std::uint16_t held_twice,
          Camera& camera, std::uint32_t& rng);

// Every stone in the hand (state 0) takes the hand point; for the opponent's
// throws, except against entity 2, only the first such stone.
void place_in_hand(CurlingMatch& match, const Vec3& point);

// Both racks back to the set-up's layout, the throw order, scores and counts
// cleared, the obstacles kept; with `random_kinds` five new kinds a team are
// drawn, the tamer's first. The pointer goes back to the first slot.
void reset_racks(CurlingMatch& match, bool random_kinds, std::uint32_t& rng);

// The side to throw next: with unequal counts the side that has thrown
// fewer; with equal counts the opponent when both have thrown five or the
// tamer's score is not lower, else the tamer.
std::uint8_t next_thrower(const CurlingMatch& match);

// From `slot` + delta on, stepping by delta inside 0..4, the first slot of
// the thrower's rack; no change when there is none.
void select_stone(CurlingMatch& match, std::int32_t delta);

// Whether the message box is open: shown, not closing, and past its last
// opening step.
bool box_open(const scene_view::WindowBox& box);

// The result: 0 lost (a tie loses), 2 perfect (10 points or more), else 1 won.
std::uint8_t result_from_scores(const CurlingMatch& match);

// Stone physics, once a fixed step after `step`.
void move_stones(CurlingMatch& match, const vecmath::MathTables& math);
// After a throw: both scores 0, each team stone's ring found, the thrown
// stone entered into the throw order, the tally's cursor set.
void classify_zones(CurlingMatch& match);
// In state 11 with no stone moving, state 12; stones at rest beyond z 189
// leave play.
void settle_check(CurlingMatch& match);
// The walls and corners, and the hits between stones while a throw is under
// way (state 11).
void resolve_collisions(CurlingMatch& match, std::span<const std::int16_t> curve, const vecmath::MathTables& math);

}  // namespace kq::curling_match
