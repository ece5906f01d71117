/*
 * Runs the partner's death and rebirth sequence in the field, together with the lives box and the
 * egg box that lead into or out of it. On a fixed tick, take_routine turns a script request into a
 * phase or a box in the shared StoryState, then run_story steps the current phase and gets back a
 * cue. apply_cue writes that cue to the puppet, shards, sounds and palettes, and hold_view decides
 * which camera shows it. The egg box has its own system, which stores the chosen egg for a later
 * routine request and wakes the waiting script. Drawing is separate: picture_system turns the same
 * state into overlay layers.
 */
#include "game/story/yova_view.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <variant>

#include "engine/schedule.hpp"
#include "engine/transform.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/story/murd.hpp"
#include "formats/story/story_state.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_change.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"
#include "game/world/world.hpp"

namespace kq::yova_view {
namespace {

using scene_view::MapScene;
using scene_view::Overworld;
using scene_view::print_error;
using scene_view::print_out;
using yova::StoryState;

// Tag that goes with each sound number queued from here.
constexpr std::uint8_t kSoundKind = 8;
constexpr std::uint32_t kYovaSoundBank = 19;

// The sequence's own sounds in the map's bank slot.
void load_yova_sounds(main::GameData& data) {
    // A bank that fails to load is reported and the sequence carries on.
    if (const Status loaded = scene_view::load_map_sound_bank(data, kYovaSoundBank); !loaded)
        print_error(fmt::format("kq-game: YOVA sounds: {}\n", loaded.error().message));
}

// The partner's palettes in its own VRAM: 16 columns by 24 rows from its
// placement's palette word (x in the word's low 6 bits, in 16-column steps;
// y above them).
constexpr std::uint16_t kPartnerClut = world::kPartnerPlacement.clut();
// For example, a palette word of 0x1E05 gives x = 5 * 16 = 80 and y = 0x1E05 >> 6 = 120.
constexpr std::uint32_t kPaletteX = (kPartnerClut & 63u) * 16u;
constexpr std::uint32_t kPaletteY = kPartnerClut >> 6;
constexpr std::uint32_t kPaletteWidth = 16;
constexpr std::uint32_t kPaletteRows = 24;

// The fade of the death's last phase: the partner's palettes, as they were
// when it began, scaled by the cue's fade value into its VRAM.
void fade_partner(StoryState& st, puppet::Puppet& partner, std::uint8_t fade) {
    vram::Vram& vram = partner.model.vram;
    // The snapshot is taken on the first faded tick and kept, so each tick scales the original
    // colours. Scaling what VRAM holds now would compound the fade. An empty snapshot means none
    // has been taken, which is why apply_cue clears it when a cue has no fade.
    if (st.partner_palette.empty()) {
        // Read row by row, 16 * 24 = 384 colours, matching the rectangle uploaded below.
        for (std::uint32_t y = 0; y < kPaletteRows; ++y) {
            for (std::uint32_t x = 0; x < kPaletteWidth; ++x)
                st.partner_palette.push_back(vram.pixel(kPaletteX + x, kPaletteY + y));
        }
    }
    const std::vector<std::uint16_t> faded = scaled_palette(st.partner_palette, fade);
    if (const Status uploaded = vram::upload_rect(vram, kPaletteX, kPaletteY, kPaletteWidth, kPaletteRows, faded);
        !uploaded) {
        print_error(fmt::format("kq-game: YOVA palettes: {}\n", uploaded.error().message));
        return;
    }
    partner.textures_dirty = true;
}

// Hides the scene's actors that are still shown (the lives box is drawn
// over an empty field).
void hide_actors(engine::World& world) {
    // Entities are gathered first and changed afterwards, so no component is inserted while the
    // query is being walked. An entity without a Visibility component counts as shown.
    std::vector<engine::Entity> shown;
    for (auto [e, tag, visibility] :
         world.query<engine::Entity, const scene_view::SceneModelTag, engine::Maybe<const engine::Visibility>>()) {
        (void)tag;
        if (!visibility || *visibility != engine::Visibility::Hidden) shown.push_back(e);
    }
    engine::Commands commands = world.commands();
    for (const engine::Entity e : shown) commands.insert(e, engine::Visibility::Hidden);
}

// The lost-life house and the death's: map 205 once the story has moved on
// (trigger 220 or 214, or pstat 1 at 50 or more), else 218.
std::uint8_t elder_house(const save::State& state) {
    // Worked out from the save on each call and not stored, so a trigger that changes during the
    // sequence changes the answer too.
    return scene_view::lost_life_map(vm::trigger(state, 220), vm::trigger(state, 214), state.pstats[1]);
}

// The unfaded map change under black, to `exit` of `map`.
void warp(Overworld& s, std::uint8_t map, std::uint8_t exit) {
    // This only files the request. run_story does nothing until map_change is back at kMapIdle, so
    // the sequence stands still during the change and resumes on the new map.
    s.target_map = map;
    s.target_exit = exit;
    s.map_change_frames = 0;
    s.keep_tamer_pose = 1;
    s.fade_in = 0;
    s.map_change = 1;
}

// The variant's index, or -1 without a phase. Reordering the variant's alternatives changes the
// numbers scene_system publishes in death_scene.
std::int32_t phase_index(const StoryState& st) { return st.phase ? static_cast<std::int32_t>(st.phase->index()) : -1; }

// Bone 0 is the root and carries the whole model's position and heading; the player must already
// have at least one pose.
yova::Placement placement_of(const anim::AnimPlayer& player) {
    const model::BonePose& root = player.poses[0];
    return {root.translation[0], root.translation[1], root.translation[2], root.rotation.y()};
}

// Both playing and finished are false when the player is in neither of those two states.
yova::Pose pose_of(const anim::AnimPlayer& player) {
    yova::Pose pose;
    pose.place = placement_of(player);
    pose.playing = player.state == anim::kStatePlaying;
    pose.animation = player.animation;
    pose.finished = player.state == anim::kStateEnded;
    return pose;
}

yova::CameraBlock camera_of(const MapScene& map) {
    yova::CameraBlock c;
    for (std::size_t i = 0; i < 3; ++i) {
        c.eye[i] = static_cast<std::int32_t>(map.camera.eye[i]);
        c.target[i] = map.camera.reference[i];
    }
    c.focal = static_cast<std::int32_t>(map.camera.focal);
    // The map camera's centre on the screen, past the scroll.
    if (map.camera.width != 0) c.screen_x = map.camera.width / 2 - static_cast<std::int32_t>(map.scroll[0]);
    // With a height of 240 and a scroll of 10 the centre is 120 - 10 = 110. A size of zero leaves
    // the block's default centre, for the width as well.
    if (map.camera.height != 0) c.screen_y = map.camera.height / 2 - static_cast<std::int32_t>(map.scroll[1]);
    return c;
}

// The partner's posed triangles as shard polygons: the wave byte is the
// layer-table entry of the triangle's object (a model's triangles carry no
// layer of their own).
std::vector<yova::Polygon> partner_polygons(const puppet::Puppet& partner) {
    std::vector<yova::Polygon> out;
    const auto mesh = zendrak::posed_mesh(partner.model);
    if (!mesh) {
        // A model that can't be posed yields an empty list, so the wave gets no triangles to break
        // and the sequence still goes on.
        print_error(fmt::format("kq-game: YOVA: the partner's model: {}\n", mesh.error().message));
        return out;
    }
    for (const model::MeshTriangle& t : mesh->triangles) {
        yova::Polygon p;
        p.vertices = {t.positions[0], t.positions[1], t.positions[2]};
        for (std::size_t v = 0; v < 3; ++v) {
            // The low byte is u and the next byte v: 0x4020 becomes {0x20, 0x40}.
            p.uv[v] = {static_cast<std::uint8_t>(t.uvs[v]), static_cast<std::uint8_t>(t.uvs[v] >> 8)};
        }
        // Corner colours are copied for gouraud triangles alone; the others keep the default ones
        // and carry their colour in kind_word.
        if (t.gouraud) {
            for (std::size_t v = 0; v < 3; ++v) {
                const std::uint32_t c = t.corner_colours[v];
                // The low byte comes first and the top byte is dropped: 0x00C08040 becomes {0x40,
                // 0x80, 0xC0}.
                p.colours[v] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                static_cast<std::uint8_t>(c >> 16)};
            }
        }
        p.kind_word = t.colour;
        p.kind = t.quad_half == 2 ? yova::kQuadHalf : std::uint8_t{0};
        p.tpage = t.texture_page;
        p.clut = t.clut;
        p.semi = t.semi_transparent;
        p.object = t.object;
        // The modulo keeps a high object number inside the table, and the mask keeps the low four
        // bits, so a level of -1 becomes wave 15.
        p.wave = static_cast<std::uint8_t>(partner.hide_levels[t.object % puppet::kHideLevels] & 15);
        p.hidden = puppet::triangle_hidden(partner, t);
        out.push_back(p);
    }
    return out;
}

// Unlike the wave byte in partner_polygons, the levels keep all eight bits here: -1 becomes 255.
std::vector<std::uint8_t> layer_table(const puppet::Puppet& partner) {
    std::vector<std::uint8_t> table;
    for (const std::int8_t level : partner.hide_levels) table.push_back(static_cast<std::uint8_t>(level));
    return table;
}

// Answers a pending routine request, then steps the lives box. It runs before run_story, so a
// phase set here can begin in the same tick.
void take_routine(engine::World& world, Overworld& s, MapScene& map, main::GameData& data) {
    StoryState& st = s.story;
    save::State& state = s.script_machine.state;
    if (map.routine_request != 0) {
        const scene_view::RoutineOutcome out = scene_view::take_routine(
            map.routine, st.phase.has_value(), state.game.partner.lives, st.chosen_egg, st.rng, elder_house(state));
        // A kept request stays set and is asked again next tick, with the script still waiting.
        // Otherwise it is cleared and the script is told that its routine is done.
        if (!out.kept) {
            map.routine_request = 0;
            s.script_machine.routine_done = true;
        }
        for (const std::string& line : out.lines) print_out(line + "\n");
        if (out.old_age) {
            // Start has no data of its own here; this flag is how run_story tells old age from the
            // last life.
            st.death_flag = true;
            st.phase = yova::Start{};
        }
        if (out.rebirth) st.phase = yova::rebirth_start(*out.rebirth);
        if (out.box) st.lives_box = *out.box;
    }
    // A running phase suspends the box, and a state of -1 means there is none. Returning here also
    // leaves the scene fade alone.
    if (st.phase || st.lives_box.state == -1) return;

    // Stays empty when there is no partner or its bones give no screen box, and the box step is
    // then called without a position.
    std::optional<std::array<std::int32_t, 2>> at;
    const scene_view::Actors actors = scene_view::find_actors(world);
    if (const puppet::Puppet* partner = actors.puppets[scene_view::kPartnerSlot]) {
        if (const auto box = world::bone_screen_box(map.camera, map.scroll, partner->model))
            at = std::array<std::int32_t, 2>{box->x + 5, box->y + 5};
    }
    const scene_view::LivesBoxFrame frame = scene_view::lives_box_frame(st.lives_box, at, {0, 0});
    if (frame.started) {
        map.lives_box_shown = 1;
        // Clearing comes first, so sounds already queued are dropped and the box's own sound 0
        // survives.
        data.sound_requests.clear();
        data.sound_requests.push_back({kSoundKind, 0});
    }
    if (frame.showing) hide_actors(world);
    scene_view::set_fade(world, frame.fade);
    for (const std::string& line : frame.lines) print_out(line + "\n");
    if (frame.warp) warp(s, (*frame.warp)[0], (*frame.warp)[1]);
    if (frame.last_life) {
        st.death_flag = false;
        st.phase = yova::Start{};
    }
    // The last life can end the box and start a phase in the same tick. The field is then neither
    // resumed nor unfaded, because the death takes over from there.
    if (frame.ended && !st.phase) {
        st.resume = 1;
        scene_view::set_fade(world, 0);
    }
}

// Applies one tick's cue. The order matters: a shard wave reads the partner before this cue's
// place, animation and scale are written, and queued sounds are cleared before the cue's own sound
// is added.
void apply_cue(engine::World& world, Overworld& s, main::GameData& data, puppet::Puppet& partner,
               const yova::YovaCue& cue, std::uint32_t frame) {
    StoryState& st = s.story;
    if ((cue.shard_command & 0xFF) == yova::kShardWave) {
        // The command sits in the low byte and the wave in bits 32 to 39, so wave 3 is 3 << 32
        // combined with kShardWave.
        const auto wave = static_cast<std::uint8_t>(cue.shard_command >> 32);
        const std::vector<yova::Polygon> polygons = partner_polygons(partner);
        const std::vector<std::uint8_t> table = layer_table(partner);
        yova::break_wave(st.shards, polygons, table, wave, st.rng);
        print_out(fmt::format("Death: shard wave {}, {} shards\n", wave, st.shards.groups.size()));
    } else if ((cue.shard_command & 0xFF) != yova::kShardNone) {
        st.shards.command(cue.shard_command);
    }
    // Sparks age and expire before the new one is added, so a new spark isn't aged on its first
    // tick and can take a slot freed just now. When the list is full the cue's spark is dropped.
    for (yova::Spark& spark : st.sparks) ++spark.age;
    std::erase_if(st.sparks, [](const yova::Spark& spark) { return spark.age >= spark.life; });
    if (cue.spark_on && st.sparks.size() < yova::kMaxSparks) st.sparks.push_back(cue.spark);
    // A cut of 16 means the model is whole, and the shards then get an empty layer table.
    const std::vector<std::uint8_t> layers = cue.layer_cut == 16 ? std::vector<std::uint8_t>{} : layer_table(partner);
    st.shards.step(partner.model.player.poses[0].translation[1], layers, st.rng);
    st.hold = cue.scene_hold;
    st.darkness = cue.darkness;
    st.fade_hold = cue.fade_on && cue.darkness != 0;
    st.iris_on = cue.iris_on;
    st.iris = cue.iris;
    if (cue.fade_on) {
        fade_partner(st, partner, cue.fade);
    } else {
        // Forgets the snapshot, so the next fade starts from the palettes then in VRAM.
        st.partner_palette.clear();
    }
    if (cue.clear_sounds) data.sound_requests.clear();
    if (cue.load_sounds) load_yova_sounds(data);
    if (cue.sound_on) {
        print_out(fmt::format("Death: frame {}, sound {}\n", frame, cue.sound));
        data.sound_requests.push_back({kSoundKind, cue.sound});
    }
    anim::AnimPlayer& player = partner.model.player;
    if (cue.place_on) {
        player.poses[0].translation = {cue.place.x, cue.place.y, cue.place.z};
        const gte::AngleTriple r = player.poses[0].rotation;
        // Replaces the heading alone; the root's other two angles are kept.
        player.poses[0].rotation = gte::AngleTriple::of(r.x(), cue.place.heading, r.z());
    }
    if (cue.animation_start) {
        if (const auto started = anim::start_animation(player, cue.animation); !started)
            print_error(
                fmt::format("kq-game: YOVA: partner animation {}: {}\n", cue.animation, started.error().message));
    }
    // Written on every cue, unlike the place and the animation, which have their own switches.
    player.poses[0].scale = {cue.scale[0], cue.scale[1], cue.scale[2]};
    // The layers at or above the cut are broken off: every object's hide
    // limit is the cut; 16 leaves the model whole.
    std::optional<std::vector<std::uint8_t>> limits;
    // A cut of 5 on a model of 20 objects gives 20 limits of 5. The clamp keeps the value within a
    // byte.
    if (cue.layer_cut != 16) {
        limits = std::vector<std::uint8_t>(partner.model.objects.objects.size(),
                                           static_cast<std::uint8_t>(std::clamp(cue.layer_cut, 0, 255)));
    }
    // A new pose is requested only when the limits differ, so a steady cut costs nothing from tick
    // to tick.
    if (limits != partner.hide_limits) {
        partner.hide_limits = std::move(limits);
        partner.pose_requested = true;
    }
    (void)world;
}

bool has_sequence_camera(engine::World& world) {
    for (auto [e] : world.query<engine::Entity, engine::With<YovaCamera>>()) {
        (void)e;
        return true;
    }
    return false;
}

// The sequence's camera while the death holds the view, its darkness
// fades, its shards are out or the rebirth runs: the death's camera path,
// else where it was (first: the map's camera). The partner is seen
// through it while the death's path frames it.
void hold_view(engine::World& world, const StoryState& st, const yova::YovaCue& cue, bool cue_camera,
               const MapScene& map) {
    const bool held = st.phase && (cue.scene_hold || st.fade_hold || st.shards.active ||
                                   std::holds_alternative<yova::HatchRun>(*st.phase));
    // Three cases follow: not held, the camera is given up; held with a death path, it follows the
    // cue; held without one, an existing camera is left untouched and a missing one starts from
    // the map's.
    show_partner_in_sequence(world, held && cue_camera);
    if (!held) {
        place_sequence_camera(world, std::nullopt);
    } else if (cue_camera || !has_sequence_camera(world)) {
        place_sequence_camera(world, cue_camera ? cue.camera : camera_of(map));
    }
}

// Steps the current phase by one tick. It needs an idle map and both the partner and the tamer;
// without them the phase waits unchanged.
void run_story(engine::World& world, Overworld& s, MapScene& map, main::GameData& data) {
    StoryState& st = s.story;
    if (!st.phase || s.map_change != scene_view::kMapIdle) return;
    const scene_view::Actors actors = scene_view::find_actors(world);
    puppet::Puppet* partner = actors.puppets[scene_view::kPartnerSlot];
    const puppet::Puppet* tamer = actors.puppets[scene_view::kTamerSlot];
    if (!partner || !tamer) return;
    const save::State& state = s.script_machine.state;
    const std::uint8_t house = elder_house(state);
    const yova::Pose pose = pose_of(partner->model.player);

    // Start lasts one tick: it records where everything stands and becomes a DeathRun, whose first
    // step comes on the next tick.
    if (std::holds_alternative<yova::Start>(*st.phase)) {
        print_out(fmt::format("Death: YOVA's scene ({}; Tobrel's house is map {})\n",
                              st.death_flag ? "old age, the iris" : "the last life", house));
        data.sound_requests.clear();
        yova::DeathRun run;
        run.old_age = st.death_flag;
        run.house_b = house == 205;
        // Old age counts from frame 0, while the last life begins at frame 35.
        run.frame = run.old_age ? 0 : 35;
        // The kind's height: its second size in the creature kind table.
        if (data.partner_type < data.creature_types.size())
            run.height = static_cast<std::int16_t>(data.creature_types[data.partner_type].second_size);
        run.place = run.start_place = pose.place;
        // All three cameras begin as the map's current view, so the path sets out from what the
        // player already sees.
        run.start_camera = run.camera = run.camera_path = camera_of(map);
        st.phase = std::move(run);
        return;
    }
    yova::YovaCue cue;
    std::uint32_t frame = 0;
    bool cue_camera = false;
    if (auto* run = std::get_if<yova::DeathRun>(&*st.phase)) {
        // Runs once per death, on the first step inside the house after phase 0; the filled
        // saved_camera stops a repeat. For a partner at (100, 0, 500) in house 205 the eye is
        // (100, -188, 380), looking at the partner; in the other house its y is -160.
        if (map.map_id == house && run->phase != 0 && !run->saved_camera) {
            yova::CameraBlock saved = camera_of(map);
            saved.eye = {pose.place.x, pose.place.y - (house == 205 ? 188 : 160), pose.place.z - 120};
            saved.target = {pose.place.x, pose.place.y, pose.place.z};
            run->saved_camera = saved;
            load_yova_sounds(data);
        }
        const anim::AnimPlayer& tamer_player = tamer->model.player;
        const auto& t = tamer_player.poses[0].translation;
        cue = yova::death_step(*run, pose, {t[0], t[1], t[2]}, st.rng, data.sine_table);
        // Copied out now because the phase may be replaced below, which destroys the object run
        // points to.
        frame = run->frame;
        // The death's path drives the camera except in phase 0 and on the closing tick.
        cue_camera = run->phase != 0 && !cue.over;
        if (cue.warp) {
            print_out(fmt::format("Death: to map {} exit 1 under black (frame {})\n", house, frame));
            warp(s, house, 1);
        }
        if (cue.over) {
            print_out(fmt::format("Death: the dissolve is over (frame {})\n", frame));
            s.refresh_partner = 1;
            // run dangles from here on and must not be used again.
            st.phase = yova::UnderBlack{};
        }
    } else if (std::holds_alternative<yova::UnderBlack>(*st.phase)) {
        // Keeps the screen black until a rebirth request replaces this phase in take_routine.
        cue.darkness = 255;
    } else if (auto* hatch = std::get_if<yova::HatchRun>(&*st.phase)) {
        cue = yova::hatch_step(*hatch, pose, st.rng, st.pair_rng, nullptr);
        frame = hatch->frame;
        // Must come before the reset below, since the egg is read from the running phase.
        if (cue.rebirth) {
            if (const Status reborn = world::rebirth_partner(s, map, data, hatch->egg); !reborn)
                print_error(fmt::format("kq-game: rebirth: {}\n", reborn.error().message));
        }
        if (cue.over) {
            print_out(fmt::format("Rebirth: over (frame {})\n", frame));
            s.refresh_partner = 1;
            st.phase.reset();
        }
    }
    apply_cue(world, s, data, *partner, cue, frame);
    hold_view(world, st, cue, cue_camera, map);
}

}  // namespace

