/*
 * Turns a FadeIn request into Fade levels, one step a call, and shows the current level as the
 * opacity of the black veil.
 */
#include "game/scene_view/fade.hpp"

#include <algorithm>
#include <vector>

#include "engine/render.hpp"

namespace kq::scene_view {

void fade_system(engine::World& world) {
    auto request = world.resource_mut<FadeIn>();
    if (!request) return;
    const title::FadeStep step = title::step_fade(request->ramp, 0);
    auto fade = world.resource_mut<Fade>();
    if (step.active) {
        if (fade)
            fade.set_if_neq(Fade{step.level});
        else
            world.insert_resource(Fade{step.level});
        return;
    }
    if (fade)
        fade.set_if_neq(Fade{0});
    else
        world.insert_resource(Fade{0});
    // Removed last, since the ramp stepped above lives inside this resource.
    world.remove_resource<FadeIn>();
}

// Level 64 gives 0.5; 160 would give 1.25 and is capped, so a fade from 160 stays fully black
// until the level drops below 128.
float veil_alpha(std::uint8_t level) { return std::min(static_cast<float>(level) / 128.0f, 1.0f); }

void veil_system(engine::World& world) {
    const auto fade = world.resource<Fade>();
    const float alpha = veil_alpha(fade ? fade->level : 0);
    // A veil that is missing or there twice is left as it is.
    std::vector<engine::Entity> veils;
    for (auto [e] : world.query<engine::Entity, engine::With<Veil>, engine::With<engine::Sprite>>()) veils.push_back(e);
    if (veils.size() != 1) return;
    auto sprite = world.get_mut<engine::Sprite>(veils[0]);
    // Compared first, so an unchanged veil is not written.
    if (sprite.get().color.a != alpha) sprite->color = engine::Color::linear(0.0f, 0.0f, 0.0f, alpha);
}

}  // namespace kq::scene_view
