/*
 * Runs a curling match as a state machine. Each call of step finds the newly pressed buttons,
 * handles the current state, then updates the counters, the aiming view and the message box. A
 * turn goes from choosing a stone through aim, power, release and slide to the tally, and then to
 * the next thrower, until both sides have thrown five. The states share a few fields with changing
 * meanings: timer is a delay, an animation phase or a message number, and page is both the message
 * page and the mark of the demonstration. Sounds and motions are only queued here, and the view
 * moves through the Camera interface.
 */
#include "formats/minigames/curling_match.hpp"

#include <algorithm>
#include <cstdlib>

#include "formats/minigames/curling_ai.hpp"
#include "formats/psx/gte.hpp"

namespace kq::curling {

// A message number beyond the table counts as having one page.
std::uint8_t message_pages(std::uint8_t message) { return message < kMessagePages.size() ? kMessagePages[message] : 1; }

CurlingMatch new_match(const CurlingLayout& layout, CurlingTables tables, CurlingTexts texts, CurlingSheetTables sheet,
                       model::TmdModel ring) {
    CurlingMatch m;
    m.sides = layout.sides;
    m.opponent = layout.opponent;
    m.tables = std::move(tables);
    m.texts = std::move(texts);
    m.sheet = std::move(sheet);
    m.ring = std::move(ring);
    return m;
}

}  // namespace kq::curling

