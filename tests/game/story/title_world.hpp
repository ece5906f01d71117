#pragma once
// An engine world holding the title chain built on the test disc's data set,
// run frame by frame with scripted pad words: the common ground of the title
// chain's and Battle Mode's tests.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "engine/time.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/title_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/story/title_view.hpp"
#include "game/test_disc_data.hpp"
#include "support/temp_dir.hpp"

namespace kq::title_view {

struct TitleWorld {
    explicit TitleWorld(const std::string& name) : dir{name} {}

    test::TempDir dir;
    engine::World world;
    std::string out;
    std::string err;
    std::vector<std::string> errors;

    std::filesystem::path save_path() const { return dir / "slot1.json"; }

    // Builds the title with `args` and the save file in the temporary folder.
    void build(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--save-file", save_path().string()});
        auto parsed = main::parse_args(args, main::base_paths(dir.path()));
        ASSERT_TRUE(parsed) << parsed.error().message;
        ASSERT_TRUE(main::check_options(*parsed));
        auto data = test::load_test_disc_data();
        ASSERT_TRUE(data) << data.error().message;
        testing::internal::CaptureStdout();
        auto built = main::build_title_on(*parsed, std::move(*data));
        out += testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built) << built.error().message;
        world.insert_resource(std::move(built->data));
        world.insert_resource(std::move(built->run));
        world.insert_resource(scene_view::SaveSlot{.cached = false, .slot = 0, .base = parsed->save_path});
        world.insert_resource(engine::Time{});
    }

    // Runs `n` frames of the chain, `before` (given the frame's number) ahead
    // of each and `after` behind its step; their errors are kept, the run
    // goes on.
    void frames(int n, const std::function<void(int)>& before = {},
                const std::function<Status(engine::World&)>& after = {}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) {
            if (before) before(i);
            if (const Status s = run_title(world); !s) errors.push_back(s.error().message);
            if (after) {
                if (const Status s = after(world); !s) errors.push_back(s.error().message);
            }
            world.apply_commands();
        }
        err += testing::internal::GetCapturedStderr();
        out += testing::internal::GetCapturedStdout();
    }
    std::string take_out() { return std::exchange(out, {}); }

    TitleRun& run() { return world.resource_mut<TitleRun>().bypass_change_detection(); }
    main::GameData& data() { return world.resource_mut<main::GameData>().bypass_change_detection(); }
    void walk(std::vector<scene_view::WalkEntry> steps) {
        run().walk = scene_view::WalkQueue(steps.begin(), steps.end());
    }
    void write_save(unsigned slot, const save::Save& save) const {
        ASSERT_TRUE(save_file::write_save(save::numbered_json_path(save_path(), slot), save));
    }
};

}  // namespace kq::title_view
