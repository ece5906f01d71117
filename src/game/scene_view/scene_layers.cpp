/*
 * Draws the pictures laid over the scene (white flash, HUD, status screens) and hands layers,
 * visibility and sounds to the scene's entities. Small functions work out a value from the state,
 * and the systems apply it to the world, in several cases only when it differs from what is there.
 * The fixed-step systems advance state: they count the white fade down, settle the visibility and
 * fill the sound queue. The per-frame systems turn state into pictures and layers. A script's
 * white fade thus travels from the request in MapScene to the run in ScriptWhiteFade and on to the
 * veil's opacity.
 */
#include "game/scene_view/scene_layers.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

#include "engine/assets.hpp"
#include "engine/transform.hpp"
#include "formats/battle/moves.hpp"
#include "formats/menus/player_view.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_models.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/tamer_view.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {

// ---- The white veil

std::uint8_t white_fade_level(const WhiteFadeRun& run) {
    // With the hold the length does not matter: 1 frame left gives the same 128 as 30.
    if (run.hold) return run.left != 0 ? 128 : 0;
    // Keeps the division below from dividing by 0.
    if (run.frames == 0) return 0;
    // The smaller of the two counts keeps the level at 128 or less, so it fits the byte. Of 30
    // frames, 15 left give 64 and 1 left gives 4, as the division rounds down.
    return static_cast<std::uint8_t>(std::uint32_t{128} * std::min(run.left, run.frames) / run.frames);
}

float white_veil_alpha(const Overworld& scene, const ScriptWhiteFade* fade) {
    const bool script_on = fade != nullptr && fade->run.has_value();
    if (scene.white_flash == 0 && !script_on) return 0.0f;
    // The scene's own level counts only while its flag is on, so an old level left behind does not
    // show.
    std::uint8_t level = scene.white_flash != 0 ? scene.white_flash_level : 0;
    // The brighter of the two flashes wins; they are not added. A scene level of 40 with a script
    // level of 64 gives 64, an opacity of 0.5.
    if (script_on) level = std::max(level, white_fade_level(*fade->run));
    return std::min(static_cast<float>(level) / 128.0f, 1.0f);
}

void white_fade_system(engine::World& world) {
    auto map = world.resource_mut<MapScene>();
    // While the scene is held the run does not count down and a request is not taken, so both go
    // on from the same point afterwards.
    if (!map || !world.has_resource<Overworld>() || scene_held(world)) return;
    if (!world.has_resource<ScriptWhiteFade>()) world.insert_resource(ScriptWhiteFade{});
    auto fade = world.resource_mut<ScriptWhiteFade>();
    if (fade->run) {
        // Testing for 1 before the decrement drops the run instead of leaving it at 0, and keeps
        // the unsigned count from wrapping.
        if (fade->run->left <= 1)
            fade->run.reset();
        else
            --fade->run->left;
    }
    // The request comes after the countdown, so a new run keeps its full count in its first frame.
    // A fade of 3 frames has 3, 2 and 1 left, at levels 128, 85 and 42, and is gone in the fourth.
    // Clearing the request makes it start once; a run still under way is replaced.
    if (map->script_requests.white_fade) {
        const WhiteFade asked = *map->script_requests.white_fade;
        map->script_requests.white_fade.reset();
        fade->run = WhiteFadeRun{asked.frames, asked.frames, asked.hold};
    }
}

namespace {

// One white texel stretched over the whole picture, spawned at start-up with opacity 0, so nothing
// shows until white_veil_system raises it. Without a MapScene there is no veil, and that system
// then finds none to change.
Status spawn_white_veil(engine::World& world) {
    if (!world.has_resource<MapScene>()) return {};
    KQ_TRY(engine::Image white, engine::Image::from_rgba8(1, 1, {255, 255, 255, 255}));
    const auto image = engine::assets<engine::Image>(world).add(std::move(white));
    world.spawn(
        engine::Sprite{image, engine::Color::linear(1.0f, 1.0f, 1.0f, 0.0f), glm::vec2(kPictureWidth, kPictureHeight)},
        engine::Transform::from_xyz(0.0f, 0.0f, kWhiteVeilDepth), engine::RenderLayers::layer(kOverlayLayer),
        WhiteVeil{});
    return {};
}

}  // namespace

