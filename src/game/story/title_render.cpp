// The title's entities, its render system and its plugin.
#include <algorithm>
#include <variant>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/text/dialogue.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/fade.hpp"
#include "game/story/title_view.hpp"

namespace kq::title_view {

using engine::Entity;
using Bytes = std::vector<std::uint8_t>;

namespace {

// What the screen image shows, compared frame to frame.
struct LandingShown {
    // The caption's visibility is all that changes on the landing screen, so the picture is
    // redrawn when the prompt blinks on or off and not in between.
    bool caption = false;
    bool operator==(const LandingShown&) const = default;
};
// Without fields, two of these are equal at all times: the new game's backdrop is drawn on entry
// and stays until another kind of screen has been shown.
struct BackdropShown {
    bool operator==(const BackdropShown&) const = default;
};
// The number keeps frame 0 of one movie apart from frame 0 of the next; the frame is empty while
// the play has no current one.
struct MovieShown {
    std::uint8_t number = 0;
    std::optional<std::size_t> frame;
    bool operator==(const MovieShown&) const = default;
};
// Battle Mode: its menus or its select, without their cue queues.
struct VersusShown {
    vs_select::VsMenu menu;
    std::optional<vs_zendrak::VsSelect> select;
    bool operator==(const VersusShown&) const = default;
};
using ScreenShown = std::variant<LandingShown, main_menu::MainMenu, BackdropShown, MovieShown, VersusShown>;

// What the overlay image shows.
struct NothingShown {
    bool operator==(const NothingShown&) const = default;
};
using OverlayShown = std::variant<NothingShown, TalkWindow, naming::NameEntry>;

// The images the system draws into and what they show.
struct TitleFrame {
    engine::Handle<engine::Image> screen;
    engine::Handle<engine::Image> overlay;
    // Both records start empty, which differs from anything that can be shown, so the first
    // comparison leads to a drawing.
    std::optional<ScreenShown> screen_shown;
    std::optional<OverlayShown> overlay_shown;
};

std::optional<ScreenShown> screen_of(const TitleRun& run) {
    if (const auto* landing = std::get_if<Landing>(&run.state)) return LandingShown{landing->timer.prompt_visible};
    if (const auto* menu = std::get_if<main_menu::MainMenu>(&run.state)) return *menu;
    if (std::holds_alternative<NewGame>(run.state)) return BackdropShown{};
    if (const auto* play = std::get_if<MoviePlay>(&run.state)) return MovieShown{play->number, play->current};
    if (const auto* mode = std::get_if<BattleMode>(&run.state)) {
        // The cues are cleared on this copy, and the queues in the run stay as they are. Otherwise
        // a cue coming or going would count as a change and redraw a picture that looks the same.
        VersusShown shown{mode->menu, mode->select};
        shown.menu.cues.clear();
        if (shown.select) shown.select->cues.clear();
        return shown;
    }
    // A state with no picture of its own gives none, and title_render_system then leaves the last
    // screen image standing.
    return std::nullopt;
}

OverlayShown overlay_of(const TitleRun& run) {
    if (const auto* game = std::get_if<NewGame>(&run.state)) {
        // The name entry goes before the talk window, so a window still held by the game is hidden
        // while a name is being typed.
        if (game->naming) return *game->naming;
        if (game->window) return *game->window;
    }
    return NothingShown{};
}

Result<engine::Image> rgba_image(std::uint32_t width, std::uint32_t height, Bytes rgba) {
    return engine::Image::from_rgba8(width, height, std::move(rgba));
}

// The shown value chooses the branch and carries the small state, while the bulky data it leaves
// out, such as VRAM, rosters and the movie picture, is read from the run. Both must therefore
// describe the same moment, as they do when shown comes straight from screen_of.
Result<engine::Image> draw_screen(const TitleRun& run, const main::GameData& data, const ScreenShown& shown) {
    if (const auto* landing = std::get_if<LandingShown>(&shown)) {
        KQ_TRY(Bytes image, landing_backdrop(run.vram, landing->caption));
        return rgba_image(kScreenWidth, kScreenHeight, std::move(image));
    }
    if (const auto* menu = std::get_if<main_menu::MainMenu>(&shown)) {
        KQ_TRY(Bytes image, compose_backdrop(run.vram));
        KQ_CHECK(menu->render_into(run.images.tables, data.font, &image, run.icons));
        return rgba_image(kScreenWidth, kScreenHeight, std::move(image));
    }
    if (const auto* mode = std::get_if<BattleMode>(&run.state); mode && std::holds_alternative<VersusShown>(shown)) {
        // Exactly one of the first two pointers is set: the select once it exists, the menu before
        // that. They point into the run, so the screen description must not be kept beyond this
        // call.
        const vs_zendrak::SelectScreen screen{mode->select ? nullptr : &mode->menu,
                                              mode->select ? &*mode->select : nullptr,
                                              {mode->rosters[0], mode->rosters[1]}};
        KQ_TRY(Bytes image, vs_zendrak::render(screen, mode->tables, data.font, mode->vram));
        return rgba_image(kScreenWidth, kScreenHeight, std::move(image));
    }
    if (const auto* play = std::get_if<MoviePlay>(&run.state); play && std::holds_alternative<MovieShown>(shown)) {
        // The movie picture brings its own width and height, so the replaced image may change
        // size; the sprite's size was fixed when it was spawned.
        if (!play->picture.empty()) return rgba_image(play->picture_width, play->picture_height, play->picture);
        // Before the first picture the image is all zero, alpha included, so the black that the
        // first camera clears to shows through.
        return rgba_image(kScreenWidth, kScreenHeight, Bytes(kScreenBytes, 0));
    }
    KQ_TRY(Bytes image, compose_backdrop(run.vram));
    return rgba_image(kScreenWidth, kScreenHeight, std::move(image));
}

// The talk's window on a clear screen.
Bytes draw_talk_window(const TalkWindow& w, const main::GameData& data,
                       const std::optional<dialogue::WindowCorners>& corners) {
    Bytes screen(kScreenBytes, 0);
    // A window with no area leaves the screen clear. The check also keeps negative sizes away from
    // the unsigned index arithmetic below.
    if (w.rect.width <= 0 || w.rect.height <= 0) return screen;
    dialogue::MessageBoxLayout layout;
    layout.width = w.rect.width;
    layout.height = w.rect.height;
    // While it grows the window is drawn empty.
    if (w.box.fully_open()) {
        layout.lines = w.lines;
        layout.line_count = w.lines.size();
        if (w.question && w.box.answering) {
            std::uint32_t longest = 0;
            // A character counts as two bytes, so a line of 12 bytes is 6 wide; the longest line
            // gives the cursor its width.
            for (const Bytes& line : w.lines) longest = std::max<std::uint32_t>(longest, line.size() / 2);
            layout.cursor = dialogue::ChoiceCursor{w.lines.size() >= 2 ? w.lines.size() - 2 : 0, w.box.choice, longest};
        }
    }
    const Bytes box = dialogue::render_message_box(data.font, corners, layout);
    for (std::int32_t y = 0; y < w.rect.height; ++y) {
        // The sum is made in 64 bits so that it cannot overflow, then clipped pixel by pixel: with
        // the window at x = -4, columns 0 to 3 are skipped and column 4 lands on screen column 0.
        const std::int64_t ty = std::int64_t{w.rect.y} + y;
        if (ty < 0 || ty >= kScreenHeight) continue;
        for (std::int32_t x = 0; x < w.rect.width; ++x) {
            const std::int64_t tx = std::int64_t{w.rect.x} + x;
            if (tx < 0 || tx >= kScreenWidth) continue;
            // Byte offset of an RGBA pixel inside the box: for a width of 100, row 2 and column 5
            // give (200 + 5) * 4 = 820. The four bytes are copied with their alpha and without
            // blending, as the screen beneath is clear.
            const std::size_t from = (static_cast<std::size_t>(y) * w.rect.width + x) * 4;
            const std::size_t to = (static_cast<std::size_t>(ty) * kScreenWidth + static_cast<std::size_t>(tx)) * 4;
            std::copy_n(box.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        screen.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return screen;
}

Result<Bytes> draw_overlay(const TitleRun& run, const main::GameData& data, const OverlayShown& shown) {
    if (const auto* entry = std::get_if<naming::NameEntry>(&shown)) {
        if (data.naming_tables.grids[0].empty() && data.naming_tables.grids[1].empty())
            return invalid_data("no naming tables");
        font::TextLayer layer;
        // The naming screen lies in the window of the field's naming view.
        const naming::NamingWindow window{{15, 29, 290, 138}, false};
        return naming::render(*entry, data.naming_tables, layer, window, data.font);
    }
    if (const auto* w = std::get_if<TalkWindow>(&shown)) return draw_talk_window(*w, data, run.icons);
    // With nothing to show, a clear picture is still returned, because it has to wipe the window
    // or name entry drawn before.
    return Bytes(kScreenBytes, 0);
}

// The image is overwritten behind its handle, so the sprites that use it need no change; a handle
// without an image is passed over.
void replace_image(engine::World& world, engine::Handle<engine::Image> handle, engine::Image image) {
    if (engine::Image* at = engine::assets<engine::Image>(world).get_mut(handle)) *at = std::move(image);
}

}  // namespace

Status spawn_title_view(engine::World& world) {
    const engine::Handle<engine::Image> picture = engine::add_window_picture(world, kScreenWidth, kScreenHeight, 3);
    const TitleImagesOnScreen images = spawn_title_entities(world, picture);
    world.insert_resource(TitleFrame{images.screen, images.overlay, std::nullopt, std::nullopt});
    return {};
}

engine::Transform elder_camera_place() { return engine::Transform::from_xyz(0.0f, 0.0f, kElderCameraDistance); }

engine::Projection elder_camera_projection() {
    return engine::Projection::perspective(
        engine::Perspective{.fov_y = kElderFieldOfView,
                            .aspect = static_cast<float>(kScreenWidth) / kScreenHeight,
                            .near = 0.1f,
                            .far = 1000.0f});
}

TitleImagesOnScreen spawn_title_entities(engine::World& world, engine::Handle<engine::Image> picture) {
    auto& images = engine::assets<engine::Image>(world);
    // A new image is made on each call, so screen and overlay do not share one. value() relies on
    // kScreenBytes matching width * height * 4.
    const auto blank = [] {
        return engine::Image::from_rgba8(kScreenWidth, kScreenHeight, Bytes(kScreenBytes, 0)).value();
    };
    const TitleImagesOnScreen out{images.add(blank()), images.add(blank())};
    // A single white pixel is enough for the veil: the sprite stretches it over the screen and its
    // colour tints it.
    const auto white = images.add(engine::Image::from_rgba8(1, 1, {255, 255, 255, 255}).value());
    const glm::vec2 size(kScreenWidth, kScreenHeight);
    const auto target = engine::RenderTarget::to_image(picture);

    // Three cameras draw into one picture by rising order: screen, elder, overlay. This first one
    // alone clears; if a later one did, it would wipe what lies below it.
    world.spawn(
        engine::Camera{.order = 0, .target = target, .clear = engine::ClearColorConfig::custom(engine::Color::black())},
        engine::Projection::orthographic(), engine::Transform{}, engine::RenderLayers::layer(kScreenLayer),
        TitleEntity{});
    world.spawn(engine::Camera{.order = 1,
                               .target = target,
                               .clear = engine::ClearColorConfig::none(),
                               .tonemapping = engine::Tonemapping::SoftClip},
                elder_camera_projection(), elder_camera_place(), TitleEntity{});
    world.spawn(engine::Camera{.order = 2, .target = target, .clear = engine::ClearColorConfig::none()},
                engine::Projection::orthographic(), engine::Transform{}, engine::RenderLayers::layer(kOverlayLayer),
                TitleEntity{});

    world.spawn(engine::Sprite{out.screen, engine::Color::white(), size}, engine::Transform{},
                engine::RenderLayers::layer(kScreenLayer), TitleScreen{}, TitleEntity{});
    world.spawn(engine::Sprite{out.overlay, engine::Color::white(), size}, engine::Transform{},
                engine::RenderLayers::layer(kOverlayLayer), TitleOverlay{}, TitleEntity{});
    // Starts fully transparent. It shares the overlay's layer but lies at depth 1 above the
    // overlay's 0, so a fade darkens windows and name entry along with the rest.
    world.spawn(engine::Sprite{white, engine::Color::linear(0.0f, 0.0f, 0.0f, 0.0f), size},
                engine::Transform::from_xyz(0.0f, 0.0f, 1.0f), engine::RenderLayers::layer(kOverlayLayer), TitleVeil{},
                TitleEntity{});
    return out;
}

Status title_render_system(engine::World& world) {
    const auto run = world.resource<TitleRun>();
    if (!run) return {};
    // The veil is set before the images are looked at, so a fade goes on even when drawing fails
    // or the frame resource is absent.
    const float alpha = scene_view::veil_alpha(run->veil);
    for (auto [sprite] : world.query<engine::Mut<engine::Sprite>, engine::With<TitleVeil>>()) {
        // get() compares without marking the sprite as changed; the write, which does mark it,
        // happens when the alpha differs.
        if (sprite.get().color.a != alpha) sprite->color = engine::Color::linear(0.0f, 0.0f, 0.0f, alpha);
    }
    auto frame = world.resource_mut<TitleFrame>();
    const auto data = world.resource<main::GameData>();
    if (!frame || !data) return {};
    TitleFrame& f = frame.bypass_change_detection();

    if (const std::optional<ScreenShown> shown = screen_of(*run); shown && f.screen_shown != shown) {
        KQ_TRY(engine::Image image, draw_screen(*run, *data, *shown));
        replace_image(world, f.screen, std::move(image));
        // Recorded after the image is in place. If drawing fails, the function has already
        // returned, the old record stands and the next frame tries again.
        f.screen_shown = *shown;
    }
    // Compared apart from the screen, so a letter typed into the name entry redraws the overlay
    // and leaves the backdrop alone.
    if (const OverlayShown shown = overlay_of(*run); f.overlay_shown != shown) {
        KQ_TRY(Bytes image, draw_overlay(*run, *data, shown));
        KQ_TRY(engine::Image overlay, rgba_image(kScreenWidth, kScreenHeight, std::move(image)));
        replace_image(world, f.overlay, std::move(overlay));
        f.overlay_shown = shown;
    }
    return {};
}

// The title is stepped at the fixed rate and drawn once a frame, so states passed through between
// two frames are not drawn; the render system sees the latest one.
void TitlePlugin::build(engine::App& app) const {
    app.add_system(engine::Startup, spawn_title_view);
    app.add_system(engine::FixedUpdate, run_title);
    app.add_system(engine::FixedUpdate, battle_mode_over_system);
    app.add_system(engine::Update, title_render_system);
}

}  // namespace kq::title_view
