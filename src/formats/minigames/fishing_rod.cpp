// The fishing frame, the host's operations and the rod's state machine.

#include "formats/minigames/fishing_rod.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "formats/minigames/fishing_motion.hpp"

namespace kq::fishing {

// ---------------------------------------------------------------------------
// The host's operations

void FishingHost::play_anim(std::uint32_t n) {
    // A failed start is logged and goes no further; the callers are not told, and the rod's state
    // machine carries on.
    if (!start_anim(n)) log(fmt::format("kq-game: fishing anim 0x{:x}", n));
}

// Moves the scroll toward showing the point and returns true while it still had to move. The rod
// states take false as "the camera has arrived". A point that cannot be projected also gives
// false, so they do not wait on it for ever.
bool FishingHost::follow_camera(std::int32_t step, const Vec3& point, std::int32_t margin_x, std::int32_t margin_y) {
    const auto image = map::project_to_image(camera, to_double(point));
    if (!image) return false;
    const std::int64_t px = map::round_to_i32((*image)[0]);
    const std::int64_t py = map::round_to_i32((*image)[1]);
    const std::int64_t cx = std::int64_t{scroll[0]} + 160;
    const std::int64_t cy = std::int64_t{scroll[1]} + 120;
    // A dead zone around the view's centre. With the centre at 160 and a margin of 40, a point at
    // 180 changes nothing, and one at 230 moves the centre to 190, just enough to put the point on
    // the zone's edge.
    const auto wanted = [](std::int64_t p, std::int64_t c, std::int64_t margin) {
        if (p > c + margin) return p - margin;
        if (p < c - margin) return p + margin;
        return c;
    };
    const std::int64_t max_x = std::max<std::int64_t>(std::int64_t{camera.width} - 320, 0);
    const std::int64_t max_y = std::max<std::int64_t>(std::int64_t{camera.height} - 240, 0);
    // Clamping the target before taking the difference matters at the picture's border: there the
    // difference becomes 0 and the camera counts as arrived, although the point may still lie
    // outside the dead zone.
    const std::int64_t tx = std::clamp<std::int64_t>(wanted(px, cx, margin_x) - 160, 0, max_x);
    const std::int64_t ty = std::clamp<std::int64_t>(wanted(py, cy, margin_y) - 120, 0, max_y);
    const std::int64_t dx = tx - scroll[0];
    const std::int64_t dy = ty - scroll[1];
    if (dx == 0 && dy == 0) return false;
    const double length = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
    // A step of 0 or less jumps straight to the target. A short remainder is also covered in one
    // go, so the camera does not swing back and forth around the target.
    if (step <= 0 || length <= step) {
        scroll = {static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)};
        return true;
    }
    // A move of `step` along the line: its larger component is at least
    // step / sqrt 2, so every call makes progress.
    scroll[0] = static_cast<std::uint32_t>(scroll[0] + std::llround(double(dx) * step / length));
    scroll[1] = static_cast<std::uint32_t>(scroll[1] + std::llround(double(dy) * step / length));
    return true;
}

void FishingHost::scroll_by_pad() {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    if (held & kPadLeft) dx -= 5;
    if (held & kPadRight) dx += 5;
    if (held & kPadUp) dy -= 5;
    if (held & kPadDown) dy += 5;
    const std::int64_t max_x = std::max<std::int64_t>(std::int64_t{camera.width} - 320, 0);
    const std::int64_t max_y = std::max<std::int64_t>(std::int64_t{camera.height} - 240, 0);
    // The sum is signed and 64 bits wide, so a scroll of 3 moved by -5 clamps to 0 and does not
    // wrap round as an unsigned number.
    scroll[0] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(scroll[0] + dx, 0, max_x));
    scroll[1] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(scroll[1] + dy, 0, max_y));
}

std::optional<map::Vec2d> FishingHost::project_lure(const Vec3& point) const {
    return map::project_to_view(camera, to_double(point));
}

bool FishingHost::in_view(double x, double y) const {
    // These coordinates are measured from the picture's centre, unlike those of project_to_image.
    // The test is against the whole map picture and not the 320 x 240 part on the screen.
    return std::abs(x) <= camera.width / 2 && std::abs(y) <= camera.height / 2;
}

Bytes FishingHost::item_name(std::uint8_t item) const {
    return item < items.names.size() ? items.names[item] : Bytes{};
}

// Both ends are included and may come in either order: 5 and 3 give 3, 4 or 5. Equal ends return
// without a draw, so the random sequence does not advance.
std::int32_t FishingHost::random_between(std::int32_t a, std::int32_t b) {
    if (a == b) return a;
    const std::int64_t lo = std::min(a, b);
    // Worked out in 64 bits, because the full 32-bit range has 2^32 values and would come to 0 in
    // 32 bits, a zero divisor below.
    const std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{std::max(a, b)} - lo) + 1;
    return gte::wrap32(lo + static_cast<std::int64_t>(draw() % span));
}

void FishingHost::consume_bait(std::uint8_t slot) {
    // The slot just supplies the type; the removal is asked for by type.
    if (slot < game_state::kBagSlots) game.inventory.remove_item(game.inventory.types[slot], 1);
}

void FishingHost::turn_tamer(std::int32_t delta) {
    // Keeps the heading in 0..4095. Adding 4096 before the second remainder handles left turns
    // past zero: 32 - 64 = -32 becomes 4064.
    set_tamer_heading(static_cast<std::int32_t>(((std::int64_t{tamer_heading()} + delta) % 4096 + 4096) % 4096));
}

