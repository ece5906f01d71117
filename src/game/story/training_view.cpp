/*
 * Looks up a training actor's puppet by slot and turns one toward another by writing a heading
 * into its animation player. A slot out of range or empty yields null, which the turn takes as
 * nothing to do.
 */
#include "game/story/training_view.hpp"

#include "formats/script/overworld.hpp"

namespace kq::training_view {

puppet::Puppet* visit_layers(const scene_view::Actors& actors, std::size_t wanted) {
    return wanted < actors.puppets.size() ? actors.puppets[wanted] : nullptr;
}

void face_equipment(const scene_view::Actors& actors, std::size_t actor, std::size_t target) {
    puppet::Puppet* figure = visit_layers(actors, actor);
    const puppet::Puppet* other = visit_layers(actors, target);
    // Two slots holding one puppet also stop here.
    if (!figure || !other || figure == other) return;
    anim::AnimPlayer& p = figure->model.player;
    const gte::Vec3& from = scene_view::actor_position(p);
    const gte::Vec3& to = scene_view::actor_position(other->model.player);
    overworld::set_heading(p, overworld::heading_between(to, from));
}

}  // namespace kq::training_view
