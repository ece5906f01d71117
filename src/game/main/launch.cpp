/*
 * Turns the parsed options and the open disc into a running app. launch_app first builds what the
 * chosen mode shows, so that bad input ends the start-up before a window opens, and stores it as
 * resources and systems. It then sets the clock and the step rate, prints the caption, and calls
 * add_common for the parts that the modes share: window, audio, input, screenshot and recording.
 * After that it runs the app until it exits and flushes the recordings. The build functions read
 * from the disc and return plain data; they do not touch the app.
 */
#include "game/main/launch.hpp"

#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/app.hpp"
#include "engine/audio.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "engine/window.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/lights.hpp"
#include "formats/psx/tim.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_table.hpp"
#include "formats/script/mouse.hpp"
#include "game/audio/audio.hpp"
#include "game/main/config.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/image_view.hpp"
#include "game/main/scene_build.hpp"
#include "game/main/screenshot.hpp"
#include "game/main/title_build.hpp"
#include "game/mouse/mouse.hpp"
#include "game/record/record.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"

namespace kq::main {

namespace {

// The map viewer's path must be listed and end in ".MAP".
Status check_map_path(const std::string& path, OpenedDisc& disc) {
    // The index is asked first, so an unlisted path gives the index's own error. The suffix test
    // is case-sensitive, and build_map_view relies on it when it cuts off the last four
    // characters.
    KQ_CHECK(disc::find_file(disc.index, path));
    if (!path.ends_with(".MAP")) return invalid_data("--map requires an ISO .MAP path");
    return {};
}

// The common tail: the window, the run resources, the clear colour, the
// engine's plugins, and with --record the recorders.
struct CommonFiles {
    // Both pointers stay null without --record. They are shared with the recording resources, so
    // launch_app can still flush the files after the app has run.
    std::shared_ptr<record::FrameFile> frames;
    std::shared_ptr<record::PcmFile> sound;
};

Result<CommonFiles> add_common(engine::App& app, const LaunchOptions& options) {
    // The scripted mouse is checked with the other start-up input; a bad step
    // ends the start-up.
    std::optional<std::vector<mouse::ScriptedStep>> mouse_steps;
    if (options.mouse) {
        KQ_TRY(mouse_steps, mouse::parse_steps(*options.mouse));
    }
    // The recording files first: a failure ends the start-up before the window opens.
    CommonFiles files;
    if (options.record) {
        KQ_TRY(auto frame_file, record::create_file(*options.record));
        KQ_TRY(auto sound_file, record::create_file(record::sound_path(*options.record)));
        files.frames = std::make_shared<record::FrameFile>(std::move(frame_file));
        files.sound = std::make_shared<record::PcmFile>(std::move(sound_file));
    }
    const engine::WindowSettings window{.title = std::string(kWindowTitle),
                                        .width = 960,
                                        .height = 720,
                                        .scale_factor = 1.0f,
                                        .visible = options.visible};
    app.add_plugin(engine::TransformPlugin{});
    app.add_plugin(engine::RenderPlugin{});
    // A run that asked to be seen ends here when it cannot be: no display,
    // no usable video driver. The others may go on without a window.
    KQ_CHECK(
        engine::add_window(app, window, options.visible ? engine::BackendChoice::Sdl : engine::BackendChoice::Auto));
    // Runs that nobody watches play no sound: the null device.
    app.add_plugin(engine::AudioPlugin{options.visible ? engine::BackendChoice::Auto : engine::BackendChoice::Null});
    // Recording turns the music on even in a muted or hidden run, because the captured sound needs
    // it. Without recording it plays when the run is visible and not muted: a hidden run gives
    // false, a visible one with mute also false.
    const AudioSwitches switches{.music = options.record.has_value() || (!options.mute && options.visible),
                                 .recording = options.record.has_value()};
    app.insert_resource(switches);
    // The music and the effects run in the fixed step, before the capture.
    app.add_plugin(audio::AudioPlugin{.sound_on = switches.music, .capture = switches.recording});
    app.insert_resource(ScreenshotState{.path = options.screenshot, .smoke = options.smoke});
    app.insert_resource(engine::ClearColor{engine::Color::srgb(0.035f, 0.04f, 0.055f, 1.0f)});
    // The two files are created together or not at all, so testing the frame file covers the sound
    // file as well.
    if (files.frames) {
        app.insert_resource(record::Recorder{.file = files.frames});
        record::SoundCapture capture;
        capture.out = files.sound;
        app.insert_resource(std::move(capture));
        // The capture keeps time with the fixed step: 44,100 sample frames
        // a second at the mode's step rate.
        app.add_system(engine::FixedPreUpdate, record::capture_system);
        app.add_system(engine::PostUpdate, record::record_system);
    }

    app.add_system(engine::PostUpdate, screenshot_trigger_system);
    // Every mode reads the gamepads into the pad words, and the mouse.
    app.add_plugin(scene_view::PadsPlugin{});
    // Without a mouse option the steps are an empty optional, and the plugin is added all the
    // same.
    app.add_plugin(mouse::MousePlugin{std::move(mouse_steps)});
    return files;
}

}  // namespace

// The line break is part of the result, so the caller prints it as it is.
std::string caption_line(std::string_view caption) {
    return fmt::format("{} • {} • Esc: exit\n", kWindowTitle, caption);
}

Result<TimView> build_tim_view(const LaunchOptions& options, OpenedDisc& disc) {
    const std::string path = options.tim.value_or(std::string(kDefaultTimPath));
    KQ_TRY(const auto bytes, read_disc_file(disc.image, disc.index, path));
    const tim::TimList list = tim::parse_all(bytes);
    // Blocks count from 0: with three entries, 2 is the last valid index. A file in which no TIM
    // was found rejects every index, 0 included.
    if (options.block >= list.entries.size()) return invalid_data("TIM block index out of range");
    const tim::Tim& chosen = list.entries[options.block].tim;
    // Clamps instead of cutting off the high bits: 4294967296 becomes 4294967295, where a bare
    // cast would turn it into palette 0 and show a picture nobody asked for.
    const auto palette =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(options.palette, std::numeric_limits<std::uint32_t>::max()));
    KQ_TRY(auto rgba, tim::to_rgba(chosen, palette));
    TimView view;
    // Shows the palette number as requested, before the clamp.
    view.caption = fmt::format("{} block {} / palette {} ({} trailing bytes)", path, options.block, options.palette,
                               list.bytes_left);
    view.image = record::RgbaFrame{chosen.pixel_width, chosen.image.h, std::move(rgba)};
    return view;
}