void scene_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto map = world.resource_mut<MapScene>();
    auto data = world.resource_mut<main::GameData>();
    if (!scene || !map || !data || scene->frozen) return;
    take_routine(world, *scene, *map, *data);
    run_story(world, *scene, *map, *data);
    // run_story returns before hold_view when there is no phase, so a sequence camera still
    // standing is taken down here.
    if (!scene->story.phase && has_sequence_camera(world)) {
        place_sequence_camera(world, std::nullopt);
        show_partner_in_sequence(world, false);
    }
    scene->death_scene = phase_index(scene->story);
}

// Opens the egg box on request, feeds it the pad while its state is 1, and on a choice stores the
// egg, which take_routine later passes on.
void egg_box_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto map = world.resource_mut<MapScene>();
    auto data = world.resource_mut<main::GameData>();
    if (!scene || !map || !data || scene->frozen) return;
    StoryState& st = scene->story;
    if (map->egg_box_request != 0) {
        map->egg_box_request = 0;
        print_out("Egg box: open\n");
        st.egg_box = EggBox::open();
        data->sound_requests.clear();
        data->sound_requests.push_back({kSoundKind, 4});
    }
    if (!st.egg_box || st.egg_box->state != 1) return;
    // Low bits are flags and the second byte is a sound number: with kEggSound set, a second byte
    // of 5 queues sound 5.
    const std::uint32_t result = st.egg_box->step_pad(scene->pad_held);
    st.egg_box_changed = true;
    if (result & kEggSound) data->sound_requests.push_back({kSoundKind, static_cast<std::uint8_t>(result >> 8)});
    if (!(result & kEggDone)) return;
    print_out(fmt::format("Egg box: egg {}\n", st.egg_box->cursor));
    st.chosen_egg = st.egg_box->cursor;
    // State 2 stops the pad input and makes picture_system remove the box.
    st.egg_box->state = 2;
    vm::ScriptMachine& thread = scene->script_machine;
    // Wakes the script only if it waits on this very routine; a wait for anything else must not be
    // cut short.
    if (thread.wait == vm::WaitState::HostRoutine && thread.wait_arg == scene_view::kEggBoxRoutine)
        thread.wait = vm::WaitState::Running;
}