void FishingHost::open_bait_menu(FishingState& state) {
    const HandPose bone = bone_pose(kMenuBone);
    // The menu is anchored to a 10 x 10 box around this bone on the screen. If the bone cannot be
    // projected, the anchor stays empty and the menu is opened without one.
    std::optional<dialogue::PixelRect> anchor;
    if (const auto image = map::project_to_image(camera, to_double(bone.position))) {
        anchor = dialogue::PixelRect{gte::wrap32(std::int64_t{map::round_to_i32((*image)[0])} - scroll[0] - 5),
                                     gte::wrap32(std::int64_t{map::round_to_i32((*image)[1])} - scroll[1] - 5), 10, 10};
    }
    state.bait_menu = BaitMenu::open(game.inventory, items, font, anchor);
    // The menu then stays empty, and on its next step kRodBaitMenu takes that as the sign to put
    // the rod away.
    if (!state.bait_menu) log("Fishing: no food for bait");
}

// ---------------------------------------------------------------------------
// The panel

namespace {

// A missing text gives a shared empty one, so a message loses a piece but never reads past the
// table. Being static, it may be returned by reference.
const Bytes& text(const FishingData& data, std::size_t n) {
    static const Bytes none;
    return n < data.texts.size() ? data.texts[n] : none;
}

const Bytes& digit(const FishingData& data, std::int32_t value) {
    static const Bytes none;
    // The last decimal digit, so callers divide first: for 147 the tens come from 147 / 10 = 14,
    // which gives 4. The added 10 keeps a negative value from becoming a huge index.
    const auto d = static_cast<std::size_t>((value % 10 + 10) % 10);
    return d < data.short_texts.size() ? data.short_texts[d] : none;
}

void show(FishingState& state, std::initializer_list<Bytes> lines, const Vec3& focus) {
    const std::vector<Bytes> list(lines);
    show_message(state, list, list.size(), focus);
}

}  // namespace

void show_message(FishingState& state, std::span<const Bytes> lines, std::size_t count, const Vec3& focus) {
    // Four is also the number of lines draw_picture shows. Taking the least of the three also
    // keeps the copy below inside the span.
    const std::size_t n = std::min({count, lines.size(), std::size_t{4}});
    state.panel = std::vector<Bytes>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
    state.panel_focus = focus;
    // Restarting the count gives a message that replaces another its own full waiting time.
    state.panel_frames = 0;
}

// Advances the open message and returns true on the frame it is closed. The caller then clears the
// buttons, so the press that closed the panel does not also cast or reel.
bool step_message(FishingState& state, std::uint16_t pressed, std::vector<SoundRequest>& sounds) {
    if (!state.panel) return false;
    // Counted before the test, so cross closes the panel from the tenth call on, while triangle
    // does so at once. The wait keeps a player who is tapping cross from losing the message
    // unread. The count stops at 100, as nothing needs more.
    if (state.panel_frames < 100) ++state.panel_frames;
    if (((pressed & kPadCross) && state.panel_frames >= 10) || (pressed & kPadTriangle)) {
        state.panel.reset();
        sounds.push_back({0, 3});
        return true;
    }
    return false;
}

// Builds the size from digit and text pieces, in one of three forms. 47 becomes text 16, 4, 7,
// text 21; 147 becomes 1, text 15, 4, 7, text 21; 253 becomes text 13, 2, text 20, 5, 3, text 14.
// Tens and units are both written even when zero, so 5 appears as 0, 5.
Bytes size_text(const FishingData& data, std::int32_t size) {
    Bytes out;
    const auto append = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    if (size < 100) {
        append(text(data, 16));
        append(digit(data, size / 10));
        append(digit(data, size));
        append(text(data, 21));
    } else if (size < 200) {
        append(digit(data, 1));
        append(text(data, 15));
        append(digit(data, size / 10));
        append(digit(data, size));
        append(text(data, 21));
    } else {
        append(text(data, 13));
        append(digit(data, size / 100));
        append(text(data, 20));
        append(digit(data, size / 10));
        append(digit(data, size));
        append(text(data, 14));
    }
    return out;
}

// ---------------------------------------------------------------------------
// The rod