void white_veil_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    if (!scene) return;
    const auto fade = world.resource<ScriptWhiteFade>();
    const float alpha = white_veil_alpha(*scene, fade.ptr());
    std::optional<engine::Entity> veil;
    std::size_t count = 0;
    for (auto [e] : world.query<engine::Entity, engine::With<WhiteVeil>, engine::With<engine::Sprite>>()) {
        veil = e;
        ++count;
    }
    if (count != 1) return;
    auto sprite = world.get_mut<engine::Sprite>(*veil);
    const engine::Color white = engine::Color::linear(1.0f, 1.0f, 1.0f, alpha);
    // Compared through the reading access first, so a steady opacity does not write to the sprite
    // each frame.
    if (!(sprite.get().color == white)) sprite->color = white;
}

// ---- The field HUD

HudClock field_hud_clock(const Overworld& scene) {
    const game_state::GameState& game = scene.script_machine.state.game;
    const game_state::Partner& p = game.partner;
    // The condition word goes in twice: its low byte as the state and the whole word as the
    // partner value.
    return hud_clock(p.happiness, p.tiredness, game.clock.hour, game.clock.minute,
                     static_cast<std::uint8_t>(p.condition), p.condition, game.clock.frame);
}

// The names differ between the two records: `frame` takes the hour and `dial_step` the minute. The
// clock's frame counter is not copied. field_hud_layer_system compares whole states, so a field
// added here that changes each frame would make it draw the HUD each frame.
hud::HudState field_hud_state(const HudClock& clock, const PanelPosition& panel) {
    hud::HudState s;
    s.dial_x = panel[1];
    s.panel_x = panel[0];
    s.frame = static_cast<std::uint16_t>(clock.hour);
    s.dial_step = static_cast<std::int16_t>(clock.minute);
    // The clamps hold the gauges to their ranges, -100 to 100 and 0 to 99: a value of 130 is drawn
    // as 100, and a second value of -5 as 0.
    s.first_gauge = static_cast<std::int16_t>(std::clamp(clock.value, -100, 100));
    s.second_gauge = static_cast<std::int16_t>(std::clamp(clock.second_value, 0, 99));
    s.pose = clock.mode;
    return s;
}

bool field_hud_shown(const Overworld& scene) {
    // The panel slid all the way in: both halves are off the screen.
    constexpr PanelPosition kPanelIn = {-220, 240};
    return scene.scene_mode == kSceneField && !scene.battle && !scene.training && !scene.story.phase &&
           !scene.battle_mode && scene.hud_slide != kPanelIn;
}

Status field_hud_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map || !field_hud_shown(*scene)) {
        remove_layers<FieldHudLayer>(world);
        return {};
    }
    const hud::HudState state = field_hud_state(field_hud_clock(*scene), scene->hud_slide);
    std::size_t count = 0;
    bool same = false;
    for (auto [shown] : world.query<const FieldHudLayer>()) {
        ++count;
        same = shown.state == state;
    }
    // `same` tells only of the last layer seen, so the count must be 1 as well. With no layer, or
    // more than one, the picture is drawn again.
    if (count == 1 && same) return {};
    KQ_TRY(hud::Bytes picture, hud::render(map->vram, state));
    const Status shown = show_layer(world, std::move(picture), kFieldHudDepth, FieldHudLayer{state});
    if (!shown) print_error(fmt::format("kq-game: HUD: {}\n", shown.error().message));
    return {};
}

// ---- The status screens

