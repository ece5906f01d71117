#pragma once
// Fishing on the field. A map with a fishing spot (maps 6 and 8) loads the
// spot's fishing record once: the data of FISH_REL.BIN and the boot
// executable, the spot's picture uploaded into a private copy of the VRAM
// and the rod and serpent models. The game menu's Fish entry takes the rod
// out; from then on each field frame is a fishing frame (the rules of
// formats/minigames/fishing_rod.hpp, through a host over the scene state, the
// tamer's puppet, the map's camera and scroll) until the rod is put away and
// the field takes the pads again.
//
// Fishing shows on the scene picture: the bait menu and the fishing picture
// (fish shadows, rings, the lure and its line, the bait, the reel gauge, the
// message panel) as two sprites on the overlay layer, and the rod and the sea
// serpent as one prop in the 3D view.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/minigames/fishing_rod.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/model.hpp"
#include "game/props/puppet.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct Overworld;
struct MapScene;

// The fishing spot of a map (the spot number the fishing data knows it by).
std::int16_t fishing_spot(std::uint16_t map_id);

// The set-up of the spot's fishing record: nothing when the record was built
// for this spot already; otherwise the record goes and, at spot 6 or 8, a new
// one is made from FISH_REL.BIN, the boot executable, the spot's picture
// file (uploaded into a copy of the data set's VRAM), SAO.TMD and SEA.TMD.
// A read or parse error is returned and leaves the scene without a record.
Status fishing_step(Overworld& scene, std::int16_t spot, main::GameData& data);

// The rod out (nothing without a fishing record): rod 2 with trigger 46,
// else rod 1 with trigger 45, else rod 2; the bait list goes; with rod 2 the
// copy's 28 x 8 rectangle at (448, 484) moves to (448, 476). Prints
// "Fishing: the rod out (rod N)".
Status take_rod_out(Overworld& scene);

// What the game menu offers: 0 no fishing here; 1 fishing, but the bag holds
// no bait or the partner is busy; 2 fishing.
std::uint8_t fishing_menu_mode(const Overworld& scene, const main::GameData& data);

}  // namespace kq::scene_view

namespace kq::fishing_view {

// The tamer as fishing moves it: its animation player and skeleton (none
// when the map has no tamer).
struct Tamer {
    puppet::Puppet* puppet = nullptr;
};

// The scene's fishing host: the tamer's animations, bones (world
// coordinates), place and heading on its puppet; trace lines on standard
// output.
class TamerHost final : public fishing::FishingHost {
public:
    TamerHost(game_state::GameState& game, std::vector<fishing::SoundRequest>& sounds, scene_view::MapScene& map,
              const main::GameData& data, Tamer tamer);

    bool start_anim(std::uint32_t n) override;
    bool anim_playing() override;
    bool anim_finished() override;
    void release_anim_hold() override;
    fishing::HandPose bone_pose(std::uint32_t bone) override;
    fishing::Vec3 tamer_position() override;
    std::int32_t tamer_heading() override;
    void set_tamer_heading(std::int32_t heading) override;
    void log(std::string_view line) override;

private:
    Tamer tamer_;
};

// One fishing frame on the scene's fishing record with this frame's pads:
// the sounds go to the scene's sound queue (kind as the bank slot), a
// serpent's catch raises `pending_wavrusk`. True when the rod was out, so
// that the field frame ends here. Nothing without a record.
bool update(scene_view::Overworld& scene, scene_view::MapScene& map, const main::GameData& data, Tamer tamer);

// The tamer's puppet in the world, if any.
Tamer find_tamer(engine::World& world);

// The field's fishing step: the set-up at the map's spot ("kq-game: fishing:
// {}" once when it fails; the map goes on without fishing), then the fishing
// frame. True when the frame was fishing's.
bool field_step(engine::World& world);

// Markers of fishing's entities.
struct BaitMenuLayer {};
struct RodLayer {};
struct RodModel {};

inline constexpr float kBaitMenuDepth = -0.85f;
inline constexpr float kPictureDepth = -0.9f;

// The bait menu's layer: drawn while fishing and a bait menu is open, else
// despawned.
Status bait_menu_layer(engine::World& world);
// The fishing picture's layer: drawn while fishing runs and its picture is
// loaded (kept as it is while it is not), despawned when fishing ends or has
// finished.
Status rod_layer(engine::World& world);
// The rod and the serpent: rebuilt as one prop on the frames in which the
// scene state changed; the page images are kept between runs and forgotten
// when fishing ends.
struct RodModelSystem {
    puppet::TextureCache textures;
    Status operator()(engine::World& world);
};

// The three views, each display frame after the systems that change them.
struct FishingViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::fishing_view
