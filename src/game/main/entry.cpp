#include "game/main/entry.hpp"

#include <cstdio>

#include "disc/image.hpp"
#include "disc/index.hpp"
#include "engine/signals.hpp"
#include "formats/psx/exe.hpp"
#include "game/main/config.hpp"

namespace kq::main {

namespace pd = platform_dialogs;

namespace {

// A boot executable recognised by its tables rather than a built-in digest is
// named by its digest, once a run, so that the player can report it. Nothing
// is said otherwise: the loaders that need the layout refuse an unknown
// executable themselves, and the other modes do not need it.
void note_identity(disc::DiscImage& image, const disc::DiscEntry& boot_exe) {
    const auto bytes = disc::read_extent(image, boot_exe.lba, boot_exe.size);
    if (!bytes) return;
    const auto identity = exe::identify(*bytes);
    if (!identity || !identity->by_tables) return;
    fmt::print(stdout, "kq-game: boot executable SHA-1 {} matched by its tables; no digest is built in\n",
               identity->sha1);
    std::fflush(stdout);
}

}  // namespace

Result<OpenedDisc> open_disc(const LaunchOptions& options, pd::Dialogs& dialogs) {
    if (options.visible && !options.smoke && !options.screenshot) {
        KQ_CHECK(choose_disc_image(options.config_path, dialogs));
    }
    KQ_TRY(LocalConfig config, LocalConfig::load(options.config_path));
    const std::string image_text = config.disc_image.string();
    auto image = disc::open_image_path(config.disc_image);
    if (!image) return with_message(image.error(), fmt::format("{}: {}", image_text, image.error().message));
    auto index = disc::build_index(*image);
    if (!index) return with_message(index.error(), fmt::format("{}: {}", image_text, index.error().message));
    auto boot_exe = disc::find_file(*index, exe::kBootPath);
    if (!boot_exe) return not_found("viewer currently targets Zendrak World Europe ZEVA_481.37");
    note_identity(*image, *boot_exe);
    return OpenedDisc{.config = std::move(config),
                      .image = std::move(*image),
                      .index = std::move(*index),
                      .boot_exe = std::move(*boot_exe)};
}

int run(std::span<const std::string> args, const std::filesystem::path& program_dir, pd::Dialogs& dialogs,
        const Launcher& launch) {
    // An unattended run shows no box that nobody could see or close; the
    // arguments tell so even when they do not parse.
    pd::NullDialogs no_dialogs;
    const auto fail = [&](const Error& error, bool unattended_run) {
        show_fatal_error(error.message, unattended_run ? no_dialogs : dialogs);
        return 1;
    };

    auto parsed = parse_args(args, base_paths(program_dir));
    if (!parsed) return fail(parsed.error(), asks_unattended(args));
    LaunchOptions& options = *parsed;
    if (options.help) {
        const std::string usage = usage_text();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (const Status checked = check_options(options); !checked) return fail(checked.error(), unattended(options));

    auto opened = open_disc(options, options.visible ? dialogs : no_dialogs);
    if (!opened) return fail(opened.error(), unattended(options));
    if (const Status ran = launch(options, *opened); !ran) {
        // A stop signal ended the run: the signal's exit code, and no box.
        if (const int signal = engine::stop_signal(); signal != 0) return 128 + signal;
        return fail(ran.error(), unattended(options));
    }
    return 0;
}

}  // namespace kq::main
