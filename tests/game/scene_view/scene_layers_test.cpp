// The scene's layer and world-entity systems on hand-made records: the two
// veils, the scripts' white fade, the field HUD's record and layer, the
// status screens' layer, the render-layer switch, the tamer's and the
// partner's visibility and the routing of the characters' sound cues.
#include "game/scene_view/scene_layers.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/transform.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_models.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/test_disc_data.hpp"
#include "support/bench_creature.hpp"
#include "support/test_disc_field_hud.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// Builds small worlds by hand, runs one system on them and reads back the components and resources
// it changed. The records a system reads, such as Overworld and MapScene, are inserted first;
// changing them through resource_mut and calling the system again stands for a later frame.
// Layers, veils and models are found by their marker components, which lets the tests count them
// as well as look at them. The rules behind some systems are plain functions, and those are
// checked with tables of cases and no world.
engine::Sprite sprite_of(float alpha) {
    return engine::Sprite{engine::Handle<engine::Image>{}, engine::Color::linear(0.5f, 0.5f, 0.5f, alpha),
                          std::nullopt};
}

float alpha_of(const engine::World& world, Entity e) { return world.get<engine::Sprite>(e)->color.a; }

TEST(FadeVeils, EachVeilTakesItsLevelWhileItExistsExactlyOnce) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    world.insert_resource(Fade{});
    // The veils start at alpha 0.25, a value none of the cases below expects, so a veil the system
    // failed to write would be noticed.
    const Entity black = world.spawn(sprite_of(0.25f), Veil{});
    const Entity white = world.spawn(sprite_of(0.25f), WhiteVeil{});

    // Level 128 is a full veil: 64 / 128 gives 0.5, and 160 is held at 1.0 instead of going past
    // it.
    const std::vector<std::pair<std::uint8_t, float>> levels = {{0, 0.0f}, {64, 0.5f}, {128, 1.0f}, {160, 1.0f}};
    for (const auto& [level, alpha] : levels) {
        world.resource_mut<Fade>()->level = level;
        veil_system(world);
        EXPECT_FLOAT_EQ(alpha_of(world, black), alpha) << "level " << int(level);
    }

    struct WhiteCase {
        const char* name;
        std::uint8_t flag;
        std::uint8_t level;
        std::optional<WhiteFadeRun> run;
        float alpha;
    };
    // A run holds its length, the frames left and whether it is held. Its alpha is frames left
    // over length, so {10, 5} gives 0.5, while a held run is full even at {3, 1}. With the flag
    // set the flash gives level / 128. Where both apply the larger wins: 32 / 128 = 0.25 against 3
    // / 4 = 0.75.
    const std::vector<WhiteCase> cases = {
        {"both flags clear, whatever the level", 0, 200, std::nullopt, 0.0f},
        {"the evolution's flash at 64", 1, 64, std::nullopt, 0.5f},
        {"the evolution's flash past 128", 1, 200, std::nullopt, 1.0f},
        {"the scripts' fade half run out", 0, 200, WhiteFadeRun{10, 5, false}, 0.5f},
        {"the brighter of the two", 1, 32, WhiteFadeRun{4, 3, false}, 0.75f},
        {"a held fade", 0, 0, WhiteFadeRun{3, 1, true}, 1.0f},
    };
    for (const WhiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        world.resource_mut<Overworld>()->white_flash = c.flag;
        world.resource_mut<Overworld>()->white_flash_level = c.level;
        // Replaced for each case, also with an empty run, so that no fade is carried over from the
        // case before.
        world.insert_resource(ScriptWhiteFade{c.run});
        white_veil_system(world);
        EXPECT_FLOAT_EQ(alpha_of(world, white), c.alpha);
        // sprite_of starts with a grey of 0.5, so this shows that the system writes the colour and
        // not just the alpha.
        const engine::Color colour = world.get<engine::Sprite>(white)->color;
        EXPECT_EQ(glm::vec3(colour.r, colour.g, colour.b), glm::vec3(1.0f)) << "white";
    }

    // A second veil of either colour: both are left as they are.
    const Entity black2 = world.spawn(sprite_of(0.25f), Veil{});
    const Entity white2 = world.spawn(sprite_of(0.25f), WhiteVeil{});
    // These inputs would turn a single black veil to 0.5 and a single white one to 0. Both older
    // veils stand at 1.0 from the checks above, so that value staying proves nothing was written.
    world.resource_mut<Fade>()->level = 64;
    world.insert_resource(ScriptWhiteFade{});
    world.resource_mut<Overworld>()->white_flash = 0;
    veil_system(world);
    white_veil_system(world);
    EXPECT_FLOAT_EQ(alpha_of(world, black), 1.0f);
    EXPECT_FLOAT_EQ(alpha_of(world, black2), 0.25f);
    EXPECT_FLOAT_EQ(alpha_of(world, white), 1.0f);
    EXPECT_FLOAT_EQ(alpha_of(world, white2), 0.25f);
}

