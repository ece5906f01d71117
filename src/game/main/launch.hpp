#pragma once
// The hand-off from the program entry to the engine: what the start-up has
// read, opened and checked before any app exists, and the one call that
// builds the app of the chosen mode and runs it to its end.

#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/psx/zendrak.hpp"
#include "game/main/config.hpp"
#include "game/main/options.hpp"
#include "game/model_view.hpp"
#include "game/record/record.hpp"

namespace kq::main {

// The configuration as read, and its disc image opened and indexed, with the
// boot executable's entry found in the index. Reads on `image` must not
// overlap in time.
struct OpenedDisc {
    LocalConfig config;
    disc::DiscImage image;
    disc::DiscIndex index;
    disc::DiscEntry boot_exe;
};

// Builds the engine app of `options.mode` on the opened disc, runs it and
// returns after its end: nothing after a normal end, else the message the
// entry prints and shows as the fatal error (exit code 1).
using Launcher = std::function<Status(const LaunchOptions& options, OpenedDisc& disc)>;

// The launcher of the shipped program: builds the mode, prints the caption
// line, runs the app and maps its end to the result (an app that ends with an
// error code gives "viewer exited with error {}").
Status launch_app(const LaunchOptions& options, OpenedDisc& disc);

// The run's sound switches, for the audio systems: music plays when the run
// is recorded, else when it is not muted and the window is shown; a recorded
// run captures its sound instead of playing it.
struct AudioSwitches {
    bool music = false;
    bool recording = false;
};

// The line printed before the run: the window title, the mode's caption and
// the Escape hint, newline included.
std::string caption_line(std::string_view caption);

// The TIM viewer's picture: block `--block` of the TIM file `--tim` in
// palette `--palette`, and its caption.
struct TimView {
    record::RgbaFrame image;
    std::string caption;  // "{path} block {} / palette {} ({} trailing bytes)"
};
Result<TimView> build_tim_view(const LaunchOptions& options, OpenedDisc& disc);

// The map viewer's picture: the static background of the map `--map` (or of
// map id `--map-id`, whose path is printed first as "Map ID {} -> {}") in
// its TFS palette `--palette`, and its caption.
using MapView = TimView;  // caption "{path} static background / palette {}"
Result<MapView> build_map_view(const LaunchOptions& options, OpenedDisc& disc);

// The model viewer's start: the creature of `--model` (a type number or
// name) loaded into its slot (`--slot`; without it type 0 takes the tamer's
// and every other type the partner's), animation 0, `--anim N` or the rest
// pose (`--anim none`) started and stepped `--ticks` frames, and the
// caption "{MMD path} • animation {} (Up/Down) at 50/3 Hz • {} bones • {}
// triangles • unlit" ("rest pose" in place of the animation). The turntable
// spins only in a shown window.
// The texture place of the viewed creature: `--slot tamer` or `partner`, or
// without it the tamer's for type 0 and the partner's for every other type;
// another word fails with "unknown slot {}".
Result<zendrak::TexturePlacement> model_slot(std::uint16_t type, const std::optional<std::string>& slot);

struct ModelView {
    model_view::PendingModel pending;
    std::string caption;
};
Result<ModelView> build_model_view(const LaunchOptions& options, OpenedDisc& disc);

}  // namespace kq::main