namespace {

void go_to(FishingState& state, std::int16_t rod_state) {
    state.rod_state = rod_state;
    // rod_tail adds 1 at the end of the same step, so the new state's first own step sees 0. Tests
    // such as state_frames == 0 and state_frames == 10 rely on this.
    state.state_frames = -1;
}

// Where the float (93) or the lure (17) hangs below the hand.
Vec3 below_hand(FishingHost& host, std::int32_t dy) {
    const HandPose hand = host.hand_pose(kHandBone);
    const gte::FixedMatrix r = gte::rot_matrix(gte::AngleTriple::of(hand.angles[0], hand.angles[1], hand.angles[2]));
    // The grip offset turns with the hand, but dy is added after the turn, along the world's y
    // axis. Positive y points down, so the float hangs straight below however the hand is held.
    return add(add(hand.position, gte::apply_matrix(r, {28, 0, 2})), {0, dy, 0});
}

// How far the rod tip moved along the line this frame, toward itself.
std::int32_t line_pull(const FishingState& state, const vecmath::MathTables& math) {
    const Vec3 moved = sub(state.rod_tip, state.rod_tip_prev);
    const Vec3 line = sub(state.rod_tip, state.lure_pos);
    const std::int32_t length = vecmath::length3(math, line[0], line[1], line[2]);
    if (length <= 0) return 0;
    const std::int64_t dot =
        std::int64_t{moved[0]} * line[0] + std::int64_t{moved[1]} * line[1] + std::int64_t{moved[2]} * line[2];
    // The tip's movement projected onto the line, positive when the tip moves away from the lure.
    // With the line (300, 0, 400), of length 500, and a movement of (30, 0, 40), the result is
    // 25000 / 500 = 50.
    return gte::wrap32(std::clamp<std::int64_t>(dot / length, INT32_MIN, INT32_MAX));
}

// The lure pulled by `amount` toward the rod tip (never past it); with
// `halved` each component of the move is halved.
void pull_lure(FishingState& state, const vecmath::MathTables& math, std::int32_t amount, bool halved) {
    const Vec3 line = sub(state.rod_tip, state.lure_pos);
    const std::int32_t length = vecmath::length3(math, line[0], line[1], line[2]);
    if (length <= 0) return;
    // Capping at the line's length makes the largest pull end at the tip. Both callers pass
    // positive amounts; a negative one would push the lure away.
    const std::int64_t a = std::min<std::int64_t>(amount, length);
    for (std::size_t i = 0; i < 3; ++i) {
        // For the line (300, 0, 400) of length 500 and a pull of 50 the move is (30, 0, 40), or
        // (15, 0, 20) when halved.
        std::int64_t move = line[i] * a / length;
        if (halved) move /= 2;
        state.lure_pos[i] = gte::wrap32(state.lure_pos[i] + move);
    }
}

// The point held within `radius` of `centre`.
Vec3 on_sphere(const vecmath::MathTables& math, const Vec3& centre, const Vec3& point, std::int32_t radius) {
    const Vec3 d = sub(point, centre);
    const std::int32_t length = vecmath::length3(math, d[0], d[1], d[2]);
    // A point already inside is returned unchanged, so a slack line has no effect. One outside is
    // brought back along the ray from the centre.
    if (length <= radius || length <= 0) return point;
    return add(centre,
               {gte::wrap32(std::int64_t{d[0]} * radius / length), gte::wrap32(std::int64_t{d[1]} * radius / length),
                gte::wrap32(std::int64_t{d[2]} * radius / length)});
}

// Without a record the landing distance falls back to 300, the same distance at which wait_step
// brings the line back.
std::int32_t spot_value(const FishingSpot* spot) { return spot ? spot->value : 300; }
std::int32_t spot_icon_scale(const FishingSpot* spot) { return spot ? spot->icon_scale : 0; }

void camera_on_lure(FishingState& state, FishingHost& host) { host.follow_camera(16, state.lure_pos, 40, 30); }

// The wait state: reeling in, an item on the bare hook, the bite, and the
// lure brought back when it has come near the tamer or left the water.
void wait_step(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    if (host.held & kPadCross) {
        // Starts the reeling animation on the press and again whenever it runs out, so it loops
        // for as long as cross is held.
        if ((host.pressed & kPadCross) || !host.anim_playing()) host.play_anim(32);
        const std::int32_t pull = line_pull(state, host.math);
        // The lure comes in while the rod tip draws back, and stays put when the tip swings
        // forward again.
        if (pull > 0) pull_lure(state, host.math, pull, false);
        // Something can be hooked on a bare hook from 30 frames into the wait, on every 20th
        // frame, with a chance of 1 in 10. The draw stands last, so random numbers are used up
        // just on frames where the other conditions hold.
        if (state.bait_eaten == 1 && state.state_frames >= 30 && host.frame % 20 == 0 && host.draw() % 10000 <= 999) {
            const std::uint32_t roll = host.draw() % 100;
            std::array<std::uint8_t, 2> pair{};
            if (!data.byte_pairs.empty()) {
                pair = data.byte_pairs.back();
                for (const auto& p : data.byte_pairs) {
                    // Takes the first pair whose second byte reaches the roll, so these bytes work
                    // as rising upper bounds: with 49, 79 and 99, a roll of 60 takes the second
                    // pair. If none reaches it, the last pair stands.
                    if (p[1] >= roll) {
                        pair = p;
                        break;
                    }
                }
            }
            state.bait_item = pair[0];
            host.push_sound(8, 9);
            show(state, {text(data, 6), text(data, 7)}, state.lure_pos);
            go_to(state, kRodItemHooked);
            return;
        }
    } else {
        if ((host.prev_held & kPadCross) || !host.anim_playing()) host.play_anim(31);
        // A bite needs bait on the hook, no fish already hooked, and cross not held, as reeling
        // takes the other branch. When try_bite succeeds, the step ends before the tests below
        // could bring the line back.
        if (!state.bait_eaten && !state.hooked.active && try_bite(state, host, data)) return;
    }
    const auto view = host.project_lure(state.lure_pos);
    const bool water = over_water(host, data, spot, state.lure_pos);
    // Reeled in to within 300 units of the tamer, the line comes back to the hand. A lure that is
    // no longer over water ends in the last branch with the same result.
    if (water && distance(host.math, state.lure_pos, host.tamer_position()) <= 300) {
        return_line(state, host);
    } else if (view && data.in_water(spot, rounded(*view), host.camera.height / 2)) {
        // Holding circle hands the camera to the player, so the follow step must not run as well
        // or it would pull the view straight back.
        if (host.held & kPadCircle) {
            host.scroll_by_pad();
        } else {
            camera_on_lure(state, host);
            if (host.pressed & kPadTriangle) return_line(state, host);
        }
    } else {
        return_line(state, host);
    }
}

void nibble_step(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    camera_on_lure(state, host);
    // Checked before the buttons, so a press that comes after the fish has gone cannot hook it.
    if (state.hook_fled || !state.hooked.active) {
        show(state, {text(data, 0)}, state.lure_pos);
        lure_landed(state, host, data, spot);
        return;
    }
    if (host.pressed & kPadCross) {
        // The strike counts in the first half of the fish's patience: with a patience of 30,
        // frames 0 to 14 hook it. Earlier phases and later frames fall through to the flee below.
        if (state.hooked.phase == 20 && state.hooked.phase_frames < state.patience / 2) {
            state.fight_delay = 20;
            step_hooked_fish(state, host, data, spot, kHook);
            show(state, {text(data, 5)}, state.lure_pos);
            state.tension = 0;
            state.limit_frames = 0;
            state.gauge_colour = {255, 255, 255};
            state.gauge_shown = 1;
            // Tension runs from minus this limit to plus this limit. Starting at 0 puts the gauge
            // in its middle, so a fight can be lost at either end.
            state.tension_limit = state.rod_kind == 1 ? 5000 : 10000;
            state.reel_frames = 0;
            go_to(state, kRodFight);
            return;
        }
        step_hooked_fish(state, host, data, spot, kFlee);
        // Too early or too late, the fish flees either way; the message depends on whether the
        // bait went with it.
        if (state.bait_eaten)
            show(state, {text(data, 1), text(data, 2)}, state.lure_pos);
        else
            show(state, {text(data, 3), text(data, 4)}, state.lure_pos);
        // lure_landed doubles as the way back to waiting: it leaves the lure on the water in
        // kRodWait, or returns the line if there is no water below.
        lure_landed(state, host, data, spot);
        return;
    }
    if (host.pressed & kPadTriangle) {
        step_hooked_fish(state, host, data, spot, kFlee);
        lure_landed(state, host, data, spot);
    }
}

void fight_step(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    const FishingSpot* record = data.find_entry(spot);
    const std::int32_t size = state.hooked.size;
    if (host.held & kPadCross) {
        // reel_frames is positive while reeling and negative while giving line, and its size is
        // the time spent doing so. Changing over restarts it: from -7 it goes to 1, and from 12
        // the other branch makes it -1.
        state.reel_frames = std::max(1, gte::wrap32(std::int64_t{state.reel_frames} + 1));
        if ((host.pressed & kPadCross) || !host.anim_playing()) host.play_anim(34);
        // The tip's pull is doubled, and the fish's resistance, 1 at size 50 up to 10 at size 300,
        // is taken off; pull_lure then halves the move. A pull of 20 against size 50 gives 39, so
        // the lure moves about 19. Against heavy fish a weak pull does nothing.
        const std::int64_t pull =
            std::int64_t{line_pull(state, host.math)} * 200 / 100 - lerp_clamped(size, 50, 300, 1, 10);
        if (pull > 0) pull_lure(state, host.math, gte::wrap32(std::min<std::int64_t>(pull, INT32_MAX)), true);
    } else {
        state.reel_frames = gte::wrap32(std::int64_t{std::min(state.reel_frames, 0)} - 1);
        if (host.prev_held & kPadCross) host.play_anim(33);
    }

    const auto view = host.project_lure(state.lure_pos);
    // A lure that cannot be projected or lies outside the picture does not count as over land, so
    // losing sight of it does not land the fish.
    const bool over_land =
        view && host.in_view((*view)[0], (*view)[1]) && !data.in_water(spot, rounded(*view), host.camera.height / 2);
    // The fish counts as landed within this distance of the tamer. Adding the size lets bigger
    // fish be landed from farther off: value 300 and size 120 give 420.
    const std::int64_t reach = std::int64_t{spot_value(record)} + size;
    if (!over_land && distance(host.math, state.lure_pos, host.tamer_position()) > reach) {
        const std::int32_t result = reel_tension(state, state.reel_frames > 0, state.hooked.phase == 50, size);
        if (result == kLineBroke || result == kFishGotAway) {
            step_hooked_fish(state, host, data, spot, kFlee);
            state.tension = 0;
            state.gauge_shown = 0;
            host.push_sound(8, 9);
            // An escaped fish leaves the line whole and drawn, while a broken line disappears. The
            // two states entered below differ in the same way, one returning to the wait and the
            // other putting the rod away.
            state.line_shown = result == kFishGotAway ? 1 : 0;
            state.float_anim = 14;
            state.float_anim_frame = 0;
            go_to(state, result == kLineBroke ? kRodLineBroke : kRodFishEscaped);
        } else if (host.pressed & kPadTriangle) {
            step_hooked_fish(state, host, data, spot, kFlee);
            lure_landed(state, host, data, spot);
        } else if (host.held & kPadCircle) {
            host.scroll_by_pad();
        } else {
            camera_on_lure(state, host);
        }
        return;
    }

    // Pulled in.
    state.tension = 0;
    state.gauge_shown = 0;
    // The serpent does not become a bag item. It takes its own state, which ends the whole scene
    // once the serpent has come in.
    if (state.hooked.kind == kSerpentKind) {
        step_hooked_fish(state, host, data, spot, kLandSerpent);
        go_to(state, kRodSerpentHooked);
        return;
    }
    const std::uint8_t kind = state.hooked.kind;
    step_hooked_fish(state, host, data, spot, kTakeOff);
    // Fish kinds map straight onto item numbers, so kind 3 becomes item 65. From here on bait_item
    // names the catch, and land_step and reel_in use it as the item shown at the float.
    state.bait_item = static_cast<std::uint8_t>(kind + 62);
    host.push_sound(8, 7);
    state.float_pos = state.lure_pos;
    state.float_item = state.bait_item;
    state.float_shown = 1;
    spawn_ripple(state, host.game.custom_rng, {state.lure_pos[0], 0, state.lure_pos[2]},
                 gte::wrap32(std::int64_t{spot_icon_scale(record)} * 10));
    state.lure_radius = 1;
    // Phase 0 keeps rod_tail from moving the lure by itself while land_step carries it.
    state.cast_phase = 0;
    go_to(state, kRodLand);
}

void land_step(FishingState& state, FishingHost& host, const FishingData& data) {
    const Vec3 target = below_hand(host, 93);
    const Vec3 before = state.float_pos;
    // The threshold is one unit above the 40-unit step, so the last stretch is covered exactly and
    // the catch does not overshoot the hand.
    const bool arrived = distance(host.math, state.float_pos, target) < 41;
    state.float_pos = arrived ? target : toward(host.math, state.float_pos, target, 40);
    // The lure shifts by the same amount as the float, so the end of the line travels with the
    // catch.
    state.lure_pos = add(state.lure_pos, sub(state.float_pos, before));
    const bool scrolling = host.follow_camera(32, state.lure_pos, 40, 30);
    // Both the catch and the camera must have arrived before it is counted. The steps below run
    // once, because reel_in leaves this state.
    if (!arrived || scrolling) return;

    state.float_shown = 1;
    state.float_item = state.bait_item;
    const std::int32_t size = state.hooked.size;
    const Bytes size_line = size_text(data, size);
    const std::uint8_t kind = state.hooked.kind;
    // A kind without an entry in the table sets no record, but it still counts as caught and goes
    // to the bag.
    if (kind < host.game.fish_records.size()) {
        std::int16_t& record = host.game.fish_records[kind];
        record =
            static_cast<std::int16_t>(std::clamp<std::int32_t>(std::max<std::int32_t>(record, size), -32768, 32767));
    }
    host.game.partner.fish_caught = static_cast<std::int16_t>(host.game.partner.fish_caught + 1);
    host.push_sound(8, 8);
    std::vector<Bytes> lines = {host.item_name(state.bait_item), size_line, text(data, 17)};
    // A bag that takes no more adds a line to the message; the record and the count above stand
    // all the same.
    if (!host.game.inventory.add_item(state.bait_item, 1)) lines.push_back(text(data, 18));
    show_message(state, lines, lines.size(), state.lure_pos);
    reel_in(state, host);
}

// The common tail of every rod step: the float's animation, the lure in the
// hand or in flight, and the float beyond the lure.
void rod_tail(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    state.state_frames = gte::wrap32(std::int64_t{state.state_frames} + 1);
    step_float_anim(state, host, std::nullopt);
    if (state.cast_phase == 1) {
        state.lure_pos = below_hand(host, 17);
    } else if (state.cast_phase >= 2 && state.cast_phase <= 4) {
        for (std::int32_t& v : state.lure_vel) {
            // Drag of 300/4096, about 7 percent a frame: 100 loses 7 and becomes 93. Small
            // positive speeds would lose 0 and glide on for ever, so those drop by 1 instead.
            // Negative ones already lose at least 1, as the shift rounds down.
            const std::int64_t loss = (std::int64_t{v} * 300) >> 12;
            if (loss == 0 && v != 0)
                v += v > 0 ? -1 : 1;
            else
                v = gte::wrap32(v - loss);
        }
        // Added after the drag, and positive because y grows downward.
        state.lure_vel[1] = gte::wrap32(std::int64_t{state.lure_vel[1]} + state.gravity);
        const Vec3 old = state.lure_pos;
        // A nonzero line_max holds the lure on a taut line around the rod tip. Taking the velocity
        // from the corrected move drops its outward part, so the lure swings like a pendulum. In
        // free flight line_max is 0 and the block is skipped.
        if (state.line_max) {
            const Vec3 next = on_sphere(host.math, state.rod_tip, add(old, state.lure_vel), state.line_max);
            state.lure_vel = sub(next, old);
        }
        state.lure_pos = add(old, state.lure_vel);
        if (state.line_max) state.lure_pos = on_sphere(host.math, state.rod_tip, state.lure_pos, state.line_max);
        const auto view = host.project_lure(state.lure_pos);
        // At the picture's edge the lure loses its sideways movement but keeps falling, so a long
        // cast comes down at the border and not beyond it.
        if (!view || !host.in_view((*view)[0], (*view)[1])) {
            state.lure_pos[0] = old[0];
            state.lure_pos[2] = old[2];
            state.lure_vel[0] = 0;
            state.lure_vel[2] = 0;
        }
    }
    if (state.float_shown == 1) {
        const std::int32_t old_y = state.float_pos[1];
        // The bait trails 100 units past the lure, on the side away from the rod tip.
        state.float_pos = along(host.math, state.lure_pos, sub(state.lure_pos, state.rod_tip), 100);
        // True on the frame in which the float crosses the surface, from y below 0 to 0 or above,
        // so one cast makes one splash ring, and none over land.
        if (old_y < 0 && state.float_pos[1] >= 0 && state.rod_state == kRodFlight &&
            over_water(host, data, spot, state.float_pos)) {
            spawn_ripple(state, host.game.custom_rng, state.float_pos,
                         gte::wrap32(std::int64_t{spot_icon_scale(data.find_entry(spot))} * 75));
            state.lure_radius = 100;
        }
    }
}

}  // namespace