TEST(WhiteFade, ARunFadesOutOverItsFramesOrHoldsThemFull) {
    struct Case {
        WhiteFade asked;
        std::vector<std::uint8_t> levels;  // one a field frame from the one that takes the request
    };
    // The frame that takes the request already shows the full level, and the count goes down after
    // it: 4/4, 3/4, 2/4 and 1/4 of 128. There is no frame at level 0, because the run is removed
    // instead. A held run of 3 gives 128 three times and then ends.
    const std::vector<Case> cases = {
        {{4, false}, {128, 96, 64, 32}},
        {{1, false}, {128}},
        {{3, true}, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.frames << (c.asked.hold ? " held" : ""));
        engine::World world;
        world.insert_resource(Overworld::create({}, std::nullopt));
        // No ScriptWhiteFade is inserted here, though it is read after the first call: the system
        // has to put it into the world itself.
        world.insert_resource(MapScene{});
        world.resource_mut<MapScene>()->script_requests.white_fade = c.asked;
        std::vector<std::uint8_t> seen;
        // Eight frames are more than the longest run of four, so a run that did not end would add
        // levels to the list.
        for (int frame = 0; frame < 8; ++frame) {
            white_fade_system(world);
            const auto& run = world.resource<ScriptWhiteFade>()->run;
            if (run) seen.push_back(white_fade_level(*run));
        }
        EXPECT_EQ(seen, c.levels);
        EXPECT_FALSE(world.resource<MapScene>()->script_requests.white_fade) << "the request is taken";
    }
    // A new request replaces the run under way.
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    world.insert_resource(MapScene{});
    world.insert_resource(ScriptWhiteFade{WhiteFadeRun{10, 2, false}});
    world.resource_mut<MapScene>()->script_requests.white_fade = WhiteFade{6, true};
    white_fade_system(world);
    // Six of six frames are left: taking a request does not count a frame off, and nothing of the
    // old run with 2 of 10 left remains.
    EXPECT_EQ(world.resource<ScriptWhiteFade>()->run, (WhiteFadeRun{6, 6, true}));
    // Nothing moves while the pause holds the scene.
    world.resource_mut<Overworld>()->frozen = true;
    // Without the pause this call would leave 5 frames, so an unchanged record shows that the
    // countdown stood still.
    white_fade_system(world);
    EXPECT_EQ(world.resource<ScriptWhiteFade>()->run, (WhiteFadeRun{6, 6, true}));
}