namespace {

// One of the two views must be open: player_view is read without a test, and
// status_view_layer_system makes that test before the call. When both are open, zendrak_view is
// the one drawn.
Result<zendrak_view::Frame> status_frame(const Overworld& scene, const main::GameData& data, const MapScene& map) {
    const save::State& state = scene.script_machine.state;
    const std::uint16_t frame = state.game.clock.frame;
    const std::optional<dialogue::WindowCorners> corners = data.icons_4x4;
    if (scene.zendrak_view) {
        // Passed when the game data has no move table, since the renderer takes a table by
        // reference. It is static, so it is made once.
        static const moves::MoveTable kNoMoves{};
        return zendrak_view::render(*scene.zendrak_view, data.creature_view_tables, map.vram, data.font, corners,
                                    world::partner_info(state, data), data.moves ? *data.moves : kNoMoves, frame);
    }
    return player_view::render(*scene.player_view, data.player_view_tables, map.vram, data.font, corners,
                               tamer_record(state, data), frame);
}

void remove_front(engine::World& world) {
    remove_layers<StatusViewFront>(world);
    // The cameras are collected first and despawned afterwards, so that the world does not change
    // while the query walks it.
    std::vector<engine::Entity> cameras;
    for (auto [e] : world.query<engine::Entity, engine::With<StatusFrontCamera>>()) cameras.push_back(e);
    for (const engine::Entity e : cameras) world.despawn(e);
}

// The front picture on its own layer, and that layer's camera once.
Status show_front(engine::World& world, std::vector<std::uint8_t> picture) {
    KQ_CHECK(show_layer(world, std::move(picture), kStatusViewFrontDepth, StatusViewFront{}));
    const engine::RenderLayers front = engine::RenderLayers::layer(kStatusFrontLayer);
    std::vector<engine::Entity> moved;
    // show_layer knows nothing of the front layer here, so its entity is moved after the call. One
    // already on the layer is passed over, and the moves wait until the query is done.
    for (auto [e, layers] : world.query<engine::Entity, const engine::RenderLayers, engine::With<StatusViewFront>>()) {
        if (!(layers == front)) moved.push_back(e);
    }
    for (const engine::Entity e : moved) world.insert(e, front);
    bool camera = false;
    for (auto [e] : world.query<engine::Entity, engine::With<StatusFrontCamera>>()) {
        (void)e;
        camera = true;
    }
    if (!camera) {
        // This camera does not clear the picture, so what the earlier cameras drew, the window
        // model included, stays visible around the front picture. It is also marked as an entity
        // of the scene.
        world.spawn(picture_camera(world, kStatusFrontOrder, engine::ClearColorConfig::none()),
                    engine::Projection::orthographic(), engine::Transform{}, front, StatusFrontCamera{}, SceneEntity{});
    }
    return {};
}

}  // namespace

Status status_view_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map || (!scene->zendrak_view && !scene->player_view)) {
        remove_layers<StatusViewBack>(world);
        remove_front(world);
        return {};
    }
    KQ_TRY(zendrak_view::Frame frame, status_frame(*scene, *data, *map));
    Status shown = show_layer(world, std::move(frame.back), kStatusViewBackDepth, StatusViewBack{});
    // The front picture is shown only when the back one was accepted.
    if (shown && frame.front) shown = show_front(world, std::move(*frame.front));
    // Moving the picture out does not empty the optional itself, so this still tells whether the
    // frame had a front. A page without one loses the front layer and its camera, even when the
    // back picture was refused.
    if (!frame.front) remove_front(world);
    if (!shown) print_error(fmt::format("kq-game: status screen: {}\n", shown.error().message));
    return {};
}

// ---- The render-layer switch

std::optional<engine::RenderLayers> group_layers(const LayerGroup& group, bool model_window) {
    const engine::RenderLayers out = engine::RenderLayers::layer(kOutOfViewLayer);
    const engine::RenderLayers in = engine::RenderLayers::layer(0);
    if (group.kind == 2) return group.flag ? out : in;
    // With the flag off and a model window open, a group of kind 1 goes to layer 6, while a group
    // of kind 2 stays on layer 0.
    if (group.kind == 1) return group.flag || model_window ? out : in;
    return std::nullopt;
}

void render_layer_switch_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const bool model_window = scene && wanted_window_model(*scene).has_value();
    // The wishes are gathered before any is applied, because inserting a component inside the
    // query would change the entities it is walking.
    std::vector<std::pair<engine::Entity, engine::RenderLayers>> wanted;
    for (auto [group] : world.query<const LayerGroup>()) {
        const auto layers = group_layers(group, model_window);
        if (!layers) continue;
        for (const engine::Entity child : group.children) wanted.emplace_back(child, *layers);
    }
    for (const auto& [child, layers] : wanted) {
        // A group holds bare entity ids, so a child may have been despawned since it was listed.
        if (!world.alive(child)) continue;
        if (const auto* now = world.get<engine::RenderLayers>(child); now && *now == layers) continue;
        world.insert(child, layers);
    }
}

// ---- The tamer's and the partner's visibility

engine::Visibility actor_visibility(std::uint8_t value) {
    switch (value) {
        case 1: return engine::Visibility::Hidden;
        case 2: return engine::Visibility::Visible;
        default: return engine::Visibility::Inherited;
    }
}

