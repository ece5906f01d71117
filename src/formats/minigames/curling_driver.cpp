/*
 * Joins the curling rules to the scene's scroll and to the trace output. A match is built once
 * from loaded tables, then drive advances it: the rules first, the stones second, the ring lights
 * last, with a trace line when the state or a thrown count changed. The camera functions change a
 * scroll that the caller owns, and a pan keeps its progress in the caller's CameraPan between
 * calls.
 */
#include "formats/minigames/curling_driver.hpp"

#include <cmath>
#include <fmt/format.h>

#include "formats/minigames/curling_draw.hpp"
#include "formats/psx/model.hpp"

namespace kq::curling_view {

using namespace curling;

Result<CurlingMatch> make_match(View overlay, View executable, View ring_model, std::uint8_t pstat_7a,
                                std::uint32_t& rng) {
    KQ_TRY(CurlingTables tables, load_tables(overlay, executable));
    KQ_TRY(CurlingTexts texts, curling_draw::load_texts(overlay, executable));
    KQ_TRY(CurlingSheetTables sheet, load_sheet_tables(overlay));
    KQ_TRY(model::TmdModel ring, model::parse_tmd(ring_model));
    // Keep this below the last KQ_TRY, since it uses up random numbers, and above new_match, which
    // moves the tables away.
    const CurlingLayout layout = random_layout(tables, pstat_7a, rng);
    return new_match(layout, std::move(tables), std::move(texts), std::move(sheet), std::move(ring));
}

std::string setup_line(const CurlingMatch& m) { return curling::setup_line({m.sides, m.opponent}); }

bool pan_to_point(CameraPan& pan, const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll,
                  std::uint32_t eye_height, std::int32_t x, std::int32_t z, std::uint8_t steps) {
    // The target is worked out only on the first call. While the pan is active, the point and step
    // count passed in are ignored.
    if (!pan.active) {
        const auto centre = map::scroll_to_center(camera, {x, static_cast<std::int32_t>(eye_height), z});
        if (!centre) return true;  // behind the view: nothing to pan to
        const auto target = map::clamp_scroll(
            camera, {static_cast<std::uint32_t>((*centre)[0]), static_cast<std::uint32_t>((*centre)[1])});
        pan.steps =
            scene_view::span_steps({static_cast<std::int32_t>(scroll[0]), static_cast<std::int32_t>(scroll[1])},
                                   {static_cast<std::int32_t>(target[0]), static_cast<std::int32_t>(target[1])}, steps);
        pan.active = true;
    }
    auto& s = pan.steps;
    for (std::size_t axis = 0; axis < 2; ++axis) {
        std::int64_t v = static_cast<std::int32_t>(scroll[axis]) + std::int64_t{s.quotient[axis]};
        // Pays off the division's remainder one pixel at a time: with quotient 3 and remainder 2,
        // the first two steps move 4 and the later ones 3.
        if (s.remainder[axis] != 0) {
            const std::int32_t unit = s.remainder[axis] > 0 ? 1 : -1;
            v += unit;
            s.remainder[axis] -= unit;
        }
        scroll[axis] = static_cast<std::uint32_t>(v);
    }
    if (s.steps > 0) --s.steps;
    if (s.steps == 0) {
        // Lands exactly on the stored end, then frees the pan so that the next call plans a new
        // one.
        scroll = {static_cast<std::uint32_t>(s.end[0]), static_cast<std::uint32_t>(s.end[1])};
        pan.active = false;
        return true;
    }
    return false;
}

void follow_point(const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll, const Vec3& from,
                  const Vec3& to) {
    const auto a = map::project_to_image(camera, {double(from[0]), double(from[1]), double(from[2])});
    const auto b = map::project_to_image(camera, {double(to[0]), double(to[1]), double(to[2])});
    if (!a || !b) return;
    // Rounds the difference, not the two points: 10.4 to 11.6 scrolls by 1, where rounding each
    // point first would give 2.
    const std::int32_t dx = map::round_to_i32((*b)[0] - (*a)[0]);
    const std::int32_t dy = map::round_to_i32((*b)[1] - (*a)[1]);
    scroll_by(camera, scroll, dx, dy);
}

void scroll_by(const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll, std::int32_t dx, std::int32_t dy) {
    // A negative move works through unsigned wrap-around: 20 plus -8 gives 12.
    scroll = map::clamp_scroll(
        camera, {scroll[0] + static_cast<std::uint32_t>(dx), scroll[1] + static_cast<std::uint32_t>(dy)});
}

StepOutcome drive(CurlingMatch& m, const vecmath::MathTables& math, std::uint16_t held, std::uint16_t held_twice,
                  curling_match::Camera& camera, std::uint32_t& rng, std::optional<std::uint8_t> forced) {
    StepOutcome out;
    // Both early returns leave the match unstepped and the ring lights of the outcome off.
    if (forced) {
        out.result = *forced;
        out.by_option = true;
        return out;
    }
    if (m.finished) {
        out.result = curling_match::result_from_scores(m);
        return out;
    }
    const std::uint8_t state = m.state;
    const std::int8_t thrown_0 = m.sides[0].thrown;
    const std::int8_t thrown_1 = m.sides[1].thrown;
    curling_match::step(m, math, held, held_twice, camera, rng);
    // Moving after the rules step lets a stone released in this step slide at once, and the ring
    // lights below see the new positions.
    curling_match::move_stones(m, math);
    out.board = curling_draw::zone_flags(m);
    m.redraw = 0;
    if (m.state != state || m.sides[0].thrown != thrown_0 || m.sides[1].thrown != thrown_1) {
        out.state_line =
            fmt::format("Curling: state {}, thrower {}, stone {}, thrown {}/{}, score {} : {}", m.state, m.thrower,
                        m.slot, m.sides[0].thrown, m.sides[1].thrown, m.sides[0].score, m.sides[1].score);
    }
    if (m.finished) out.result = curling_match::result_from_scores(m);
    return out;
}

std::string finish_line(std::uint8_t result, bool by_option) {
    return fmt::format("Curling: finished with pstat 0x79 = {} ({})", result,
                       by_option ? "--curling-result" : "played");
}

std::string setup_error_line(const Error& error) { return fmt::format("kq-game: curling: {}", error.message); }

}  // namespace kq::curling_view
