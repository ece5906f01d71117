// The evolution cut-scene on an engine world with the test disc's data: it
// waits for a single partner and for the end of the pause, whitens the
// partner's palette from the run's start, swaps the model once with its
// trace line and ends with "Evolution: done".
#include "game/scene_view/evolution_scene.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/creatures.hpp"
#include "game/scene_view/evolution.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "game/world/map_entry.hpp"

namespace kq::scene_view {
namespace {

// The test disc's partner kind and a field creature of another kind.
constexpr std::uint8_t kOldKind = test::kTestDiscCreatureType;
constexpr std::uint8_t kNewKind = test::kTestDiscFirstNpcType;

// A world with just the resources the evolution reads and one partner model or more. The tests
// call `evolution_system` directly, so no schedule runs and `run` applies the queued commands
// itself.
struct Scene {
    engine::App app;

    explicit Scene(int partners = 1) {
        auto data = test::load_test_disc_data();
        EXPECT_TRUE(data) << data.error().message;
        Overworld scene = Overworld::create(MapField{}, std::nullopt);
        // The partner's kind is kept twice, here and in `GameData::partner_type`. Both start as
        // the old kind, and the swap has to change both.
        scene.script_machine.state.game.partner.kind = kOldKind;
        app.insert_resource(std::move(scene));
        MapScene map;
        map.camera.eye = {0, -1000, -2000};
        map.camera.reference = {0, 0, 0};
        map.camera.focal = 300;
        app.insert_resource(std::move(map));
        data->partner_type = kOldKind;
        // The test disc's kind table names no kind a kind becomes: the new
        // kind becomes itself.
        auto& stats = data->needs_tables.evolution.kind_stats;
        // The kind is used as an index, so the table needs at least kind + 1 rows: for kind 2, a
        // table of two rows grows to three.
        if (stats.size() <= kNewKind) stats.resize(kNewKind + 1);
        stats[kNewKind].effective_kind = kNewKind;
        // With `partners` = 2 two models share the partner's slot, the state in which the sequence
        // has to wait.
        for (int i = 0; i < partners; ++i) {
            auto model = load_creature_model(*data, kOldKind, world::kPartnerPlacement);
            EXPECT_TRUE(model) << model.error().message;
            EXPECT_TRUE(zendrak::place_and_idle(*model, {100, 0, 200}, 0));
            EXPECT_TRUE(spawn_scene_model(app.world(), kPartnerSlot, std::move(*model), 0, kOldKind));
        }
        // The move comes after the loop because `load_creature_model` still reads the data there.
        app.insert_resource(std::move(*data));
        // Carries out what spawning queued, so that `partners()` and the first frame find the
        // models.
        app.world().apply_commands();
    }

    engine::World& world() { return app.world(); }
    Overworld& scene() { return *world().resource_mut<Overworld>(); }

    // Searched again on each call, because the swap puts a new model in place of the old one. An
    // entity or a puppet reference taken before the swap should not be used after it.
    std::vector<engine::Entity> partners() {
        std::vector<engine::Entity> out;
        for (auto [e, tag] : world().query<engine::Entity, const SceneModelTag>())
            if (tag.slot == kPartnerSlot) out.push_back(e);
        return out;
    }
    // `at(0)` throws when there is no partner, so a missing model does not become a bad reference.
    puppet::Puppet& partner() { return *world().get_mut<puppet::Puppet>(partners().at(0)); }

    // Only sets the sequence up; no frame of it has run when this returns.
    Status start() {
        return start_evolution(scene(), *world().resource<MapScene>(), *world().resource<main::GameData>(), partner(),
                               kNewKind);
    }

    // Runs `frames` frames; the output, or the first error's message.
    std::string run(int frames) {
        testing::internal::CaptureStdout();
        std::string error;
        for (int i = 0; i < frames; ++i) {
            // An error leaves the loop instead of the function, since the capture must be ended
            // before the next one can begin. Its text is added to the output, so a comparison with
            // "" also proves that no frame failed.
            const Status s = evolution_system(world());
            world().apply_commands();
            if (!s) {
                error = s.error().message;
                break;
            }
        }
        const std::string out = testing::internal::GetCapturedStdout();
        return error.empty() ? out : out + "error: " + error;
    }