TEST(FieldHud, TheClockRecordDrivesTheDialAndTheGauges) {
    Overworld scene = Overworld::create({}, std::nullopt);
    // A reference into the scene, so the later changes to `game` are seen by each new
    // field_hud_clock(scene).
    game_state::GameState& game = scene.script_machine.state.game;
    game.clock.hour = 13;
    game.clock.minute = 45;
    game.partner.happiness = -30;
    game.partner.tiredness = 60;
    game.partner.condition = 0x10c;  // bits 2-3 of its low byte: mode 3
    const HudClock clock = field_hud_clock(scene);
    EXPECT_EQ(clock.hour, 13);
    EXPECT_EQ(clock.minute, 45);
    EXPECT_EQ(clock.mode, 3);
    // The condition is kept whole beside the mode taken from it: 0x10c stays 0x10c, while bits 2
    // and 3 give 3.
    EXPECT_EQ(clock.partner_value, 0x10cu);
    const hud::HudState s = field_hud_state(clock, {-185, 125});
    // The slide is given as x, y, but the state's first two values are y and then x: {-185, 125}
    // becomes 125, -185.
    EXPECT_EQ(s, (hud::HudState{125, -185, 13, 45, -30, 60, 3}));

    // Gauge values past what the gauges hold are drawn at their ends.
    game.partner.happiness = 150;
    game.partner.tiredness = 120;
    // The gauges have different ranges. The first runs from -100 to 100, so 150 is drawn as 100;
    // the second runs from 0 to 99, so 120 is drawn as 99 and -5 as 0.
    EXPECT_EQ(field_hud_state(field_hud_clock(scene), kPanelHome).first_gauge, 100);
    EXPECT_EQ(field_hud_state(field_hud_clock(scene), kPanelHome).second_gauge, 99);
    game.partner.happiness = -150;
    game.partner.tiredness = -5;
    EXPECT_EQ(field_hud_state(field_hud_clock(scene), kPanelHome).first_gauge, -100);
    EXPECT_EQ(field_hud_state(field_hud_clock(scene), kPanelHome).second_gauge, 0);
}

TEST(FieldHud, ShowsOnTheFieldWhileThePanelIsNotAllTheWayIn) {
    struct Case {
        const char* name;
        // Each case changes one thing in a fresh scene, so a hidden HUD can be traced to that
        // single cause.
        void (*set)(Overworld&);
        bool shown;
    };
    // A panel partly slid out of its place still shows; only {-220, 240}, the end of the slide,
    // hides it. A battle, a training, the death sequence or another scene mode hides it too, even
    // with the panel at home.
    const std::vector<Case> cases = {
        {"at home", [](Overworld&) {}, true},
        {"sliding",
         [](Overworld& s) {
             s.hud_slide = {-185, 125};
         },
         true},
        {"all the way in",
         [](Overworld& s) {
             s.hud_slide = {-220, 240};
         },
         false},
        {"in a battle", [](Overworld& s) { s.battle = SceneBattle{}; }, false},
        {"in a training", [](Overworld& s) { s.training = SceneTraining{}; }, false},
        {"in the death sequence", [](Overworld& s) { s.story.phase = yova::Start{}; }, false},
        {"not the field", [](Overworld& s) { s.scene_mode = 1; }, false},
    };
    for (const Case& c : cases) {
        Overworld scene = Overworld::create({}, std::nullopt);
        c.set(scene);
        EXPECT_EQ(field_hud_shown(scene), c.shown) << c.name;
    }
}

std::array<std::uint8_t, 4> pixel(const engine::Image& image, std::uint32_t x, std::uint32_t y) {
    // Pixels are four bytes each, row after row. In an image 320 wide, (25, 217) starts at (217 *
    // 320 + 25) * 4 = 277860. x and y must lie inside the image, as nothing checks them here.
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return {image.data[i], image.data[i + 1], image.data[i + 2], image.data[i + 3]};
}