void actor_visibility_system(engine::World& world) {
    auto wish = world.resource_mut<ActorVisibility>();
    // `applied` starts empty, and empty differs from every value, so the first wish is applied
    // even when it is 0.
    if (!wish || wish.get().applied == wish.get().wanted) return;
    const engine::Visibility v = actor_visibility(wish.get().wanted);
    for (auto [tag, visibility] : world.query<const SceneModelTag, engine::Mut<engine::Visibility>>()) {
        if (tag.slot == kTamerSlot || tag.slot == kPartnerSlot) {
            if (visibility.get() != v) *visibility = v;
        }
    }
    wish->applied = wish.get().wanted;
}

// ---- The characters' sound cues

std::optional<SoundRequest> route_cue(std::uint16_t pair, std::uint64_t slot, std::uint8_t type,
                                      const std::vector<std::uint8_t>& loaded) {
    // The high byte is the kind and the low byte the value. 0x0203 passes through as kind 2, value
    // 3; 0x0403 is a voice cue with value 3.
    const auto kind = static_cast<std::uint8_t>(pair >> 8);
    const auto value = static_cast<std::uint8_t>(pair);
    if (kind != kVoiceCue) return SoundRequest{kind, value};
    if (slot == kPartnerSlot) return SoundRequest{kPartnerVoiceChannel, value};
    const auto at = std::find(loaded.begin(), loaded.end(), type);
    if (at == loaded.end()) return std::nullopt;
    // The channel follows the type's place in the list, not the actor's slot, so two creatures of
    // one type share a channel. A type at place 2 speaks on channel 7.
    return SoundRequest{static_cast<std::uint8_t>(kFirstNpcVoiceChannel + (at - loaded.begin())), value};
}

void sound_cue_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    const auto map = world.resource<MapScene>();
    // A frozen scene returns before any pairs are taken, so they stay with their puppets until it
    // runs again.
    if (!scene || !map || scene->frozen) return;
    static const std::vector<std::uint8_t> kNoneLoaded;
    // The empty list is static so that both choices are lasting objects and the reference needs no
    // copy. In battle it makes route_cue drop creature voices, while the partner's voice and the
    // other kinds still pass.
    const std::vector<std::uint8_t>& loaded = scene->battle ? kNoneLoaded : map->npc_model_types;
    const std::array<std::int32_t, 2> offset = {static_cast<std::int32_t>(map->scroll[0]),
                                                static_cast<std::int32_t>(map->scroll[1])};
    for (auto [tag, puppet] : world.query<const SceneModelTag, engine::Mut<puppet::Puppet>>()) {
        if (puppet.get().sound_events.empty()) continue;
        // The pairs are taken before the screen tests, so cues from a character out of view are
        // lost rather than heard later, when it comes back.
        const std::vector<std::uint16_t> pairs = std::exchange(puppet->sound_events, {});
        if (puppet.get().model.player.poses.empty()) continue;  // nowhere: not on the screen
        const gte::Vec3& at = actor_position(puppet.get().model.player);
        const map::Vec3d point{double(at[0]), double(at[1]), double(at[2])};
        if (is_off_screen(map->camera, point, offset, 320, 240)) continue;
        const std::uint8_t type =
            tag.slot >= kFirstNpcSlot && tag.slot < kActorSlots ? map->npc_slots[tag.slot - kFirstNpcSlot].type : 0;
        for (const std::uint16_t pair : pairs) {
            if (const auto request = route_cue(pair, tag.slot, type, loaded)) scene->sound_queue.push_back(*request);
        }
    }
}

void SceneLayersPlugin::build(engine::App& app) const {
    // Inserted only when absent, so a resource put in earlier keeps its run.
    if (!app.world().has_resource<ScriptWhiteFade>()) app.insert_resource(ScriptWhiteFade{});
    app.add_system(engine::Startup, spawn_white_veil);
    // The three fixed-step systems share the field's set, so the fade counts field frames and not
    // drawn ones. The systems added to Update below only show the state they find.
    app.add_system(engine::FixedUpdate, white_fade_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, actor_visibility_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, sound_cue_system).in_set(kFieldSet);
    app.add_system(engine::Update, white_veil_system);
    app.add_system(engine::Update, field_hud_layer_system);
    app.add_system(engine::Update, status_view_layer_system);
    app.add_system(engine::Update, render_layer_switch_system);
}

}  // namespace kq::scene_view