Result<MapView> build_map_view(const LaunchOptions& options, OpenedDisc& disc) {
    std::string path;
    // A map id is turned into a path through the boot executable's map table, and the result is
    // printed. Otherwise the path comes from the options; a missing one stays empty and is turned
    // down by check_map_path, since it cannot end in ".MAP".
    if (options.mode == Mode::MapId && options.map_id) {
        KQ_TRY(const auto exe_bytes, read_disc_file(disc.image, disc.index, exe::kBootPath));
        KQ_TRY(const map_table::MapTable table, map_table::load(exe_bytes));
        KQ_TRY(const map_table::MapFiles files, map_table::resolve(table, *options.map_id, disc.index));
        scene_view::print_out(fmt::format("Map ID {} -> {}\n", *options.map_id, files.map_path));
        path = files.map_path;
    } else {
        path = options.map.value_or(std::string());
    }
    KQ_CHECK(check_map_path(path, disc));
    KQ_TRY(const auto map_bytes, read_disc_file(disc.image, disc.index, path));
    KQ_TRY(const map::MapSetup setup, map::read_setup(map_bytes));
    // The textures lie beside the map under the same name: "A.MAP" gives "A.TFS". check_map_path
    // has already proved the four-character ending, so the subtraction cannot wrap below zero.
    const std::string tfs_path = path.substr(0, path.size() - 4) + ".TFS";
    KQ_TRY(const auto tfs_bytes, read_disc_file(disc.image, disc.index, tfs_path));
    // The texture file is read with the map's set-up, so the map file has to be parsed first.
    KQ_TRY(const map::TfsTextures tfs, map::read_tfs(tfs_bytes, setup));
    const auto palette =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(options.palette, std::numeric_limits<std::uint32_t>::max()));
    KQ_TRY(const auto colours, map::tfs_tile(tfs, palette));
    // Four bytes a texel, sized up front because the loop copies into place: texel 3 fills bytes
    // 12 to 15.
    std::vector<std::uint8_t> rgba(colours.size() * 4);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto pixel = tim::color_to_rgba(colours[i]);
        std::copy(pixel.begin(), pixel.end(), rgba.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }
    MapView view;
    view.caption = fmt::format("{} static background / palette {}", path, options.palette);
    view.image = record::RgbaFrame{tfs.image_width, tfs.image_height, std::move(rgba)};
    return view;
}

// An explicit slot wins over the type, so a partner type can be shown in the tamer's placement and
// the other way round. Without one, type 0 takes the tamer's placement and the rest the partner's.
// The names are matched exactly; other words are an error.
Result<zendrak::TexturePlacement> model_slot(std::uint16_t type, const std::optional<std::string>& slot) {
    if (!slot) return type == 0 ? world::kTamerPlacement : world::kPartnerPlacement;
    if (*slot == "tamer") return world::kTamerPlacement;
    if (*slot == "partner") return world::kPartnerPlacement;
    return invalid_data("unknown slot {}", *slot);
}