TEST(FieldHudLayer, DrawnWhenItsStateChangesAndGoneOffTheField) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    MapScene map;
    map.vram = vram::new_vram();
    // The sprites must be in video memory before the map is moved into the world, since the layer
    // is drawn from that memory.
    test::put_test_disc_field_hud_sprites(map.vram);
    world.insert_resource(std::move(map));
    // Gives the layer's entity together with its image handle, so one comparison can tell a
    // redrawn picture from a replaced entity. It also fails the test if a second layer exists.
    const auto layer = [&]() -> std::optional<std::pair<Entity, engine::Handle<engine::Image>>> {
        std::optional<std::pair<Entity, engine::Handle<engine::Image>>> out;
        for (auto [e, sprite] : world.query<Entity, const engine::Sprite, engine::With<FieldHudLayer>>()) {
            EXPECT_FALSE(out) << "one layer";
            out = std::pair{e, sprite.image};
        }
        return out;
    };

    ASSERT_TRUE(field_hud_layer_system(world));
    const auto first = layer();
    ASSERT_TRUE(first);
    const engine::Image* image = engine::assets<engine::Image>(world).get(first->second);
    ASSERT_NE(image, nullptr);
    // The panel frame at (-135 + 160, 97 + 120) and (.., 85 + 120), the dial
    // at (75 + 160, -88 + 120).
    const std::array<std::uint8_t, 4> cyan{0, 255, 255, 255};
    EXPECT_EQ(pixel(*image, 25, 217), cyan);
    EXPECT_EQ(pixel(*image, 99, 205), cyan);
    // Nothing is drawn at this spot of the row, so the layer must stay transparent there and let
    // the field show through.
    EXPECT_EQ(pixel(*image, 100, 217), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // One pixel in from the dial's corner at (235, 32).
    EXPECT_EQ(pixel(*image, 236, 33), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

    ASSERT_TRUE(field_hud_layer_system(world));
    EXPECT_EQ(layer(), first) << "the same state is not drawn again";
    // The minute is part of the HUD's state, so this change alone must cause a new drawing.
    world.resource_mut<Overworld>()->script_machine.state.game.clock.minute = 30;
    ASSERT_TRUE(field_hud_layer_system(world));
    const auto second = layer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, first->first) << "the same entity";
    EXPECT_NE(second->second, first->second) << "a new picture";
    // A redraw stores a new image each time the state changes. Without releasing the old one, the
    // asset store would grow with every minute of the clock.
    EXPECT_EQ(engine::assets<engine::Image>(world).get(first->second), nullptr) << "the old one released";

    // A battle hides the HUD. Both the entity and its last image must then go, not just become
    // invisible.
    world.resource_mut<Overworld>()->battle = SceneBattle{};
    ASSERT_TRUE(field_hud_layer_system(world));
    EXPECT_FALSE(layer());
    EXPECT_EQ(engine::assets<engine::Image>(world).get(second->second), nullptr);
}

