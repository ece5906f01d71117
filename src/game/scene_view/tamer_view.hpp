#pragma once
// The scene's side of the tamer status view: the view's record of the tamer
// (from the game state and the data set), and the spinning medal that the
// medals page shows for the owned medal under the cursor, a small 3D model
// with a camera of its own.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render.hpp"
#include "engine/world.hpp"
#include "formats/menus/player_view.hpp"
#include "formats/state/save.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_build.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// `SceneEntity` marks every entity of the field-and-battle scene (map_build.hpp).

// The tamer as the tamer view shows it: the name given at naming (else the
// data set's default name), level, creatures raised, money, the play clock,
// the four badges (triggers 45..48), the raised kinds (triggers 512..575),
// the medals (triggers 364..382) with the number owned, and the 66 card
// counts (one a half byte of the cards, the low half first).
player_view::TamerSummary tamer_record(const save::State& state, const main::GameData& data);

// The medal model on screen; `parts` are its meshes, rewritten in place
// while it turns.
struct WindowMedal {
    std::uint8_t medal = 0;
    std::vector<puppet::PuppetPart> parts;
};
// Marks the medal's camera.
struct MedalCamera {};

// The render layer of the medal and its camera.
inline constexpr unsigned kMedalLayer = 6;
inline constexpr int kMedalCameraOrder = 6;

// Medal b's picture in the VRAM, moved to the model's texture area before
// the model is built.
inline constexpr std::uint16_t kMedalPictureX = 518;
inline constexpr std::uint16_t kMedalPictureY = 432;
inline constexpr vram::Size kMedalPictureSize{6, 32};
inline constexpr vram::Position kMedalTexture{512, 432};
constexpr vram::Position medal_picture(std::uint8_t medal) {
    return {static_cast<std::uint16_t>(kMedalPictureX + 6 * (medal % 9)),
            static_cast<std::uint16_t>(kMedalPictureY + 32 * (medal / 9))};
}

// Each frame: while the tamer view stands open on its medals page with a
// cursor on an owned medal, that medal turns by the view's spin angle (its
// mesh rewritten in place); a move to another owned medal builds it anew;
// otherwise model and camera are despawned. Nothing happens without the
// data set, the scene state, the medal model or its view points. A failed
// build leaves the frame without a medal.
void medal_model_system(engine::World& world);

}  // namespace kq::scene_view