namespace kq::curling_match {

using namespace curling;

namespace {

// The rules question and messages 0 to 3 grow from the first rectangle, messages 4 and up from the
// second.
constexpr scene_view::BoxRect kSmallBoxFrom = {235, 115, 10, 10};
constexpr scene_view::BoxRect kLateBoxFrom = {160, 120, 10, 10};

// ---------------------------------------------------------------------------
// Small helpers

CurlingStone& current(CurlingMatch& m) {
    // Both indices are clamped, so an out-of-range thrower or slot still yields a stone of one of
    // the two throwing sides.
    return m.sides[std::min<std::uint32_t>(m.thrower, 1)].stones[std::min<std::uint32_t>(m.slot, kSlots - 1)];
}

std::uint8_t thrower_entity(const CurlingMatch& m) { return m.thrower == 0 ? 0 : m.opponent; }

void motion(CurlingMatch& m, std::uint8_t entity, std::uint8_t animation) {
    m.motion_queue.push_back({entity, animation});
}

void reset_stances(CurlingMatch& m) { m.stance = {kTamerStance, kOpponentStance}; }

// The opponent's throws and the tamer's during the demonstration follow the
// scripted path.
bool scripted(const CurlingMatch& m) { return m.thrower != 0 || m.page != 0; }

void open_box(CurlingMatch& m, const scene_view::BoxRect& from) {
    m.window = {.state = scene_view::kBoxAnimating, .from = from, .to = kMessageBox, .closing = false, .step = 0};
}

// Only marks the box. after_switch plays the shrinking and then sets kBoxNone, which is what the
// message code waits for.
void close_box(CurlingMatch& m) { m.window.closing = true; }

// Keeps the low 16 bits: 40000 becomes -25536.
std::int16_t i16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Returns 0 also when the rack is empty, so the result alone does not prove that a stone is there.
std::uint8_t first_rack_slot(const CurlingSide& side) {
    for (std::uint8_t s = 0; s < kSlots; ++s) {
        if (side.stones[s].state == kInRack) return s;
    }
    return 0;
}

// Counts every stone that has left the rack, including those in hand or out of play.
std::int8_t count_thrown(const CurlingSide& side) {
    std::int8_t n = 0;
    for (const CurlingStone& s : side.stones) n = static_cast<std::int8_t>(n + (s.state != kInRack ? 1 : 0));
    return n;
}

// ---------------------------------------------------------------------------
// Messages and the rules question

// True while message n is in progress.
bool show_message(CurlingMatch& m, std::uint8_t n, std::uint16_t pressed) {
    // Page 0 means that no message is wanted. The opponent's aim and power states run with page 0
    // and so pass straight through their show_message calls.
    if (m.page == 0) return false;
    if (m.window.state == scene_view::kBoxNone) {
        // With the box gone, page 1 asks for a new message and any other page means that this one
        // has ended. Callers set page back to 1 to get the next message.
        if (m.page != 1) return false;  // closed after its last page
        open_box(m, n <= 3 ? kSmallBoxFrom : kLateBoxFrom);
        m.redraw = 1;
        m.reveal = 0;
        m.message = n;
        return true;
    }
    const std::uint8_t pages = message_pages(m.message);
    // One more line appears per call, four to a page, so a message of two pages stops at 8.
    if (m.reveal < 4 * pages) ++m.reveal;
    if (box_open(m.window) && (pressed & kPadCross)) {
        ++m.page;
        m.ui_sound_queue.push_back(3);
        // Past the last page the message still counts as in progress until the box has finished
        // shrinking. The page must not stay at 1, or the box would open again.
        if (m.page > pages) {
            close_box(m);
            m.page = kPageClosing;
        }
    }
    return true;
}

// The answer once the box has closed: 1 play at once, 2 watch the
// demonstration.
std::optional<std::uint8_t> ask_rules(CurlingMatch& m, std::uint16_t pressed) {
    // Page is the question's own counter here: two calls of delay take it from 0 to 2, then the
    // box opens and 3 or 4 is the marked answer.
    if (m.page < 2) {
        ++m.page;
        return std::nullopt;
    }
    if (m.page == 2) {
        if (m.window.state == scene_view::kBoxNone) {
            open_box(m, kSmallBoxFrom);
            m.page = 3;
        }
        return std::nullopt;
    }
    // The box was opened before page became 3, so a missing box now means it was closed by Cross.
    // Page 3 gives answer 1 and page 4 gives answer 2.
    if (m.window.state == scene_view::kBoxNone) return static_cast<std::uint8_t>(m.page - 2);
    if (box_open(m.window)) {
        if (pressed & (kPadUp | kPadDown)) {
            // There are just two answers, so Up and Down both switch to the other one.
            m.page = m.page == 3 ? 4 : 3;
            m.ui_sound_queue.push_back(2);
        } else if (pressed & kPadCross) {
            close_box(m);
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Throws

void take_stone(CurlingMatch& m) {
    m.state = kAim;
    current(m).state = kInHand;
    // Aim -1024 is paired with heading 0 below. pad_aim and aim_step then turn the two by equal
    // and opposite amounts, so aim -1000 goes with heading -24, stored as 65512.
    m.aim = -1024;
    m.stance[std::min<std::uint32_t>(m.thrower, 1)].heading = 0;
    if (m.thrower == 0) {
        motion(m, 0, 35);
    } else if (m.opponent == 2) {
        motion(m, m.opponent, 28);
    }
}

// Right and Left turn the aim, faster the longer they are held, inside
// about -1463..-399; true when one of them moved it.
bool pad_aim(CurlingMatch& m, std::uint16_t held) {
    Stance& st = m.stance[std::min<std::uint32_t>(m.thrower, 1)];
    bool moved = false;
    if ((held & kPadRight) && m.aim < -399) {
        // The speed grows by 1 per step, so three steps turn the aim by 1 + 2 + 3 = 6. The max
        // drops a leftover leftward speed, so a change of direction starts again at 1.
        m.aim_speed = i16(std::max<std::int32_t>(m.aim_speed, 0) + 1);
        m.aim = i16(m.aim + m.aim_speed);
        st.heading = static_cast<std::uint16_t>(st.heading - m.aim_speed);
        moved = true;
    }
    // The limit is tested before the move, so the last move can pass it. With both buttons held
    // from rest, the right turn of 1 is undone here by a left turn of 1.
    if ((held & kPadLeft) && m.aim > -1463) {
        m.aim_speed = i16(std::min<std::int32_t>(m.aim_speed, 0) - 1);
        m.aim = i16(m.aim + m.aim_speed);
        st.heading = static_cast<std::uint16_t>(st.heading - m.aim_speed);
        moved = true;
    }
    if (!(held & (kPadRight | kPadLeft))) m.aim_speed = 0;
    return moved;
}

void aim_step(CurlingMatch& m, std::uint16_t held, std::uint16_t pressed) {
    if (!scripted(m)) {
        if (pressed & kPadCross) {
            m.state = kPanToStone;
            motion(m, 0, 36);
        }
        // Runs in the step of the Cross press too, so a direction held at that moment still turns
        // the aim once more.
        pad_aim(m, held);
        return;
    }
    const std::int32_t target = current(m).heading;
    // While the message shows, the step ends here unless the pad moved the aim. Once it is over
    // the pad is no longer read, because the second test is skipped.
    if (show_message(m, 1, pressed) && !pad_aim(m, held)) return;
    Stance& st = m.stance[std::min<std::uint32_t>(m.thrower, 1)];
    // The tolerance equals the step size, so the aim cannot swing back and forth around its
    // target: from 84 away, eight steps leave 4. The stone keeps its planned heading, so this rest
    // does not change the throw.
    if (std::abs(m.aim - target) <= 10) {
        m.state = kPanToStone;
        if (m.thrower == 0) {
            motion(m, 0, 36);
        } else {
            motion(m, m.opponent, m.opponent == 2 ? 29 : 31);
        }
        if (m.page != 0) m.page = 1;
    } else {
        const std::int32_t d = m.aim < target ? 10 : -10;
        m.aim = i16(m.aim + d);
        st.heading = static_cast<std::uint16_t>(st.heading - d);
    }
}

void end_match(CurlingMatch& m) {
    // The kOver state calls this again on each step. The guard keeps the motions from being queued
    // more than once.
    if (m.state == kOver) return;
    m.state = kOver;
    m.stance[0].heading = 0x800;
    m.stance[1].heading = 0x800;
    motion(m, 0, 2);
    motion(m, 1, 2);
    motion(m, m.opponent, 2);
    m.finished = 1;
}

// ---------------------------------------------------------------------------
// The tally

CurlingStone* stone_of(CurlingMatch& m, std::uint64_t id) {
    if (id >= kSides * kSlots) return nullptr;  // not a stone: skipped
    // An id counts through the slots side by side: with five slots, id 7 is side 1, slot 2.
    return &m.sides[id / kSlots].stones[id % kSlots];
}

std::int8_t ring_points(const CurlingMatch& m, std::uint8_t zone) {
    // The low four bits hold the ring, 1 to 4. Other values, including 0 for no ring, give no
    // points.
    const std::uint32_t ring = zone & 15u;
    if (ring < 1 || ring > 4) return 0;
    return static_cast<std::int8_t>(m.tables.flags4[ring - 1]);
}

void add_points(CurlingMatch& m, std::uint8_t zone) {
    // Bit 0x10 of the zone picks the side that gets the points: zone 0x13 adds the points of ring
    // 3 to side 1.
    std::int8_t& score = m.sides[(zone & 0x10) ? 1 : 0].score;
    score = static_cast<std::int8_t>(score + ring_points(m, zone));
}

void clear_tally(CurlingMatch& m) {
    m.tally_timer = 0;
    m.tally_blinks = 0;
    m.tally_cursor = 0;
    m.tally_current = 0;
    m.tally_phase = 0;
    m.tally_skip = 0;
}

void unblink(CurlingStone& s) {
    // Blinking adds kBlink on top of the real state, so taking it off restores the stone. A stone
    // that is not blinking is left alone.
    if (s.state >= kBlink) s.state -= kBlink;
}

// Cross during the tally: every stone shown again and both scores counted
// at once.
void skip_tally(CurlingMatch& m) {
    // The tally may already have added some stones, so the count starts again from zero.
    m.sides[0].score = 0;
    m.sides[1].score = 0;
    // Has to come before the counting, which tests the state: an added kBlink would hide the
    // stone's real value.
    for (std::uint32_t side = 0; side < 2; ++side) {
        for (CurlingStone& s : m.sides[side].stones) unblink(s);
    }
    for (std::uint32_t side = 0; side < 2; ++side) {
        for (const CurlingStone& s : m.sides[side].stones) {
            if (s.state > 0 && s.zone != 0) add_points(m, s.zone);
        }
    }
    for (CurlingStone& s : m.sides[2].stones) unblink(s);
    clear_tally(m);
}

void next_older(CurlingMatch& m) {
    // throw_order is read from the newest throw back to the oldest, and a cursor of -1 ends the
    // tally.
    m.tally_cursor = static_cast<std::int8_t>(m.tally_cursor - 1);
    m.tally_phase = 0;
    m.tally_timer = 0;
    m.tally_blinks = 0;
}

// True when the tally is over.
bool tally(CurlingMatch& m, std::uint16_t pressed, Camera& camera) {
    // Phase 0 is the pan to the stone, and Cross does nothing during it.
    if ((m.tally_phase == 1 || m.tally_phase == 2) && (pressed & kPadCross)) {
        skip_tally(m);
        return true;
    }
    CurlingStone* s = nullptr;
    while (true) {
        // Tested on every round of the loop, which next_older moves towards -1, so the search ends
        // even when no stone lies in a ring.
        if (m.tally_cursor < 0 || m.tally_cursor >= static_cast<std::int8_t>(m.throw_order.size())) {
            clear_tally(m);
            return true;
        }
        const std::uint64_t id = m.throw_order[static_cast<std::size_t>(m.tally_cursor)];
        s = stone_of(m, id);
        if (s != nullptr && s->zone != 0) {
            m.tally_current = static_cast<std::uint8_t>(id);
            break;
        }
        next_older(m);
    }
    // A stone whose zone has changed gets a pan, a sound and a blink. The others only add their
    // points, one stone per step.
    const bool fresh = s->zone != s->prev_zone;
    if (m.tally_phase == 0) {
        if (fresh && !camera.pan_to_point(s->pos[0], s->pos[2], 5)) return false;
        // An unchanged stone goes on into phase 1 within this same call, while a changed one
        // starts it on the next.
        m.tally_phase = 1;
        if (fresh) return false;
    }
    if (m.tally_phase == 1) {
        add_points(m, s->zone);
        if (!fresh) {
            next_older(m);
            return false;
        }
        m.sound_queue.push_back((s->zone & 15u) == 3 ? 6 : 5);
        m.tally_phase = 2;
        m.tally_timer = 0;
        m.tally_blinks = 0;
        return false;
    }
    // Phase 2: the stone blinks, every second frame after the first 11.
    ++m.tally_timer;
    // The flips fall on timer values 12, 14 and so on. The seventh, at 24, ends the blinking.
    if (m.tally_timer > 11 && m.tally_timer % 2 == 0) {
        s->state = s->state >= kBlink ? s->state - kBlink : s->state + kBlink;
        if (++m.tally_blinks >= 7) {
            unblink(*s);  // an odd count of blinks would leave it hidden
            next_older(m);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// After the switch

void pad_scroll(CurlingMatch& m, std::uint16_t held, Camera& camera) {
    const bool right = held & kPadRight;
    const bool left = held & kPadLeft;
    const bool up = held & kPadUp;
    const bool down = held & kPadDown;
    std::int32_t dx = 8 * (right ? 1 : 0) - 8 * (left ? 1 : 0);
    const std::int32_t slow = m.aim_speed + 9;
    // True for aim speeds from -9 to 9: a short turn of the aim leaves the view alone, and only a
    // longer hold scrolls it sideways. During the demonstration, where page is not 0, it scrolls
    // at once.
    if (slow >= 0 && slow <= 18 && m.page == 0) dx = 0;
    const std::int32_t dy = up == down ? 0 : (up ? -10 : 10);
    if (dx != 0 || dy != 0) camera.scroll_by(dx, dy);
}

void after_switch(CurlingMatch& m, std::uint16_t held, Camera& camera) {
    if (m.state == kIntro) {
        // Climbs to 49 and then alternates between 48 and 49, so the intro's test for at least 48
        // stays true while its timer runs. Outside the intro it returns to 0, ready for the next
        // one.
        m.intro_counter = m.intro_counter < 49 ? static_cast<std::uint8_t>(m.intro_counter + 1) : 48;
    } else {
        m.intro_counter = 0;
    }
    if (m.state == kAim || m.state == kPanToStone) {
        // While aiming, the timer is a 16-bit phase that wraps: 0 goes to 65535, then 189, then
        // 379.
        m.timer = m.timer == 0 ? 0xffff : static_cast<std::uint16_t>(m.timer + 190);
        m.swing = m.swing < 40 ? m.swing + 1 : 0;
        // Depends on the aim speed that pad_aim has just set, so it must follow the switch.
        if (m.state == kAim && m.thrower == 0) pad_scroll(m, held, camera);
    }
    settle_check(m);
    m.window_rect.reset();
    if (m.window.state != scene_view::kBoxNone) {
        m.window_rect = scene_view::step_box_animation(m.window);
        // The closing flag is needed in this test, because a box that has just been opened also
        // starts at step 0 and would be removed.
        if (m.window.closing && (m.window.state == scene_view::kBoxStill || m.window.step == 0)) {
            m.window.state = scene_view::kBoxNone;
        }
    }
}

}  // namespace

bool box_open(const scene_view::WindowBox& box) {
    if (box.state == scene_view::kBoxNone || box.closing) return false;
    // A growing box counts as open from step 5, so buttons pressed earlier are ignored.
    return box.state != scene_view::kBoxAnimating || box.step >= 5;
}

std::uint8_t result_from_scores(const CurlingMatch& m) {
    // A draw counts as a loss: 5 to 5 gives 0, 9 to 3 gives 1 and 10 to 9 gives 2.
    if (m.sides[0].score <= m.sides[1].score) return 0;
    return m.sides[0].score >= 10 ? 2 : 1;
}

void place_in_hand(CurlingMatch& m, const Vec3& point) {
    // For an opponent other than entity 2 only the first stone in hand is placed. In the other
    // cases each stone in hand goes to the point.
    const bool first_only = m.thrower != 0 && m.opponent != 2;
    for (CurlingSide& side : m.sides) {
        for (CurlingStone& s : side.stones) {
            if (s.state != kInHand) continue;
            s.pos = point;
            s.rack_size = 0;
            s.hand_flag = 0;
            if (first_only) return;
        }
    }
}

void reset_racks(CurlingMatch& m, bool random_kinds, std::uint32_t& rng) {
    // Only the two throwing sides are racked again; the obstacles stay as they are.
    for (std::uint32_t side = 0; side < 2; ++side) {
        CurlingSide& s = m.sides[side];
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            // Without random kinds each stone keeps its own kind and no random number is used. The
            // kind has to be read before the stone is overwritten.
            const std::uint8_t kind = random_kinds ? m.tables.kinds[draw(rng) % 10] : s.stones[slot].kind;
            s.stones[slot] = rack_stone(m.tables, side, slot, kind);
        }
        s.score = 0;
        s.thrown = 0;
    }
    m.throw_order = {};
    m.slot = 0;
}

std::uint8_t next_thrower(const CurlingMatch& m) {
    const std::int8_t t0 = m.sides[0].thrown;
    const std::int8_t t1 = m.sides[1].thrown;
    // The side with fewer throws goes next. On equal throws the side that is behind goes, and the
    // opponent goes on a draw: 2 throws each at 6 to 4 gives 1.
    if (t0 != t1) return t0 < t1 ? 0 : 1;
    if (t0 >= 5) return 1;
    return m.sides[0].score >= m.sides[1].score ? 1 : 0;
}

void select_stone(CurlingMatch& m, std::int32_t delta) {
    const CurlingSide& side = m.sides[std::min<std::uint32_t>(m.thrower, 1)];
    // A step of 0 would keep the loop below on the same slot forever.
    if (delta == 0) return;
    // Skips empty places without wrapping round: from slot 0 with 1 and 2 gone, +1 lands on 3. If
    // no stone is left that way, the pointer stays.
    for (std::int32_t s = m.slot + delta; s >= 0 && s < static_cast<std::int32_t>(kSlots); s += delta) {
        if (side.stones[static_cast<std::size_t>(s)].state == kInRack) {
            m.slot = static_cast<std::uint8_t>(s);
            return;
        }
    }
}

void step(CurlingMatch& m, const vecmath::MathTables& math, std::uint16_t held, std::uint16_t held_twice,
          Camera& camera, std::uint32_t& rng) {
    // Keeps the buttons that are down now but missing from held_twice: 0110 against 0010 leaves
    // 0100, so a held button acts once.
    const std::uint16_t pressed = held & static_cast<std::uint16_t>(~held_twice);
    switch (m.state) {
        case kStart:
            m.timer = 0;
            reset_stances(m);
            motion(m, 0, 0);
            motion(m, m.opponent, 0);
            m.redraw = 1;
            m.page = 0;
            m.state = kRulesQuestion;
            break;
        case kRulesQuestion: {
            const auto answer = ask_rules(m, pressed);
            if (!answer) break;
            m.page = 0;
            if (*answer == 2) {
                m.state = kDemoRacks;
                m.redraw = 1;
                // The demonstration uses up a stone, so the racks are rebuilt, here with the same
                // kinds.
                reset_racks(m, false, rng);
            } else {
                m.state = kIntro;
            }
            break;
        }
        case kDemoRacks:
            m.timer = (m.timer + 6) & 0xffff;
            // At 6 per step this takes 61 steps, ending at 366, which leaves 10 steps for each
            // racked stone to appear.
            if (m.timer >= 361) {
                m.timer = 0;
                m.state = kDemoSetup;
            }
            break;
        case kIntro:
            if (m.intro_counter >= 48) {
                m.timer += 6;
                if (m.timer >= 361) {
                    m.timer = 0;
                    m.state = kChoose;
                }
            }
            break;
        case kDemoSetup: {
            // Makes scripted() true while the tamer is the thrower, and asks for the first message
            // at the same time.
            m.page = 1;
            CurlingSide& tamer = m.sides[0];
            tamer.target_slot = static_cast<std::uint16_t>(draw(rng) % 5);
            tamer.power_limit = 2000;
            // Stored in the stone itself, because aim_step reads its target from the stone in
            // hand.
            tamer.stones[tamer.target_slot].heading = vecmath::ratan2(math, -3100, 400);
            m.state = kChoose;
            break;
        }
        case kChoose:
            if (!scripted(m)) {
                if (pressed & kPadCross) {
                    take_stone(m);
                } else if (pressed & kPadUp) {
                    select_stone(m, -1);
                } else if (pressed & kPadDown) {
                    select_stone(m, +1);
                }
                m.aim_speed = 0;
                break;
            }
            if (show_message(m, 0, pressed)) break;
            // From a timer of 0 the first move comes on the 17th call. Taking off 14 leaves 3, so
            // the next ones follow every 14 calls.
            if (m.timer++ >= 16) {
                m.timer -= 14;
                CurlingSide& side = m.sides[std::min<std::uint32_t>(m.thrower, 1)];
                // A planned slot that is not in the rack would never be
                // reached: the pointer's stone goes instead.
                std::uint32_t target = side.target_slot;
                if (target >= kSlots || side.stones[target].state != kInRack) target = m.slot;
                if (m.slot == target) {
                    // Copied before take_stone changes the stone. The copy is put out of play, so
                    // it is not drawn.
                    CurlingStone copy = current(m);
                    copy.state = kOutOfPlay;
                    m.sides[2].stones[4] = copy;
                    take_stone(m);
                    m.timer = 0;
                    if (m.page != 0) m.page = 1;
                }
                // Moving up is enough, since the pointer starts on the lowest slot still in the
                // rack.
                if (m.slot < target) select_stone(m, +1);
            }
            break;
        case kAim: aim_step(m, held, pressed); break;
        case kPanToStone: {
            const CurlingStone& s = current(m);
            if (camera.pan_to_point(s.pos[0], s.pos[2], 20)) m.state = kPower;
            m.aim_speed = 0;
            break;
        }
        case kPower: {
            m.power = i16(m.power + 100);
            // Starting from 0, the gauge shows 100 to 2900 over 29 steps. The 30th reaches 3000,
            // which cancels the throw and goes back to aiming.
            if (m.power > 2999) {
                m.power = 0;
                reset_stances(m);
                motion(m, thrower_entity(m), 0);
                m.state = kAim;
                break;
            }
            CurlingStone& s = current(m);
            if (!scripted(m)) {
                if (pressed & kPadCross) {
                    // Only the tamer's own throw takes its heading from the aim. A scripted stone
                    // already holds its planned one.
                    s.heading = m.aim;
                    s.turn = static_cast<std::int16_t>(m.stance[0].heading);
                    m.state = kRelease;
                }
                break;
            }
            if (show_message(m, 2, pressed)) {
                // Holds the gauge at the thrower's limit until the message is closed; without this
                // it would run on to 3000 and cancel the throw.
                m.power = std::min(m.power, m.sides[std::min<std::uint32_t>(m.thrower, 1)].power_limit);
                break;
            }
            // A limit at 3000 or more would cancel every throw before it is
            // reached: such a throw goes at 2900.
            if (m.power >= std::min<std::int16_t>(m.sides[1].power_limit, 2900)) {
                s.turn = static_cast<std::int16_t>(m.stance[1].heading);
                if (m.page != 0) m.page = 1;
                m.state = kRelease;
            }
            break;
        }
        case kRelease: {
            if (m.thrower == 0) {
                motion(m, 0, 37);
            } else {
                motion(m, m.opponent, m.opponent == 2 ? 30 : 32);
            }
            CurlingStone& s = current(m);
            // The gauge adds to a base speed: a power of 100 gives 700 and 2900 gives 3500.
            s.speed = i16(m.power + 600);
            m.follow_point = s.pos;
            m.timer = 0;
            m.sound_queue.push_back(0);
            m.state = kLetGo;
            break;
        }
        case kLetGo:
            // Lets go on the fourth call, when the timer has counted 0, 1 and 2.
            if (m.timer++ >= 3) {
                m.timer = 0;
                current(m).state = kInPlay;
                // Read again here, because place_in_hand can move a stone while it is in hand. A
                // stale point would make the view jump on the first sliding step.
                m.follow_point = current(m).pos;
                m.state = kSliding;
            }
            break;
        case kSliding: {
            const Vec3 now = current(m).pos;
            // The stones move after this function, so the view follows the move made in the step
            // before.
            camera.follow_point(m.follow_point, now);
            m.follow_point = now;
            break;
        }
        case kAtRest:
            m.throw_done = 1;
            classify_zones(m);
            // next_thrower and the end of the match both rely on these counts, so they are renewed
            // before the tally starts.
            m.sides[0].thrown = count_thrown(m.sides[0]);
            m.sides[1].thrown = count_thrown(m.sides[1]);
            m.state = kTally;
            break;
        case kTally:
            if (tally(m, pressed, camera)) m.state = m.page != 0 ? kPanToHouse : kAfterThrow;
            break;
        case kPanToHouse:
            if (camera.pan_to_point(0, -1700, 10)) m.state = kAfterThrow;
            break;
        case kAfterThrow: {
            if (show_message(m, 3, pressed)) break;
            reset_stances(m);
            motion(m, 0, 0);
            motion(m, m.opponent, 0);
            // Has to come before the thrower and slot change below, or current would name another
            // stone.
            if (m.thrower == 0) m.last_player_stone = current(m);
            // A page other than 0 here means that the demonstration's throw has ended. Page is
            // cleared only after the pan, since it keeps this branch chosen on each step until
            // then.
            if (m.page != 0) {
                Stance& st = m.stance[std::min<std::uint32_t>(m.thrower, 1)];
                if (!camera.pan_to_point(st.x, st.z, 20)) break;
                st.heading = 0;
                m.page = 0;
                // Clears the demonstration's score and throws, and the real match gets newly drawn
                // kinds.
                reset_racks(m, true, rng);
                m.timer = 0;
                m.state = kIntro;
                break;
            }
            m.thrower = next_thrower(m);
            m.slot = first_rack_slot(m.sides[m.thrower]);
            m.timer = 0;
            m.power = 0;
            m.state = kPanToThrower;
            break;
        }
        case kPanToThrower: {
            const Stance& st = m.stance[std::min<std::uint32_t>(m.thrower, 1)];
            if (!camera.pan_to_point(st.x, st.z, 20)) break;
            // Tested before a turn is handed out, because next_thrower still names a side when
            // both racks are empty.
            if (m.sides[0].thrown >= 5 && m.sides[1].thrown >= 5) {
                m.page = 1;
                m.redraw = 1;
                const bool won = m.sides[0].score > m.sides[1].score;
                m.sound_queue.push_back(won ? 7 : 8);
                // From here on the timer carries the number of the message that kMessage shows, 8
                // for a win and 7 otherwise.
                m.timer = won ? 8 : 7;
                m.state = kMessage;
            } else {
                m.state = m.thrower == 0 ? kChoose : kOpponentPlans;
            }
            break;
        }
        case kOpponentPlans: {
            curling_ai::choose(m, math, rng);
            m.page = 1;
            m.power = 0;
            const std::int8_t t = m.sides[0].score;
            const std::int8_t o = m.sides[1].score;
            // Message 5 is for a tamer in the lead, 6 for a draw and 4 for a tamer behind.
            m.timer = t > o ? 5 : (t == o ? 6 : 4);
            m.state = kMessage;
            break;
        }
        case kWaitForBox:
            if (box_open(m.window)) m.state = kMessage;
            break;
        case kMessage:
            if (show_message(m, static_cast<std::uint8_t>(m.timer), pressed)) break;
            m.page = 0;
            // Messages below 7 lead into the opponent's turn, while 7 and 8 end the match. The
            // timer is reset because kChoose uses it as a delay.
            if (m.timer < 7) {
                m.state = kChoose;
                m.timer = 0;
                m.power = 0;
            } else {
                end_match(m);
            }
            break;
        case kOver:
            m.timer = 0;
            m.power = 0;
            end_match(m);
            break;
        default: break;
    }
    // Works on the state that the case has just set, so a state entered in this step already gets
    // its counters updated.
    after_switch(m, held, camera);
}

}  // namespace kq::curling_match