Result<ModelView> build_model_view(const LaunchOptions& options, OpenedDisc& disc) {
    KQ_TRY(const auto exe_bytes, read_disc_file(disc.image, disc.index, exe::kBootPath));
    KQ_TRY(const std::vector<zendrak::CreatureType> types, map_table::load_named(exe_bytes));
    KQ_TRY(const zendrak::CreatureType type, map_table::lookup_name(types, options.model.value_or(std::string())));
    KQ_TRY(const zendrak::TexturePlacement placement, model_slot(type.index, options.slot));
    const std::string path = zendrak::mmd_path(type);
    KQ_TRY(const auto mmd, read_disc_file(disc.image, disc.index, path));
    KQ_TRY(const auto alltim, read_disc_file(disc.image, disc.index, zendrak::kAlltimPath));
    KQ_TRY(zendrak::CreatureModel model, zendrak::load_model(type, mmd, alltim, placement));

    // Without the option the viewer plays animation 0. An option whose index holds no value means
    // the rest pose, and then the ticks are ignored too.
    const std::optional<std::uint8_t> animation = options.anim ? options.anim->index : std::optional<std::uint8_t>(0);
    if (animation) {
        // Two different failures: an error from the player is passed on by KQ_TRY, while `false`
        // means that the slot holds no animation.
        KQ_TRY(const bool started, anim::start_animation(model.player, *animation));
        if (!started) return invalid_data("animation {} is an empty slot", *animation);
        // The frames before the first shown one, with their texture moves.
        for (std::uint32_t tick = 0; tick < options.ticks.value_or(0); ++tick) {
            // Each tick advances one frame, so 3 ticks show the state after three advances.
            // Skipping straight to the frame would lose the texture moves on the way.
            KQ_TRY(const std::vector<anim::AnimEvent> events, anim::advance_frame(model.player));
            for (const anim::AnimEvent& e : events) {
                // VRAM copies are the one kind of event carried out here, since they change the
                // model's picture; the others are dropped. The copy works on the model's own Vram.
                if (e.kind != anim::kEventVramCopy) continue;
                const auto& v = e.values;
                KQ_CHECK(vram::move_rect(model.vram, {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}));
            }
        }
    }
    // Posed here for the triangle count in the caption; a model that cannot be posed ends the
    // start-up at this point. It must come before the model is moved into the result.
    KQ_TRY(const model::PosedMesh posed, zendrak::posed_mesh(model));
    const std::string shown =
        animation ? fmt::format("animation {} (Up/Down) at 50/3 Hz", *animation) : std::string("rest pose");
    std::string caption = fmt::format("{} • {} • {} bones • {} triangles • unlit", path, shown, model.skeleton.size(),
                                      posed.triangles.size());
    return ModelView{
        model_view::PendingModel{std::move(model), animation.has_value(), animation.value_or(0), options.visible},
        std::move(caption)};
}

Status launch_app(const LaunchOptions& options, OpenedDisc& disc) {
    engine::App app;
    std::string caption;
    // Viewers step at the scene's rate, so that the captured sound keeps
    // time; the title chain steps at 50 Hz until the scene takes over.
    double fixed_hz = 50.0 / 3.0;
    switch (options.mode) {
        case Mode::Tim:
        case Mode::Map:
        case Mode::MapId: {
            // Both builders feed the same image resource, so their results must stay convertible
            // to one type.
            KQ_TRY(TimView view,
                   options.mode == Mode::Tim ? build_tim_view(options, disc) : build_map_view(options, disc));
            caption = view.caption;
            // The size is read before the image is moved into the resource. The window's caption
            // carries it, as in "X • 256×128", while the console line printed later shows
            // `caption` without it.
            const std::string shown = image_caption(caption, view.image.width, view.image.height);
            app.insert_resource(ViewedImage{std::move(view.image), shown});
            app.add_system(engine::Startup, image_view_setup);
            break;
        }
        case Mode::Scene: {
            KQ_TRY(SceneBuild scene, build_scene(options, disc));
            // Copied out before the scene is moved into insert_scene; the title case does the
            // same.
            caption = scene.caption;
            insert_scene(app, std::move(scene), options);
            break;
        }
        case Mode::Model: {
            KQ_TRY(ModelView view, build_model_view(options, disc));
            caption = std::move(view.caption);
            app.insert_resource(std::move(view.pending));
            app.insert_resource(lights::fixed_map_rig());
            model_view::add_systems(app);
            break;
        }
        case Mode::Title: {
            KQ_TRY(TitleBuild title, build_title(options, disc));
            caption = title.caption;
            insert_title(app, std::move(title), options);
            fixed_hz = 50.0;
            break;
        }
    }

    // Unattended runs take the deterministic clock: the same frames on every machine.
    if (!options.visible || options.smoke || options.screenshot || options.record) {
        app.set_time_mode(engine::TimeMode::Deterministic);
    }
    app.set_fixed_hz(fixed_hz);
    // Printed before add_common, so the caption is on the console even when the window or a
    // recording file then fails.
    scene_view::print_out(caption_line(caption));
    KQ_TRY(const CommonFiles files, add_common(app, options));

    const engine::AppExit exit = app.run();
    // Flushed before the exit is checked, so a run that ends in an error still writes out what it
    // recorded.
    if (files.frames) files.frames->flush();
    if (files.sound) files.sound->flush();
    // An error exit of the engine becomes a failed Status that names its code; the caller sees it
    // like a failed start-up.
    if (exit.is_error()) return invalid_data("viewer exited with error {}", exit.code);
    return {};
}

}  // namespace kq::main
