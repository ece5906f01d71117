#pragma once
// The battle's intro: the tamer walks back along his own recent trail,
// newest point first, and when the trail is used up heads for its start
// tile, stopping where the combat area's edge would take him off the
// screen; the bystanders run off the screen; the title's tiles slide in,
// and once everyone is in place they fly apart and the fight is built.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/state/save.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// Where the tamer walks this intro frame, and the screen margins (x, y)
// beyond which he stops at the combat area's edge.
struct WalkTarget {
    save::Cell tile{};
    std::int32_t margin_x = 0;
    std::int32_t margin_y = 0;
    bool start_tile = false;  // the trail's start tile: standing on it ends the walk

    bool operator==(const WalkTarget&) const = default;
};

// The walk index of a new intro: the trail's newest point (-1, the start
// tile, for an empty trail).
std::int64_t first_walk_index(const save::TamerPath& trail);

// The point at `walk_index` % 30 of the ring with margins (155, 115); below
// 0 the start tile with margins (150, 110).
WalkTarget walk_target(const save::TamerPath& trail, std::int64_t walk_index);

inline constexpr std::int32_t kTamerStopFrames = 198;   // the intro's counter once the tamer stops
inline constexpr std::int32_t kIntroLeastFrames = 200;  // before the title may fly apart
inline constexpr std::uint32_t kBystanderBound = 600;   // intro frames a bystander may stay on the screen
inline constexpr std::int32_t kTamerBoxHeight = 200;

// A map point on the screen, from the screen's centre: the camera's image
// point truncated, less 160 and 120 and the scroll; none where the camera
// cannot project it.
std::optional<std::array<std::int32_t, 2>> centred_screen_point(const MapScene& map, const model::Vec3d& point);

// Whether the tamer's step from `present` to `next` takes a corner of his
// box (half width `w`, 200 high) beyond the margins and further out than it
// already lies.
bool leaves_combat_area(const MapScene& map, const battle::Position& present, const battle::Position& next,
                        std::int32_t w, std::int32_t margin_x, std::int32_t margin_y);

// The bystanders still on the screen: of `keys`, those of 2..9 whose actor
// stands in `positions`, whose NPC slot exists and whose box (its kind's
// radius and height) still shows.
std::vector<std::uint8_t> offscreen_filter(const std::vector<std::uint8_t>& keys,
                                           const std::array<ActorSlot, kActorKeys>& positions, const MapScene& map,
                                           const main::GameData& data);

// One intro frame (the driver's, while `b.intro` is present): the tamer's
// walk and stop, the bystanders' filter and their 600-frame bound, the
// title's tiles, stage 0 (everyone in place: the trail is cut, the tamer
// stands, the bystanders that ran are hidden) and stage 1 (the tiles gone:
// the intro is dropped and the fight built). Actors to hide go to
// `b.hide_keys`. True when the fight was built in this frame.
bool intro_step(Overworld& scene, SceneBattle& b, const main::GameData& data, MapScene& map, ActorQuery& actors);

}  // namespace kq::scene_view
