#pragma once
// The field's closing sequences as scene systems: a script's routine
// requests (old age, a lost life, the rebirth), the lives box, the death and
// rebirth carried out on the partner and the scene (the shards, the sparks,
// the darkness, the warp to the elder's house), and the egg box. The rules
// are formats/story's; these systems run them once a fixed step and show
// what they leave.

#include "base/error.hpp"
#include "engine/app.hpp"

namespace kq::yova_view {

// The routine requests, the lives box and the death and rebirth; one fixed
// step of each.
void scene_system(engine::World& world);

// The egg box: opened by a script's scene event 29, stepped with the pads
// until it closes with the chosen egg; the waiting script then runs on.
void egg_box_system(engine::World& world);

// The pictures: the darkness, the egg box, the lives box and the iris.
Status picture_system(engine::World& world);

struct YovaViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::yova_view