namespace {

// Empty tags, one per picture, so that each layer can be found, replaced or removed without
// touching the others.
struct EggBoxLayer {};
struct LivesBoxLayer {};
struct IrisLayer {};

// What the pictures showed last, so that each is drawn again only when it changes.
struct PictureKeys {
    std::int64_t lives = -1;
    std::int32_t iris = -1;
};

constexpr float kIrisDepth = 0.79f;
constexpr float kLivesDepth = 0.8f;
constexpr float kEggDepth = 0.81f;

std::int64_t lives_key(const scene_view::LivesBox& box) {
    if (box.state == -1) return -1;
    std::int64_t key = box.visible;
    for (const std::int32_t c : box.current) key = key * 1031 + c;
    // Idle is capped at 40 so that the key settles once the box has rested that long. With a key
    // of 2, step 3, idle 50 and state 1 this gives ((2 * 131 + 3) * 131 + 40) * 7 + 1 = 243286,
    // and idle 51 gives the same.
    return ((key * 131 + box.step) * 131 + std::min(box.idle, 40)) * 7 + box.state;
}

// Whether a sprite of `Marker` is on the overlay: a map change despawns the
// scene's entities, and a picture shown before it is drawn again.
template <typename Marker>
bool shown(engine::World& world) {
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) {
        (void)e;
        return true;
    }
    return false;
}

}  // namespace

