#pragma once
// The scene's other models: the window model, the partner's (or the
// tamer's) creature model shown in the window of the status screens, and
// the scene's small coloured sprites.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "game/props/puppet.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct Overworld;

// The window model and its camera, on a layer of their own, drawn into the
// picture over the overlay (the status screen's back picture) and under the
// status screen's front picture (scene_layers.hpp).
struct WindowModel {
    std::uint64_t slot = 0;
};
struct WindowCamera {};
// A model lit by its own lights: the scene's rig leaves it alone.
struct OwnLight {};

inline constexpr unsigned kWindowModelLayer = 4;
inline constexpr int kWindowModelOrder = 21;
inline constexpr float kWindowModelFov = 0.46043918f;

// The slot of the model the status screens want: the partner's (1) while
// the creature view shows its status page, the tamer's (0) while only the
// tamer view shows its profile page, each once its window has opened (and
// is not closing); none otherwise, and none during the fade-in of a map
// change.
std::optional<std::uint8_t> wanted_window_model(const Overworld& scene);

// The window-model system (every frame): when the wanted slot changes, the
// old model and camera go, and a copy of the scene model of the wanted slot
// is placed and posed one frame into its animation 0, with its camera at the
// creature view's eye looking at its target. A failing pose ends the run.
Status window_model_system(engine::World& world);

// One sprite request: type 1 a sprite, 255 the end of the list (others are
// skipped); its colour, its place in the world and its size.
inline constexpr std::uint8_t kSpriteQuad = 1;
inline constexpr std::uint8_t kSpriteEnd = 255;
struct SpriteRequest {
    std::uint8_t type = kSpriteEnd;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::array<std::int16_t, 3> position{};
    std::int32_t size = 0;

    bool operator==(const SpriteRequest&) const = default;
};

// Two requests for each used sprite slot of the scene: its size in the
// colour of the data set's first sprite colour table, and half its size in
// the second's (black past a table's end); then the end of the list.
std::vector<SpriteRequest> sprite_requests(const Overworld& scene, const main::GameData& data);

// The quads of the scene's sprites.
struct SceneSprite {};

// The glow sprite the scene's sprites and the boss's sparks show: page 28,
// CLUT 31308, the 16 x 16 cell from (0, 160), added.
inline constexpr std::uint16_t kGlowPage = 28;
inline constexpr std::uint16_t kGlowClut = 31308;
inline constexpr puppet::UvRect kGlowCell{0.0f, 160.0f / 256.0f, 15.0f / 256.0f, 175.0f / 256.0f};

// The scene-sprite system (every frame the scene state changed): the old
// quads go; each request of type 1 up to the end becomes a square facing the
// 3D camera, its texture the VRAM's sprite on page 28 (CLUT 31308, u 0..15,
// v 160..175) added, tinted by its colour / 128. Nothing without MapScene's
// VRAM; a quad that does not build ends the run.
struct SceneSpriteSystem {
    puppet::TextureCache textures;
    Status operator()(engine::World& world);
};

}  // namespace kq::scene_view
