/*
 * Redraws the mood bubble only when something visible about it has changed. Each frame the anchor
 * on the partner's posed skeleton becomes a world point, is raised by the bubble's y and is
 * projected to the picture. The result, together with the mood's own state, forms a MoodSprite key
 * that is compared with the one stored on the layer. Only a differing key leads to a new render.
 */
#include "game/scene_view/bubble_view.hpp"

#include <fmt/format.h>

#include "formats/script/effect_param.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

BubbleAnchor bubble_anchor(const bubble::BubbleAssets& assets, std::uint8_t kind) {
    // The anchor row's words as a bone and a point on it: the third word (never
    // negative) names the bone, the first is the point's height and the second
    // its forward offset in the bone's space. A reading of the table, to be
    // checked against a real disc.
    const EffectParam p = effect_param(assets.groups, kind, std::span<const std::int16_t>(assets.values));
    return BubbleAnchor{static_cast<std::size_t>(p.b), {0.0, static_cast<double>(p.value), static_cast<double>(p.a)}};
}

// The scroll words are unsigned but subtracted as signed: 0xffffffff counts as -1 and moves the
// bubble one pixel on. With image x 100 and scroll 20, x is 80. A point outside the picture still
// gives a placement, with only `on_screen` cleared.
std::optional<bubble::Placement> bubble_placement(const map::MapCamera& camera,
                                                  const std::array<std::uint32_t, 2>& scroll,
                                                  const model::Vec3d& point) {
    const auto image = map::project_to_image(camera, point);
    if (!image) return std::nullopt;
    bubble::Placement at;
    at.x = (*image)[0] - static_cast<std::int32_t>(scroll[0]);
    at.y = (*image)[1] - static_cast<std::int32_t>(scroll[1]);
    at.depth = camera.to_view_space(point)[2];
    at.focal = camera.focal;
    at.on_screen = at.x >= 0 && at.x < bubble::kImageWidth && at.y >= 0 && at.y < bubble::kImageHeight;
    return at;
}

// Drawing errors are printed, not returned, so the status is a success on every path.
Status bubble_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    const puppet::Puppet* partner = nullptr;
    for (auto [tag, puppet] : world.query<const SceneModelTag, const puppet::Puppet>()) {
        // The first model with the partner's slot wins; later ones are ignored.
        if (tag.slot == kPartnerSlot && !partner) partner = &puppet;
    }
    if (!scene || !map || !data || !scene->mood_bubble.shown || !partner) {
        remove_layers<MoodSprite>(world);
        return {};
    }
    const bubble::MoodBubble& mood = scene->mood_bubble;
    const BubbleAnchor anchor = bubble_anchor(data->bubble, static_cast<std::uint8_t>(data->partner_type));
    const auto& model = partner->model;
    const auto point = model::bone_point(model.skeleton, model.player.poses, anchor.bone, anchor.point);
    if (!point) {
        print_error(fmt::format("kq-game: mood bubble: {}\n", point.error().message));
        return {};
    }
    model::Vec3d raised = *point;
    raised[1] += mood.y;
    const std::optional<bubble::Placement> at = bubble_placement(map->camera, map->scroll, raised);
    if (!at) return {};
    // Capping the timer makes all values from kSymbolFrames up compare equal, so the picture is
    // not drawn again merely because the timer moves in that range.
    const MoodSprite key{mood.kind, mood.frame, mood.scale, std::min(mood.timer, bubble::kSymbolFrames), *at};
    std::size_t count = 0;
    bool same = false;
    for (auto [shown] : world.query<const MoodSprite>()) {
        ++count;
        // Each layer overwrites `same`, so it is meaningful only together with a count of exactly
        // 1; with none or several the picture is drawn anew.
        same = shown == key;
    }
    if (count == 1 && same) return {};
    auto picture = bubble::render(data->bubble, mood, *at, map->vram);
    if (!picture) {
        print_error(fmt::format("kq-game: mood bubble: {}\n", picture.error().message));
        return {};
    }
    // The key goes in with the picture, so next frame's comparison sees what was drawn. After a
    // failed render the old key stays, and a key that still differs brings another try.
    const Status shown = show_layer(world, std::move(*picture), kBubbleDepth, key);
    if (!shown) print_error(fmt::format("kq-game: mood bubble: {}\n", shown.error().message));
    return {};
}

}  // namespace kq::scene_view