    std::size_t cameras() {
        std::size_t n = 0;
        for (auto [e] : world().query<engine::Entity, engine::With<EvoCamera>>()) {
            (void)e;
            ++n;
        }
        return n;
    }
};

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(EvolutionSystem, StartsFromThePartnersModel) {
    Scene s;
    ASSERT_TRUE(s.start());
    EXPECT_EQ(s.scene().evolution_step, kEvolutionRunning);
    EXPECT_EQ(s.scene().evolution_kind, kNewKind);
    ASSERT_TRUE(s.scene().evolution);
    const auto& seq = *s.scene().evolution;
    EXPECT_FALSE(seq.pieces.empty());
    // The sequence begins from the map camera that the constructor set, so the first view matches
    // the field's.
    EXPECT_EQ(seq.view.eye, (evo_sequence::Point{0, -1000, -2000}));
    EXPECT_EQ(seq.view.focal, 300);
    EXPECT_EQ(seq.sizes.old_radius, s.world().resource<main::GameData>()->creature_types[kOldKind].radius);

    Scene bad;
    // A kind outside the creature types is reported as an error. A scene of its own is used, so
    // the sequence started above plays no part.
    EXPECT_EQ(start_evolution(bad.scene(), *bad.world().resource<MapScene>(), *bad.world().resource<main::GameData>(),
                              bad.partner(), 250)
                  .error()
                  .message,
              "evolution to 250: unknown type");
}

// Waiting means that `total_frame` stands still and nothing is printed. With two partners, five
// calls count 0 frames; after a pause the count starts from 0, so three calls give 3 and the
// paused ones are not made up for.
TEST(EvolutionSystem, WaitsForOnePartnerAndTheEndOfThePause) {
    Scene two(2);
    ASSERT_TRUE(two.start());
    EXPECT_EQ(two.run(5), "");
    EXPECT_EQ(two.scene().evolution->total_frame, 0);

    Scene paused;
    ASSERT_TRUE(paused.start());
    paused.scene().frozen = true;
    EXPECT_EQ(paused.run(5), "");
    EXPECT_EQ(paused.scene().evolution->total_frame, 0);
    paused.scene().frozen = false;
    paused.run(3);
    EXPECT_EQ(paused.scene().evolution->total_frame, 3);

    Scene idle;  // no sequence: nothing
    EXPECT_EQ(idle.run(3), "");
}

TEST(EvolutionSystem, RunsToTheSwapAndTheEnd) {
    Scene s;
    ASSERT_TRUE(s.start());
    // The 144 frames are 0 to 143: the flash has reached its top but the sequence has no camera
    // entity yet. One more frame brings the camera, which fixes the change to a single frame.
    const std::string before = s.run(144);
    EXPECT_EQ(before, "");
    EXPECT_EQ(s.cameras(), 0u);
    EXPECT_EQ(s.scene().white_flash_level, 128);  // the light at 255
    EXPECT_EQ(s.scene().white_flash, 1);
    s.run(1);
    EXPECT_EQ(s.cameras(), 1u);  // the evolution's own camera from phase 1's second part

    // 600 frames are more than the rest of the sequence needs, so both the swap and the end fall
    // within them.
    const std::string all = s.run(600);
    // Two lines in total, one of them the swap: this rules out a second swap as well as a stray
    // trace line.
    EXPECT_EQ(count(all, "Evolution: "), 2u) << all;
    EXPECT_EQ(count(all, "Evolution: VELK -> NPC2 (type 2; HP "), 1u) << all;
    EXPECT_NE(all.find("Evolution: done\n"), std::string::npos) << all;
    EXPECT_LT(all.find(" -> "), all.find("Evolution: done"));
    // The end has to undo all that the run set up: step, sequence, flash and camera.
    EXPECT_EQ(s.scene().evolution_step, kNone);
    EXPECT_FALSE(s.scene().evolution);
    EXPECT_EQ(s.scene().white_flash_level, 0);
    EXPECT_EQ(s.cameras(), 0u);
    EXPECT_EQ(s.scene().script_machine.state.game.partner.kind, kNewKind);
    EXPECT_EQ(s.world().resource<main::GameData>()->partner_type, kNewKind);
    // One partner model, of the new kind, where the old one stood.
    ASSERT_EQ(s.partners().size(), 1u);
    const auto tag = s.world().get<SceneModelTag>(s.partners()[0]);
    EXPECT_EQ(tag->kind, kNewKind);
    // The place the constructor gave the old model; a model loaded afresh has to be moved there.
    EXPECT_EQ(model_position(s.partner()), (gte::Vec3{100, 0, 200}));
    // 4096 is a scale of 1.0, so no resizing from the sequence is left on the root.
    EXPECT_EQ(s.partner().model.player.poses[0].scale, (gte::Vec3{4096, 4096, 4096}));
    EXPECT_EQ(s.run(20), "");  // over
}

TEST(EvolutionSystem, WhitensThePartnersPaletteFromFrame112) {
    Scene s;
    // A copy, not a reference, so that it keeps the palette from before the run.
    const vram::Vram original = s.partner().model.vram;
    ASSERT_TRUE(s.start());
    // Frames are numbered from 0, so 112 calls run frames 0 to 111 and leave the VRAM as it was.
    s.run(112);
    EXPECT_EQ(s.partner().model.vram, original);
    s.run(1);  // frame 112: the palette is still where it was
    // Frame 112 adds this component, whose rows hold the colours from before the whitening, keyed
    // by CLUT word.
    EvoPalette* cell = s.world().get_mut<EvoPalette>(s.partners()[0]).operator->();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->rows);
    ASSERT_FALSE(cell->rows->empty());
    s.run(154 - 112);  // frames 113..154: white
    for (const auto& [clut, colours] : *cell->rows) {
        const vram::ClutWord word(clut);
        for (std::uint32_t i = 0; i < colours.size(); ++i) {
            const std::uint16_t now = s.partner().model.vram.pixel(word.x() + i, word.y());
            // Only the low 15 bits of a white colour are compared. An entry that was 0 is checked
            // whole instead: it becomes 0x8000, black with the top bit set, and not white.
            if (colours[i] != 0) {
                EXPECT_EQ(now & 0x7fff, 0x7fff) << i;
            } else {
                EXPECT_EQ(now, 0x8000) << i;
            }
        }
    }
    EXPECT_TRUE(s.partner().textures_dirty);
}

}  // namespace
}  // namespace kq::scene_view
