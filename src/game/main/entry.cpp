#include "game/main/entry.hpp"

#include <cstdio>

#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/psx/exe.hpp"
#include "game/main/config.hpp"

namespace kq::main {

namespace pd = platform_dialogs;

Status start(const LaunchOptions& options, pd::Dialogs& dialogs) {
    if (options.visible && !options.smoke && !options.screenshot) {
        KQ_CHECK(choose_disc_image(options.config_path, dialogs));
    }
    KQ_TRY(const LocalConfig config, LocalConfig::load(options.config_path));
    const std::string image_text = config.disc_image.string();
    auto image = disc::open_image_path(config.disc_image);
    if (!image) return with_message(image.error(), fmt::format("{}: {}", image_text, image.error().message));
    auto index = disc::build_index(*image);
    if (!index) return with_message(index.error(), fmt::format("{}: {}", image_text, index.error().message));
    if (!disc::find_file(*index, exe::kBootPath)) {
        return not_found("viewer currently targets Zendrak World Europe ZEVA_481.37");
    }
    // The rest of the start-up (the fixed data set, the app of each mode) is
    // not part of this build yet.
    return invalid_data("the disc is ready, but this build of the game ends its start-up here");
}

int run(std::span<const std::string> args, const std::filesystem::path& program_dir, pd::Dialogs& dialogs) {
    // An unattended run shows no box that nobody could see or close; the
    // arguments tell so even when they do not parse.
    pd::NullDialogs no_dialogs;
    pd::Dialogs* failure_dialogs = asks_unattended(args) ? static_cast<pd::Dialogs*>(&no_dialogs) : &dialogs;

    auto parsed = parse_args(args, base_paths(program_dir));
    if (!parsed) {
        show_fatal_error(parsed.error().message, *failure_dialogs);
        return 1;
    }
    LaunchOptions& options = *parsed;
    if (options.help) {
        const std::string usage = usage_text();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (const Status checked = check_options(options); !checked) {
        show_fatal_error(checked.error().message, *failure_dialogs);
        return 1;
    }
    pd::Dialogs& run_dialogs = options.visible ? dialogs : no_dialogs;
    if (const Status started = start(options, run_dialogs); !started) {
        show_fatal_error(started.error().message, run_dialogs);
        return 1;
    }
    return 0;
}

}  // namespace kq::main