// Runs one frame of the rod: one case for the current state, then rod_tail. While a message is up
// the camera alone moves, and both are skipped, so state_frames, the float and the lure stand
// still and the next state begins after the panel has closed. A case that calls go_to still passes
// through the tail in the same frame.
void step_rod(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    if (state.panel) {
        host.follow_camera(16, state.panel_focus, 0, 0);
        return;
    }
    switch (state.rod_state) {
        case kRodTakeOut:
            if (host.held & kPadLeft) host.turn_tamer(-64);
            if (host.held & kPadRight) host.turn_tamer(64);
            if (!host.anim_playing()) {
                state.hand_float = 1;
                // At the first take-out with no bait on the hook this leads on to the bait menu.
                // After a choice bait_eaten is 0, so the same call leads to aiming.
                return_line(state, host);
            }
            break;
        case kRodToBait:
            if (!host.follow_camera(16, host.tamer_position(), 0, 0)) go_to(state, kRodBaitMenu);
            break;
        case kRodBaitMenu:
            // The menu is opened on the first step alone. If there was nothing to offer it stays
            // empty, and the next step puts the rod away.
            if (state.state_frames == 0) {
                host.open_bait_menu(state);
            } else if (!state.bait_menu) {
                go_to(state, kRodPutAway);
            } else if (state.bait_menu->closed()) {
                if (state.bait_menu->chosen) {
                    state.bait_slot = state.bait_menu->chosen_slot;
                    // The remainder keeps the index within the bag whatever slot number the menu
                    // reports.
                    state.bait_item = host.game.inventory.types[state.bait_slot % game_state::kBagSlots];
                    state.bait_eaten = 0;
                    state.hand_float = 0;
                    host.play_anim(27);
                    go_to(state, kRodTakeOut);
                } else {
                    go_to(state, kRodPutAway);
                }
            }
            break;
        case kRodAim:
            state.float_pos = below_hand(host, 93);
            // The buttons are tried in this order, so holding circle to look around blocks
            // casting, putting away and turning.
            if (host.held & kPadCircle) {
                host.scroll_by_pad();
            } else if (host.pressed & kPadCross) {
                host.play_anim(29);
                state.cast_phase = 2;
                state.lure_vel = {};
                // Fixes the line at its present length, so during the charge the lure swings from
                // the tip at the distance at which it hung.
                state.line_max = distance(host.math, state.rod_tip, state.lure_pos);
                state.gravity = 30;
                go_to(state, kRodCharge);
            } else if (host.pressed & kPadTriangle) {
                state.float_shown = 0;
                go_to(state, kRodPutAway);
            } else {
                if (host.held & kPadLeft) host.turn_tamer(-64);
                if (host.held & kPadRight) host.turn_tamer(64);
                camera_on_lure(state, host);
            }
            break;
        case kRodCharge:
            if (host.pressed & kPadCross) {
                release_cast(state, host);
            } else if (host.pressed & kPadCircle) {
                // Circle skips the timing: 20 frames give a charge of 25, past the 20 at which the
                // throw reaches its full speed.
                state.state_frames = 20;
                release_cast(state, host);
            } else {
                camera_on_lure(state, host);
                // Letting the wind-up animation run out without a release takes the cast back.
                if (!host.anim_playing()) return_line(state, host);
            }
            break;
        case kRodFlight:
            if (host.held & kPadCircle)
                host.scroll_by_pad();
            else
                host.follow_camera(state.state_frames == 0 ? 0 : 16, state.lure_pos, 40, 30);
            // Cross during the flight stops the lure's sideways movement and lets it drop where it
            // is, which shortens the cast.
            if (host.pressed & kPadCross) {
                state.lure_vel[0] = 0;
                state.lure_vel[2] = 0;
            }
            // The surface is y = 0 and y grows downward, so this is the moment of touching down.
            // It is tested before triangle, so a lure that has landed cannot be recalled in the
            // same frame.
            if (state.lure_pos[1] >= 0)
                lure_landed(state, host, data, spot);
            else if (host.pressed & kPadTriangle)
                return_line(state, host);
            break;
        case kRodWait: wait_step(state, host, data, spot); break;
        case kRodNibble: nibble_step(state, host, data, spot); break;
        case kRodFight: fight_step(state, host, data, spot); break;
        case kRodLand: land_step(state, host, data); break;
        case kRodPutAway:
            if (!host.follow_camera(16, host.tamer_position(), 0, 0)) {
                host.play_anim(0);
                finish(state);
            }
            break;
        // Entered from wait_step, whose message must be closed before this runs. It adds the item
        // to the bag and leaves through reel_in in a single step.
        case kRodItemHooked: {
            state.float_item = state.bait_item;
            state.float_shown = 1;
            state.float_pos = below_hand(host, 93);
            host.push_sound(8, 8);
            std::vector<Bytes> lines = {text(data, 8), host.item_name(state.bait_item)};
            if (!host.game.inventory.add_item(state.bait_item, 1)) lines.push_back(text(data, 9));
            show_message(state, lines, lines.size(), state.lure_pos);
            reel_in(state, host);
            break;
        }
        case kRodLineBroke:
            // An exact match, so the sound and message come once, after a pause of ten steps.
            if (state.state_frames == 10) {
                host.push_sound(8, 10);
                show(state, {text(data, 19), text(data, 11), text(data, 12)}, state.lure_pos);
                go_to(state, kRodPutAway);
            }
            break;
        case kRodFishEscaped:
            if (state.state_frames == 10) {
                host.push_sound(8, 10);
                show(state, {text(data, 10), text(data, 11), text(data, 12)}, state.lure_pos);
                lure_landed(state, host, data, spot);
            }
            break;
        case kRodReelBack:
            if (!host.follow_camera(16, state.lure_pos, 40, 30)) go_to(state, kRodAim);
            break;
        case kRodSerpentHooked:
            // Ends once the camera has reached the tamer and the serpent is within 49 units of the
            // origin in x and z. update reads the flag later in the same frame.
            if (!host.follow_camera(16, host.tamer_position(), 0, 0) && std::abs(state.hooked.pos[0]) <= 49 &&
                std::abs(state.hooked.pos[2]) <= 49)
                state.serpent_landed = 1;
            break;
        default: break;
    }
    rod_tail(state, host, data, spot);
}

