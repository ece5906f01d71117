#pragma once
// The local configuration kq.local.toml (the path of the player's disc
// image), the check of the disc it names, the first-run choice of a disc
// image, and the fatal message of a failed start.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "engine/platform_dialogs.hpp"

namespace kq::main {

// The title of the game's window and of its message boxes.
inline constexpr std::string_view kWindowTitle = "Zendrak World on the kq engine";

// The message that ends a first-run choice without a disc; it shows no box.
inline constexpr std::string_view kNoDiscChosen = "no disc image was chosen";

struct LocalConfig {
    // The disc image, already resolved: a relative path in the file is taken
    // relative to the folder of the configuration file.
    std::filesystem::path disc_image;

    static Result<LocalConfig> load(const std::filesystem::path& config_path);
};

// The one line kq.local.toml holds for `disc_image`, newline included. The
// path is a TOML basic string: backslashes, double quotes and control
// characters are escaped, so that it reads back as the same path.
std::string config_line(const std::filesystem::path& disc_image);

// The first-run test: the configuration exists, loads and names a usable disc.
Status check_local_config(const std::filesystem::path& config_path);

// Opens and indexes the image and identifies its boot executable.
Status check_disc_image(const std::filesystem::path& path);

// The first-run dialog: asks for a disc image until a usable one is chosen
// (and written to the configuration) or the player gives up.
Status choose_disc_image(const std::filesystem::path& config_path, platform_dialogs::Dialogs& dialogs);

// Prints "kq-game: {message}" and, unless the player chose no disc, shows the
// error box "The game cannot start:".
void show_fatal_error(std::string_view message, platform_dialogs::Dialogs& dialogs);

}  // namespace kq::main
