#pragma once
// The field scene of a command line on the test disc (or a variant of it) in
// a headless app, stepped field frame by field frame as unattended runs step
// it, with the trace lines of standard output and standard error captured.

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "game/main/options.hpp"
#include "game/main/scene_build.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/temp_dir.hpp"

namespace kq::test {

struct FieldCount {
    std::uint64_t frames = 0;
};

class FieldApp {
public:
    // Builds the scene of `args` (--scene and the presets) on `disc`.
    static Result<std::unique_ptr<FieldApp>> build(std::vector<std::string> args,
                                                   const DiscBuilder& disc = test_disc_builder()) {
        auto out = std::make_unique<FieldApp>();
        KQ_TRY(out->options, main::parse_args(args, main::base_paths(out->dir.path())));
        KQ_CHECK(main::check_options(out->options));
        KQ_TRY(main::GameData data, load_test_disc_data(disc));
        testing::internal::CaptureStdout();
        auto built = main::build_scene_on(out->options, std::move(data));
        out->built_out = testing::internal::GetCapturedStdout();
        if (!built) return std::unexpected(built.error());
        engine::App& app = out->app;
        app.add_plugin(engine::InputPlugin{});
        app.add_plugin(scene_view::PadsPlugin{});
        main::insert_scene(app, std::move(*built), out->options);
        app.insert_resource(FieldCount{});
        app.add_system(engine::FixedLast, [](engine::World& w) { w.resource_mut<FieldCount>()->frames += 1; });
        app.set_time_mode(engine::TimeMode::Deterministic);
        app.set_fixed_hz(50.0 / 3.0);
        return out;
    }

    // Runs until `n` more field frames have run, capturing the lines printed.
    void frames(std::uint64_t n) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::uint64_t until = count() + n;
        for (int guard = 0; count() < until && guard < 1000000; ++guard) app.update();
        out += testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
    }
    std::uint64_t count() const { return app.world().expect_resource<FieldCount>().frames; }

    scene_view::Overworld& scene() { return *app.world().resource_mut<scene_view::Overworld>(); }
    scene_view::MapScene& map() { return *app.world().resource_mut<scene_view::MapScene>(); }
    const anim::AnimPlayer* actor(std::size_t slot) { return scene_view::find_actors(app.world()).player(slot); }
    gte::Vec3 position(std::size_t slot) {
        const anim::AnimPlayer* p = actor(slot);
        return p ? p->poses[0].translation : gte::Vec3{};
    }

    TempDir dir{"field-app"};
    main::LaunchOptions options;
    engine::App app;
    std::string built_out;  // what the scene build printed
    std::string out;        // standard output of the frames run
    std::string err;        // standard error of the frames run
};

}  // namespace kq::test