// Ends a cast and brings the lure back to the hand. With bait still on the hook it goes on to aim
// again through kRodReelBack. With the bait eaten it goes to the bait menu if the bag holds more,
// and otherwise puts the rod away.
void return_line(FishingState& state, FishingHost& host) {
    state.lure_pos = below_hand(host, 17);
    if (state.bait_eaten) {
        if (has_bait(host.game.inventory, host.items)) {
            host.play_anim(0);
            state.hand_float = 0;
            state.line_shown = 0;
            state.float_shown = 0;
            // Kind 3 sets float_sprite to 0 at every step, which hides the float until a later
            // state chooses another kind.
            state.float_anim = 3;
            state.float_anim_frame = 0;
            state.cast_phase = 0;
            go_to(state, kRodToBait);
        } else {
            go_to(state, kRodPutAway);
        }
        return;
    }
    host.play_anim(28);
    // step_float_anim has no step for kind 4, so the sprite set here stays unchanged while the
    // lure hangs from the hand.
    state.float_anim = 4;
    state.float_anim_frame = 0;
    state.float_sprite = 1;
    state.cast_phase = 1;
    state.line_shown = 1;
    state.float_item = state.bait_item;
    state.float_shown = 1;
    state.float_pos = below_hand(host, 93);
    go_to(state, kRodReelBack);
}