TEST(StatusViewLayer, ShowsTheOpenViewsFrameAndGoesWithIt) {
    engine::World world;
    main::GameData data = test::load_test_disc_data().value();
    Overworld scene = Overworld::create({}, std::nullopt);
    // The view and the copy of video memory are taken from `data` before it is moved into the
    // world; after the move `data` could no longer be relied on.
    scene.zendrak_view =
        zendrak_view::ZendrakView::create(data.creature_view_tables, data.font, {100, 100, 16, 16}, {0, 0, 320, 240});
    MapScene map;
    map.vram = data.vram;
    world.insert_resource(std::move(data));
    world.insert_resource(std::move(scene));
    world.insert_resource(std::move(map));
    // The marker is passed as a value only so that its type can be deduced; the lambda counts the
    // entities that carry it.
    const auto count = [&]<typename Marker>(Marker) {
        std::size_t n = 0;
        for (auto [e] : world.query<Entity, engine::With<Marker>>()) {
            (void)e;
            ++n;
        }
        return n;
    };
    ASSERT_TRUE(status_view_layer_system(world));
    EXPECT_EQ(count(StatusViewBack{}), 1u);
    ASSERT_TRUE(status_view_layer_system(world));
    EXPECT_EQ(count(StatusViewBack{}), 1u) << "one layer, its picture replaced";
    EXPECT_EQ(count(StatusViewFront{}), 0u) << "a page without a front picture";

    // The built status page: the front picture on its own layer, drawn by
    // its own camera after the window model's.
    world.resource_mut<Overworld>()->zendrak_view->page = zendrak_view::kPageStatus;
    // The idle stage stands for a page that is already built, which spares the test from stepping
    // the view through its opening.
    world.resource_mut<Overworld>()->zendrak_view->stage = zendrak_view::kStageIdle;
    // The second round repeats the call with nothing changed, so a front layer or camera spawned
    // anew each frame would be counted twice.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(status_view_layer_system(world));
        EXPECT_EQ(count(StatusViewBack{}), 1u);
        EXPECT_EQ(count(StatusViewFront{}), 1u);
        std::size_t cameras = 0;
        for (auto [camera, layers] :
             world.query<const engine::Camera, const engine::RenderLayers, engine::With<StatusFrontCamera>>()) {
            ++cameras;
            EXPECT_EQ(camera.order, kStatusFrontOrder);
            // A camera of higher order draws later, so the front picture covers the window's model
            // instead of being hidden by it.
            EXPECT_GT(camera.order, kWindowModelOrder);
            EXPECT_EQ(layers, engine::RenderLayers::layer(kStatusFrontLayer));
        }
        EXPECT_EQ(cameras, 1u) << "one camera";
        for (auto [layers] : world.query<const engine::RenderLayers, engine::With<StatusViewFront>>())
            EXPECT_EQ(layers, engine::RenderLayers::layer(kStatusFrontLayer));
        // The back picture stays on the overlay layer while the front one has its own; on a shared
        // layer one camera would draw both.
        for (auto [layers] : world.query<const engine::RenderLayers, engine::With<StatusViewBack>>())
            EXPECT_EQ(layers, engine::RenderLayers::layer(kOverlayLayer));
    }
    // A page without a front picture must remove the layer and its camera in the same call, or the
    // last front picture would stay over the new page.
    world.resource_mut<Overworld>()->zendrak_view->page = zendrak_view::kPageMoves;
    ASSERT_TRUE(status_view_layer_system(world));
    EXPECT_EQ(count(StatusViewFront{}), 0u);
    EXPECT_EQ(count(StatusFrontCamera{}), 0u) << "no camera without a front picture";

    world.resource_mut<Overworld>()->zendrak_view.reset();
    ASSERT_TRUE(status_view_layer_system(world));
    EXPECT_EQ(count(StatusViewBack{}), 0u);
    EXPECT_EQ(count(StatusViewFront{}), 0u);
}