Status picture_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !map || !data) return {};
    // Created on the first run, before the reference below is taken.
    if (!world.resource<PictureKeys>()) world.insert_resource(PictureKeys{});
    PictureKeys& keys = *world.resource_mut<PictureKeys>();
    const StoryState& st = scene->story;

    // st.darkness keeps the last cue's value, so without a phase zero is passed instead; otherwise
    // the screen could stay dark after the sequence.
    KQ_CHECK(show_darkness(world, st.phase ? st.darkness : 0));

    const std::int32_t iris = st.iris_on ? st.iris : -1;
    if (iris != keys.iris || (iris >= 0 && !shown<IrisLayer>(world))) {
        keys.iris = iris;
        if (iris < 0) {
            scene_view::remove_layers<IrisLayer>(world);
        } else {
            const efe_engine::FadeParams p = efe_engine::fade_params(iris, 35, 100, 256, 1000);
            // Used when the partner or its screen box can't be found. The centre is worked out
            // only on a redraw, so an unchanged iris stays where it was drawn.
            std::array<std::int32_t, 2> centre{160, 120};
            const scene_view::Actors actors = scene_view::find_actors(world);
            if (const puppet::Puppet* partner = actors.puppets[scene_view::kPartnerSlot]) {
                if (const auto box = world::bone_screen_box(map->camera, map->scroll, partner->model))
                    centre = {box->x + 5, box->y + 5};
            }
            KQ_TRY(std::vector<std::uint8_t> mask,
                   murd_view::iris_mask(map->vram, centre[0], centre[1], p.width, p.height, p.brightness));
            KQ_CHECK(scene_view::show_layer(world, std::move(mask), kIrisDepth, IrisLayer{}));
        }
    }

    const std::int64_t lives = lives_key(st.lives_box);
    if (lives != keys.lives || (lives >= 0 && !shown<LivesBoxLayer>(world))) {
        keys.lives = lives;
        const murd_view::LivesPicture picture = murd_view::lives_picture(st.lives_box);
        const murd_view::LifeSource source{data->life_image.width, data->life_image.height, data->life_image.rgba};
        // A hidden box is removed unless its outline alone is still to be drawn.
        if (lives < 0 || (picture.hidden && !picture.outline_only)) {
            scene_view::remove_layers<LivesBoxLayer>(world);
        } else if (const auto canvas = murd_view::lives_box_canvas(picture, source)) {
            KQ_CHECK(scene_view::show_layer(world, dialogue::canvas_to_rgba8(*canvas), kLivesDepth, LivesBoxLayer{}));
        }
    }

    if (st.egg_box && st.egg_box->state == 1) {
        if (st.egg_box_changed || !shown<EggBoxLayer>(world)) {
            KQ_TRY(std::vector<std::uint8_t> box, st.egg_box->render(map->vram, std::nullopt));
            KQ_CHECK(scene_view::show_layer(world, std::move(box), kEggDepth, EggBoxLayer{}));
        }
    } else {
        scene_view::remove_layers<EggBoxLayer>(world);
    }
    return {};
}

// The story steps in FixedUpdate, so its frame counts don't depend on the drawing rate; the
// pictures, debris and egg are handled in Update.
void YovaViewPlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, scene_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, egg_box_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::Update, picture_system);
    app.add_system(engine::Update, debris_system);
    app.add_system(engine::Update, egg_system);
}

}  // namespace kq::yova_view