// Like the second half of return_line, but whatever has become of the bait, and it ends by putting
// the rod away. Callers set bait_item to the catch first, so the catch hangs at the float while
// their message is shown.
void reel_in(FishingState& state, FishingHost& host) {
    host.play_anim(28);
    state.lure_pos = below_hand(host, 17);
    state.float_anim = 4;
    state.float_anim_frame = 0;
    state.float_sprite = 1;
    state.cast_phase = 1;
    state.line_shown = 1;
    host.set_tamer_heading(0);
    state.float_shown = 1;
    state.float_item = state.bait_item;
    state.float_pos = below_hand(host, 93);
    go_to(state, kRodPutAway);
}

void lure_landed(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    state.float_shown = 0;
    // Put on the surface before the test, as over_water projects the point and one below the
    // surface would be looked up elsewhere in the picture.
    state.lure_pos[1] = 0;
    if (!over_water(host, data, spot, state.lure_pos)) {
        return_line(state, host);
        return;
    }
    host.push_sound(8, 2);
    // A throwing animation that has not finished is let go, so it can run on to its end during the
    // wait.
    if (!host.anim_finished()) host.release_anim_hold();
    state.float_anim = 7;
    state.float_anim_frame = 0;
    state.cast_phase = 0;
    go_to(state, kRodWait);
}