TEST(RenderLayerSwitch, GroupsSendTheirChildrenOutOfTheViewOrIntoIt) {
    struct Case {
        std::uint8_t kind;
        bool flag;
        bool model_window;
        std::optional<unsigned> layer;
    };
    // Kind 2 follows its flag alone: set gives layer 6, clear gives 0 even with the model window
    // open. Kind 1 goes to 6 if either the flag or the window is set, and to 0 only when both are
    // clear. Kind 3 gives no layer, so its children would be left as they are.
    const std::vector<Case> cases = {
        {2, true, false, 6}, {2, false, true, 0},  {1, true, false, 6},
        {1, false, true, 6}, {1, false, false, 0}, {3, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = group_layers(LayerGroup{c.kind, c.flag, {}}, c.model_window);
        const std::optional<engine::RenderLayers> wanted =
            c.layer ? std::optional(engine::RenderLayers::layer(*c.layer)) : std::nullopt;
        EXPECT_EQ(got, wanted) << "kind " << int(c.kind) << " flag " << c.flag << " window " << c.model_window;
    }

    // The system runs through an App here, so that the change tick of a component can be compared
    // between two updates.
    engine::App app;
    app.insert_resource(Overworld::create({}, std::nullopt));
    app.add_system(engine::Update, render_layer_switch_system);
    engine::World& world = app.world();
    const Entity right = world.spawn(engine::RenderLayers::layer(kOutOfViewLayer));
    const Entity wrong = world.spawn(engine::RenderLayers::layer(0));
    const Entity bare = world.spawn(engine::Transform{});
    const Entity gone = world.spawn(engine::RenderLayers::layer(0));
    world.despawn(gone);
    // The four children cover a right layer, a wrong one, none at all and a despawned entity. The
    // group may still list an entity that no longer exists, and the system must pass over it.
    world.spawn(LayerGroup{2, true, {right, wrong, bare, gone}});
    app.update();
    const engine::Tick right_tick = world.get_ref<engine::RenderLayers>(right).last_changed();
    app.update();
    EXPECT_EQ(*world.get<engine::RenderLayers>(wrong), engine::RenderLayers::layer(kOutOfViewLayer));
    // A child without render layers is given them; otherwise it would stay in view while its group
    // is switched out.
    EXPECT_EQ(*world.get<engine::RenderLayers>(bare), engine::RenderLayers::layer(kOutOfViewLayer));
    EXPECT_EQ(world.get_ref<engine::RenderLayers>(right).last_changed(), right_tick) << "already right: untouched";
    EXPECT_FALSE(world.alive(gone));
}

TEST(ActorVisibility, TheTamerAndThePartnerTakeTheWantedValueOncePerChange) {
    engine::World world;
    const auto spawn = [&](std::uint64_t slot) {
        // The models differ only in the slot of their tag, which is what the system tells them
        // apart by.
        return world.spawn(SceneModelTag{slot, 0, 0}, engine::Visibility::Inherited);
    };
    const Entity tamer = spawn(kTamerSlot);
    const Entity partner = spawn(kPartnerSlot);
    const Entity npc = spawn(kFirstNpcSlot);
    actor_visibility_system(world);
    EXPECT_EQ(*world.get<engine::Visibility>(tamer), engine::Visibility::Inherited) << "nothing without the wish";

    // Nothing has been applied yet, so the first wish counts as a change. Value 1 hides the two, 2
    // shows them, and another value such as 7 puts them back to Inherited.
    world.insert_resource(ActorVisibility{1, std::nullopt});
    actor_visibility_system(world);
    EXPECT_EQ(*world.get<engine::Visibility>(tamer), engine::Visibility::Hidden);
    EXPECT_EQ(*world.get<engine::Visibility>(partner), engine::Visibility::Hidden);
    EXPECT_EQ(*world.get<engine::Visibility>(npc), engine::Visibility::Inherited);
    // The value is remembered once applied. While it equals the wanted one the system writes
    // nothing, which is why the change made by hand below survives the next call.
    EXPECT_EQ(world.resource<ActorVisibility>()->applied, 1);

    // Unchanged: another system's choice stays until the value changes.
    *world.get_mut<engine::Visibility>(tamer) = engine::Visibility::Visible;
    actor_visibility_system(world);
    EXPECT_EQ(*world.get<engine::Visibility>(tamer), engine::Visibility::Visible);
    world.resource_mut<ActorVisibility>()->wanted = 2;
    actor_visibility_system(world);
    EXPECT_EQ(*world.get<engine::Visibility>(partner), engine::Visibility::Visible);
    world.resource_mut<ActorVisibility>()->wanted = 7;
    actor_visibility_system(world);
    EXPECT_EQ(*world.get<engine::Visibility>(tamer), engine::Visibility::Inherited);
    EXPECT_EQ(*world.get<engine::Visibility>(partner), engine::Visibility::Inherited);
}

TEST(SoundCues, TheVoiceGoesToItsCreaturesChannelAndOtherKindsAsTheyAre) {
    // A type's place in this list decides an NPC's channel, 5 plus the place: type 4 at place 1
    // gives 6, and type 12 at place 2 gives 7.
    const std::vector<std::uint8_t> loaded = {9, 4, 12};
    struct Case {
        const char* name;
        // The high byte is the kind and the low byte the code, so 0x0407 is kind 4, code 7. Kind 4
        // is a voice and gets its channel from the character.
        std::uint16_t pair;
        std::uint64_t slot;
        std::uint8_t type;
        std::optional<SoundRequest> out;
    };
    // The partner's slot settles its channel as 4, though its type also stands in the list at
    // place 1. An unlisted type loses only its voice: type 5 gets nothing for 0x0409, yet 0x0203
    // passes unchanged as {2, 3}.
    const std::vector<Case> cases = {
        {"the partner's voice", 0x0407, kPartnerSlot, 4, SoundRequest{4, 7}},
        {"an NPC's voice at place 1", 0x0408, 3, 4, SoundRequest{6, 8}},
        {"an NPC's voice at place 2", 0x0409, 5, 12, SoundRequest{7, 9}},
        {"an unlisted creature's voice", 0x0409, 4, 5, std::nullopt},
        {"the tamer's voice: not a listed creature", 0x0401, kTamerSlot, 0, std::nullopt},
        {"another kind keeps its kind", 0x0203, 3, 5, SoundRequest{2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(route_cue(c.pair, c.slot, c.type, loaded), c.out) << c.name;
}

TEST(SoundCues, OffScreenCharactersAreSilentAndInBattleNoCreatureIsListed) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    MapScene map;
    // The camera stands at z -1500 and looks towards z 500. The partner and the first NPC are near
    // the point it looks at; a model at z -3000 is behind it.
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
    map.camera.width = 320;
    map.camera.height = 240;
    map.npc_model_types = {6};
    // The slot's type must match the list of loaded types for the NPC's voice to be routed: type 6
    // at place 0 gives channel 5 + 0 = 5.
    map.npc_slots[0].type = 6;
    world.insert_resource(std::move(map));
    const auto spawn = [&](std::uint64_t slot, gte::Vec3 at, std::vector<std::uint16_t> pairs) {
        zendrak::CreatureModel model = test::bench_creature();
        model.player.poses[0].translation = at;
        puppet::Puppet p(std::move(model));
        // The cues are put in by hand, as if the animation had just raised them, so no animation
        // has to be played.
        p.sound_events = std::move(pairs);
        return world.spawn(std::move(p), SceneModelTag{slot, 0, 0});
    };
    const Entity partner = spawn(kPartnerSlot, {300, 0, 500}, {0x0401, 0x0102});
    const Entity npc = spawn(kFirstNpcSlot, {350, 0, 500}, {0x0403});
    const Entity away = spawn(kFirstNpcSlot + 1, {300 + 100000, 0, 500}, {0x0404, 0x0105});
    const Entity behind = spawn(kFirstNpcSlot + 2, {300, -1000, -3000}, {0x0106});
    sound_cue_system(world);
    std::vector<SoundRequest> queue = world.resource<Overworld>()->sound_queue;
    // The order in which the entities are visited is not part of the rule, so the queue is sorted
    // before it is compared.
    std::sort(queue.begin(), queue.end(),
              [](auto a, auto b) { return std::pair(a.slot, a.code) < std::pair(b.slot, b.code); });
    // The partner's 0x0401 and 0x0102 become {4, 1} and {1, 2}, and the NPC's 0x0403 becomes {5,
    // 3}. The other two models add nothing, not even for kind 1, which needs no channel.
    EXPECT_EQ(queue, (std::vector<SoundRequest>{{1, 2}, {4, 1}, {5, 3}}));
    // The silent models' lists are emptied as well; cues left in them would sound later, when the
    // character comes into view.
    for (const Entity e : {partner, npc, away, behind})
        EXPECT_TRUE(world.get<puppet::Puppet>(e)->sound_events.empty()) << "every list is taken";

    // The first run's requests are removed, so the next comparison holds only what the battle lets
    // through.
    world.resource_mut<Overworld>()->sound_queue.clear();
    world.resource_mut<Overworld>()->battle = SceneBattle{};
    world.get_mut<puppet::Puppet>(partner)->sound_events = {0x0401};
    world.get_mut<puppet::Puppet>(npc)->sound_events = {0x0403, 0x0107};
    sound_cue_system(world);
    queue = world.resource<Overworld>()->sound_queue;
    std::sort(queue.begin(), queue.end(),
              [](auto a, auto b) { return std::pair(a.slot, a.code) < std::pair(b.slot, b.code); });
    // The partner's voice needs no list and still goes to channel 4. The NPC loses 0x0403 but
    // keeps 0x0107, whose kind is not a voice.
    EXPECT_EQ(queue, (std::vector<SoundRequest>{{1, 7}, {4, 1}})) << "in battle the NPC's voice is dropped";
}

}  // namespace
}  // namespace kq::scene_view
