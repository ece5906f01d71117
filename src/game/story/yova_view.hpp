#pragma once
// The field's closing sequences as scene systems: a script's routine
// requests (old age, a lost life, the rebirth), the lives box, the death and
// rebirth carried out on the partner and the scene (the shards, the sparks,
// the darkness, the warp to the elder's house), and the egg box. The rules
// are formats/story's; these systems run them once a fixed step and show
// what they leave.

#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "formats/effects/evo_cutscene.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/story/yova.hpp"
#include "game/props/puppet.hpp"

namespace kq::yova_view {

// The routine requests, the lives box and the death and rebirth; one fixed
// step of each.
void scene_system(engine::World& world);

// The egg box: opened by a script's scene event 29, stepped with the pads
// until it closes with the chosen egg; the waiting script then runs on.
void egg_box_system(engine::World& world);

// The pictures: the darkness, the egg box, the lives box and the iris.
Status picture_system(engine::World& world);

// The sequence's 3D view: its own camera on render layer 6 draws the
// shards, the egg pieces and, while the death holds the view, the partner,
// over the darkness, which its own camera draws after the scene's 3D view;
// the overlay's screens (the iris, the lives box, the egg box) lie over
// both.
inline constexpr unsigned kSequenceLayer = 6;
inline constexpr unsigned kDarkLayer = 9;
inline constexpr int kDarkOrder = 16;
inline constexpr int kSequenceOrder = 17;

struct YovaCamera {};
struct YovaDarkCamera {};
struct YovaDark {};
struct YovaDebris {};
struct YovaEgg {};

// The camera view of a camera block (its screen point, eye, target and
// projection distance).
evo_sequence::View camera_view(const yova::CameraBlock& block);
// Moves the sequence's camera to `block`, spawning it the first time;
// none despawns it.
void place_sequence_camera(engine::World& world, const std::optional<yova::CameraBlock>& block);
// Puts the partner's meshes on the sequence's layer (or back on the 3D
// view's).
void show_partner_in_sequence(engine::World& world, bool in_sequence);
// The darkness: a black full-screen sprite of alpha darkness / 255 under
// the sequence's camera; spawned (with its camera) once it is above 0.
Status show_darkness(engine::World& world, std::uint8_t darkness);

// Shard or egg polygons as prop triangles: normals from each triangle's
// cross product, textured with vertex colours (bytes / 128, grey 128 when
// a polygon has none), untextured when the kind word says so.
std::vector<model::MeshTriangle> piece_triangles(std::span<const yova::Polygon> polygons);
// One prop of the polygons on the sequence's layer.
Result<engine::Entity> build_piece_mesh(engine::World& world, std::span<const yova::Polygon> polygons,
                                        const vram::Vram& vram, puppet::TextureCache& cache);
// Each frame the shards (`yova::shard_polygons`) and the thrown egg pieces
// of the rebirth are built again as one prop each (`YovaDebris`, `YovaEgg`).
// A failed build is told on standard error and the scene goes on.
Status debris_system(engine::World& world);
Status egg_system(engine::World& world);

struct YovaViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::yova_view