void release_cast(FishingState& state, FishingHost& host) {
    host.play_anim(30);
    // Posing the rod again after the animation change gives the tip's place in the new animation.
    // The lure starts from there, so this must come before rod_tip is read below.
    pose_rod(state, host);
    state.charge = gte::wrap32(std::int64_t{state.state_frames} + 5);
    // Speed grows with the charge and stops growing at 20. Released after 10 frames the charge is
    // 15, which gives 175 for rod kind 1 and 325 for the other.
    const std::int32_t speed = lerp_clamped(state.charge, 0, 20, 100, state.rod_kind == 1 ? 200 : 400);
    state.cast_phase = 3;
    state.lure_pos = state.rod_tip;
    // A zero length frees the lure from the tip for the flight, and the weaker gravity below
    // carries the throw farther than the swing's 30 would.
    state.line_max = 0;
    state.gravity = 3;
    // The throw along the tamer's back turned forward; about its own axis
    // the z angle leaves it as it is.
    const gte::FixedMatrix r = gte::rot_matrix(gte::AngleTriple::of(0, host.tamer_heading() + 2048, -200));
    state.lure_vel = gte::apply_matrix(r, {0, 0, speed});
    host.push_sound(8, 0);
    go_to(state, kRodFlight);
}

// Clears what the rod shows and marks it as away. It leaves the bait menu and the clock alone;
// update sees the change to kRodAway and deals with those.
void finish(FishingState& state) {
    state.panel.reset();
    state.rod_state = kRodAway;
    state.line_shown = 0;
    state.rod_out = 0;
    state.hand_float = 0;
    state.float_shown = 0;
    state.float_anim = 3;
    state.float_anim_frame = 0;
    state.float_sprite = 0;
    state.cast_phase = 0;
}

// Drives the float's pictures. With a command it starts another animation, without one it advances
// the current one by a frame. Setting the frame to -1 restarts an animation, because the shared
// increment at the end turns it into 0.
void step_float_anim(FishingState& state, FishingHost& host, std::optional<std::int32_t> command) {
    const auto to_floating = [&] {
        state.float_anim = 8;
        state.float_sprite = 3;
        state.float_anim_frame = -1;
    };
    // Sprite `frames[f]` for frame f of the kind, then `done`.
    const auto run = [&](std::span<const std::int32_t> frames, std::int32_t hold, auto done) {
        // Each picture lasts `hold` frames. The bob has three pictures of three frames, so frame 4
        // shows entry 1, and frame 9 is past the end and calls done.
        const std::int32_t f = state.float_anim_frame;
        if (f >= 0 && f < static_cast<std::int32_t>(frames.size()) * hold)
            state.float_sprite = frames[static_cast<std::size_t>(f / hold)];
        else
            done();
    };
    if (command) {
        // Commands are not the animation kinds themselves: 2 starts kind 10, and 11 and 12 both
        // start kind 11. An unknown command keeps the kind and just restarts its frames.
        switch (*command) {
            case 2:
                host.push_sound(8, 3);
                state.float_anim = 10;
                break;
            case 4:
                state.lure_pos = below_hand(host, 17);
                state.float_sprite = 1;
                state.float_anim = 4;
                break;
            case 7: state.float_anim = 7; break;
            case 11:
            case 12:
                host.push_sound(8, 4);
                state.float_anim = 11;
                break;
            default: break;
        }
        state.float_anim_frame = -1;
    } else {
        static constexpr std::int32_t kLanding[] = {1, 2, 3, 4, 5, 4, 3};
        // The bob of a floating float, three frames a sprite.
        static constexpr std::int32_t kBob[] = {3, 4, 3};
        static constexpr std::int32_t kNibble[] = {4, 5, 4, 3};
        static constexpr std::int32_t kBite[] = {4, 5, 6, 7};
        static constexpr std::int32_t kRise[] = {7, 6, 5, 4, 3};
        switch (state.float_anim) {
            case 3: state.float_sprite = 0; break;
            case 7: run(kLanding, 1, to_floating); break;
            case 8:
                // On about half the frames the resting float drifts by -1, 0 or 1 in x and in z.
                // The two further draws are made just on those frames, so the drift changes how
                // far the random sequence advances.
                if ((host.draw() & 1) == 0) {
                    state.lure_pos[0] = gte::wrap32(std::int64_t{state.lure_pos[0]} + host.draw() % 3 - 1);
                    state.lure_pos[2] = gte::wrap32(std::int64_t{state.lure_pos[2]} + host.draw() % 3 - 1);
                }
                if (host.chance(60)) {
                    state.float_anim = 9;
                    state.float_anim_frame = -1;
                }
                break;
            case 9: run(kBob, 3, to_floating); break;
            case 10: run(kNibble, 1, to_floating); break;
            case 11:
                run(kBite, 1, [&] {
                    // Kind 13 has no step of its own, so the float keeps sprite 7, the last one of
                    // the bite, until another animation is set.
                    state.float_anim = 13;
                    state.float_anim_frame = -1;
                });
                break;
            case 14: run(kRise, 1, to_floating); break;
            default: break;
        }
    }
    state.float_anim_frame = gte::wrap32(std::int64_t{state.float_anim_frame} + 1);
}

