#pragma once
// The rules half of the scene's curling: a match made from the disc's bytes,
// the camera moves the match asks for over the map camera and its scroll,
// and the step the scene's driver runs once a fixed step, with its trace
// lines and the result for the waiting script. The scene (src/game) reads
// the files, forwards the match's sound and motion queues, writes the
// board's map objects and the result, and frees the match.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "formats/minigames/curling_match.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::curling_view {

using curling::CurlingMatch;
using curling::Vec3;

// The match of a curling request from the bytes of /KAR_REL.BIN, the boot
// executable and /ETCDAT/KARRING.TMD, with the racks and obstacles drawn
// from `rng` (pstat 0x7A names the opponent). The loaders run in the order
// tables, texts, sheet tables, then the model is parsed; the first failure
// is returned and `rng` is left as it was.
Result<CurlingMatch> make_match(curling::View overlay, curling::View executable, curling::View ring_model,
                                std::uint8_t pstat_7a, std::uint32_t& rng);

// The set-up's trace line: "Curling: against entity {} with {} obstacles,
// the player's stones [k0, k1, k2, k3, k4]".
std::string setup_line(const CurlingMatch& match);

// One step of a pan that centres the world point (x, eye height, z): the
// first call splits the way from the scroll to the clamped target into
// `steps` steps; each call takes one. True once the scroll is at the target,
// and at once when the point is behind the view.
bool pan_to_point(curling::CameraPan& pan, const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll,
                  std::uint32_t eye_height, std::int32_t x, std::int32_t z, std::uint8_t steps);
// Scrolls by the move of the point's image from `from` to `to` (rounded)
// when both are in front of the camera, kept inside the picture.
void follow_point(const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll, const Vec3& from, const Vec3& to);
// Scrolls by (dx, dy), kept inside the picture.
void scroll_by(const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll, std::int32_t dx, std::int32_t dy);

// The match's camera over the scene's map camera and scroll.
class SceneCamera : public curling_match::Camera {
public:
    SceneCamera(const map::MapCamera& camera, std::array<std::uint32_t, 2>& scroll, curling::CameraPan& pan,
                std::uint32_t eye_height)
        : camera_(camera), scroll_(scroll), pan_(pan), eye_height_(eye_height) {}

    bool pan_to_point(std::int32_t x, std::int32_t z, std::uint8_t steps) override {
        return curling_view::pan_to_point(pan_, camera_, scroll_, eye_height_, x, z, steps);
    }
    void follow_point(const Vec3& from, const Vec3& to) override {
        curling_view::follow_point(camera_, scroll_, from, to);
    }
    void scroll_by(std::int32_t dx, std::int32_t dy) override { curling_view::scroll_by(camera_, scroll_, dx, dy); }

private:
    const map::MapCamera& camera_;
    std::array<std::uint32_t, 2>& scroll_;
    curling::CameraPan& pan_;
    std::uint32_t eye_height_;
};

// What one driver step did.
struct StepOutcome {
    std::array<bool, 4> board{};  // the ring lights (curling_draw::zone_flags)
    // "Curling: state {}, thrower {}, stone {}, thrown {}/{}, score {} : {}"
    // when the state or a count of thrown stones changed.
    std::optional<std::string> state_line;
    // The match's end: the value for pstat 0x79 (0 lost, 1 won, 2 perfect)
    // and whether `--curling-result` gave it.
    std::optional<std::uint8_t> result;
    bool by_option = false;
};

// One driver step: with `forced` (the `--curling-result` value) the match
// ends at once with it; a finished match ends with its scores; else the
// match steps, its stones move and the board is lit, and a match that has
// just finished ends with its scores. `redraw` is cleared.
StepOutcome drive(CurlingMatch& match, const vecmath::MathTables& math, std::uint16_t held, std::uint16_t held_twice,
                  curling_match::Camera& camera, std::uint32_t& rng, std::optional<std::uint8_t> forced);

// "Curling: finished with pstat 0x79 = {} (--curling-result)" or "(played)".
std::string finish_line(std::uint8_t result, bool by_option);

// "kq-game: curling: {}" for a failed set-up.
std::string setup_error_line(const Error& error);

}  // namespace kq::curling_view
