#pragma once
// The tournament's 3D models in the arena: the stage (`ArenaProp`), the
// champion's banner tiles over their pedestal (`ChampionProp`), the result
// models of a won or lost round (`ResultProp`) and Battle Mode's final
// scene (`FinalProp`, seen by its own camera `FinalCamera` over the 3D
// view and under the overlay). Each system spawns its models when their
// source appears and despawns them when it is gone; the stage is built
// once an arena, the champion again whenever its tiles, its height or the
// arena picture changed, the result and final models every frame they
// move. A model that cannot be built is the system's error for that frame
// and nothing is spawned for it.

#include <array>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/tournament/champion.hpp"
#include "game/props/puppet.hpp"

namespace kq::tournament_view {

// The final scene's render layer and its camera's order (over the scene's
// 3D view, under the overlay).
inline constexpr unsigned kFinalLayer = 5;
inline constexpr int kFinalOrder = 15;

struct ArenaProp {};
// What the champion's models were built from.
struct ChampionProp {
    std::array<arena::ChampionTile, arena::kChampionTiles> tiles{};
    std::int32_t champion_y = 0;
    std::uint64_t picture = 0;  // a digest of the arena picture
};
struct ResultProp {};
struct FinalProp {};
struct FinalCamera {};

// The props' texture pages, one cache a kind of prop, released with it.
struct TournamentProps {
    puppet::TextureCache stage;
    puppet::TextureCache champion;
    puppet::TextureCache result;
    puppet::TextureCache final_scene;
};

Status arena_prop_system(engine::World& world);
Status champion_prop_system(engine::World& world);
Status result_prop_system(engine::World& world);
Status final_prop_system(engine::World& world);

struct TournamentPropsPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::tournament_view