void pose_rod(FishingState& state, FishingHost& host) {
    // The rod runs along the grip bone's z axis: four pieces of 252, 185,
    // 101 and 75 units, the last joint at the tip. The three middle joints
    // bend toward the lure, as seen from the grip: the direction's pitch and
    // yaw scaled by h / 512 (h from 0 at the slack end of the gauge to 512
    // at the taut end, 128 without the gauge), each kept within a quarter
    // turn, and a quarter of that at each joint.
    const HandPose grip = host.hand_pose(kGripBone);
    gte::FixedMatrix r = gte::rot_matrix(gte::AngleTriple::of(grip.angles[0], grip.angles[1], grip.angles[2]));
    std::int64_t h = 128;
    // The limit is part of the divisor, hence the test for zero. With a limit of 5000 and a
    // tension of 2500 the result is 7500 * 512 / 10000 = 384.
    if (state.gauge_shown && state.tension_limit != 0) {
        h = ((std::int64_t{state.tension_limit} + state.tension) << 9) / (2 * std::int64_t{state.tension_limit});
    }
    // The transpose of a rotation undoes it, so this gives the lure's direction in the grip's own
    // frame, which is where the joints bend.
    const Vec3 local = gte::apply_matrix(vecmath::transpose(r), sub(state.lure_pos, grip.position));
    const Vec3 direction = vecmath::angle_length_2d(host.math, local[0], local[1], local[2]);
    const auto bend = [&](std::int32_t angle) {
        // An angle of 1000 with h at 256 is scaled to 500, and each of the three joints takes 125.
        // The clamp comes before the division, so no joint bends by more than 256.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>((angle * h) >> 9, -1024, 1024) / 4);
    };
    const gte::FixedMatrix joint_bend =
        gte::rot_matrix(gte::AngleTriple::of(bend(direction[0]), bend(direction[1]), 0));
    static constexpr std::int32_t kPieces[] = {252, 185, 101, 75};
    Vec3 at = grip.position;
    for (std::size_t j = 0; j < state.rod_joints.size(); ++j) {
        // The turn builds up from joint to joint, so each piece starts from the direction of the
        // one before. The last joint keeps the third bend's direction, as no piece follows it.
        if (j >= 1 && j <= 3) r = gte::mul_matrix_sat(r, joint_bend);
        state.rod_joints[j] = {r.m, at};
        if (j < 4) at = add(at, gte::apply_matrix(r, {0, 0, kPieces[j]}));
    }
    // Keeps the tip of the pose before, which line_pull needs to measure the movement. It must be
    // saved before rod_tip is overwritten.
    state.rod_tip_prev = state.rod_tip;
    state.rod_tip = state.rod_joints[4].t;
}

// ---------------------------------------------------------------------------
// The frame

FrameOutcome update(FishingState& state, FishingHost& host, std::uint16_t pressed, std::uint16_t held) {
    FrameOutcome outcome;
    const std::int16_t start_state = state.rod_state;
    // Noted before anything moves, so the end of this function can tell a rod put away in this
    // frame from one that was away already.
    outcome.rod_was_out = state.rod_out != 0;
    // The press that closes a message is used up here, and the menu and the rod see no buttons in
    // this frame.
    if (step_message(state, pressed, host.sounds)) pressed = held = 0;
    if (state.rod_out && state.bait_menu) {
        // The menu moves before the rod, so step_rod sees a choice or a closed window in the same
        // frame.
        state.bait_menu->step(pressed, held, host.game.inventory, host.items, host.font);
        state.bait_menu->step_window();
        for (const std::uint8_t code : state.bait_menu->sounds) host.push_sound(0, code);
        state.bait_menu->sounds.clear();
    }
    host.frame = static_cast<std::uint32_t>(state.frame);
    host.pressed = pressed;
    host.held = held;
    // Taken from the state before it is overwritten below, so a release can be seen as held before
    // and not held now.
    host.prev_held = state.prev_held;

    if (state.rod_out) {
        step_rod(state, host, state.data, state.spot);
        // The catch ends everything: the rod is put away and finished is set, so the pose and the
        // school below are skipped from this frame on.
        if (state.serpent_landed == 1 && state.rod_out) {
            step_hooked_fish(state, host, state.data, state.spot, kTakeOff);
            host.play_anim(0);
            finish(state);
            state.finished = 1;
            outcome.serpent_caught = true;
        }
    }
    if (!state.finished) {
        // Posed after the rod's step, so the joints aim at the lure's new place. The next frame's
        // pull is then measured from this pose.
        if (state.rod_out) pose_rod(state, host);
        step_school(state, host, state.data, state.spot);
    }
    state.prev_held = held;
    state.frame = gte::wrap32(std::int64_t{state.frame} + 1);
    if (state.rod_state != start_state)
        host.log(fmt::format("Fishing: rod state 0x{:x}", static_cast<std::uint16_t>(state.rod_state)));
    // The closed menu is dropped after the rod has left its state, because step_rod still has to
    // read the chosen slot from it.
    if (state.rod_state != kRodBaitMenu && state.bait_menu && state.bait_menu->closed()) state.bait_menu.reset();
    if (outcome.serpent_caught) {
        state.bait_menu.reset();
        // A serpent catch also ends in kRodAway but is reported through its own flag, so it does
        // not restart the clock or count as put away here.
        host.log("Fishing: Wavrusk caught");
    } else if (outcome.rod_was_out && state.rod_state == kRodAway) {
        state.bait_menu.reset();
        host.game.clock.running = true;
        host.log("Fishing: the rod put away");
        outcome.put_away = true;
    }
    return outcome;
}

}  // namespace kq::fishing
