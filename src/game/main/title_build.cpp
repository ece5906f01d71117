/*
 * Gathers what the title chain needs and puts it into the app. build_title loads the data set and
 * passes it to build_title_on, which reads the images from it, parses the scripted walk and scans
 * the save slots. The result is a TitleBuild that insert_title moves into the app's resources
 * before adding the systems. The first failing step ends the build before the app is touched.
 */
#include "game/main/title_build.hpp"

#include <fmt/format.h>

#include "disc/image.hpp"
#include "formats/psx/exe.hpp"
#include "formats/script/entity_text.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/save_slots.hpp"
#include "game/main/scene_build.hpp"
#include "game/pause_view.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_view.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/save_writer.hpp"
#include "game/story/naming_view.hpp"

namespace kq::main {

namespace {

constexpr std::string_view kEtctimPath = "/ETCDAT/ETCTIM_E.BIN";
constexpr std::string_view kTitle2Path = "/ETCNA/TITLE2.TIM";
constexpr unsigned kLastSlot = 14;

Result<std::optional<scene_view::WalkQueue>> title_walk(const LaunchOptions& options) {
    // No `--walk` gives an empty optional, kept distinct from a queue without steps.
    if (!options.walk) return std::optional<scene_view::WalkQueue>{};
    KQ_TRY(const auto steps, entity_text::parse_walk_script(*options.walk));
    scene_view::WalkQueue queue;
    for (const entity_text::WalkStep& step : steps) queue.push_back({step.pad, step.ticks});
    return std::optional<scene_view::WalkQueue>(std::move(queue));
}

}  // namespace

Result<TitleBuild> build_title(const LaunchOptions& options, OpenedDisc& disc) {
    KQ_TRY(GameData data, load_scene_data(options, disc));
    return build_title_on(options, std::move(data));
}

Result<TitleBuild> build_title_on(const LaunchOptions& options, GameData data) {
    const std::string tim_path = options.tim.value_or(std::string(kDefaultTimPath));
    KQ_TRY(const Bytes landing, read_disc_file(data, tim_path));
    title_view::TitleImages images;
    KQ_TRY(images.etctim, read_disc_file(data, kEtctimPath));
    KQ_TRY(images.title2_tim, read_disc_file(data, kTitle2Path));
    // Copied, not moved: the data set still goes whole into the TitleBuild.
    images.tables = data.main_menu_tables;
    KQ_TRY(std::optional<scene_view::WalkQueue> walk, title_walk(options));
    KQ_TRY(title_view::TitleRun run, title_view::load_images(landing, std::move(images), std::move(walk)));
    run.movies = !options.no_movies;
    run.slots = scan_save_slots(options.save_path, 0, kLastSlot);
    std::string caption = fmt::format(
        "{} boot chain to the game start • Enter: Start, Z/Space: Cross, X: Triangle, C: Circle, V: Square", tim_path);
    // The data set is moved only here, after the last read from it.
    return TitleBuild{std::move(data), std::move(run), std::move(caption)};
}

// Takes the build by value and does not pass its caption on, so a caller that wants the caption
// has to take it before the call.
void insert_title(engine::App& app, TitleBuild build, const LaunchOptions& options) {
    app.insert_resource(std::move(build.data));
    app.insert_resource(std::move(build.run));
    app.insert_resource(scene_view::SaveSlot{.cached = false, .slot = 0, .base = options.save_path});
    app.add_plugin(title_view::TitlePlugin{});
    // The scene's systems, the same as a scene run's, which wait for the
    // scene the hand-over inserts; the save writer after them all.
    add_scene_plugins(app);
    app.add_plugin(scene_view::SaveWriterPlugin{});
    // One fixed step is 20 ms.
    app.set_fixed_hz(50.0);
}

}  // namespace kq::main
