/*
 * Finds out which disc image the game is to use and asks the player when the configuration gives
 * no usable one. Reading the file, checking the image and asking are separate steps, each
 * reporting failure as an error whose message is fit to show. The choice loop feeds the message of
 * one failed attempt into the text of the next box. A chosen path is written to the configuration
 * and then checked again through the file.
 */
#include "game/main/config.hpp"

#include <cstdio>
#include <toml++/toml.h>

#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/psx/exe.hpp"
#include "formats/state/save_file.hpp"

namespace kq::main {

namespace fs = std::filesystem;
namespace pd = platform_dialogs;

namespace {

constexpr std::string_view kChoiceExplained =
    "The game plays from your own disc image of Zendrak World (Europe, ZEVA-48137), a raw .bin file. Choose it "
    "in the next window; the path is kept in kq.local.toml beside the game and checked at every start.";
constexpr std::string_view kLawfulCopy =
    "You must lawfully possess an original game copy and have the right to use it.";
constexpr std::string_view kDialogTitle = "Choose your disc image of Zendrak World";

// The reason a configuration file gives no disc_image, or its value.
Result<std::string> read_disc_image_key(const fs::path& config_path) {
    KQ_TRY(const std::vector<std::uint8_t> bytes, save_file::os_file_system().read(config_path));
    const std::string text(bytes.begin(), bytes.end());
#if TOML_EXCEPTIONS
    // toml++ either throws or returns a result, depending on this build setting; both branches
    // give the same message with line and column.
    toml::table table;
    try {
        table = toml::parse(text, config_path.string());
    } catch (const toml::parse_error& e) {
        return invalid_data("{} at line {}, column {}", e.description(), e.source().begin.line,
                            e.source().begin.column);
    }
#else
    toml::parse_result parsed = toml::parse(text, config_path.string());
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        return invalid_data("{} at line {}, column {}", e.description(), e.source().begin.line,
                            e.source().begin.column);
    }
    toml::table table = std::move(parsed).table();
#endif
    const toml::node* node = table.get("disc_image");
    if (node == nullptr) return invalid_data("missing field `disc_image`");
    // Takes a TOML string only, without conversion, so disc_image = 5 is refused.
    const auto value = node->value_exact<std::string>();
    if (!value) return invalid_data("disc_image must be a string");
    return *value;
}

std::unexpected<Error> not_the_game(const fs::path& path) {
    return invalid_data(
        "{} is not Zendrak World for the PlayStation, European release (ZEVA-48137). Other regions and other "
        "games do not work.",
        path.string());
}

}  // namespace

Result<LocalConfig> LocalConfig::load(const fs::path& config_path) {
    auto key = read_disc_image_key(config_path);
    if (!key) {
        // The advice is added to every cause, whether the file cannot be read, does not parse or
        // lacks the key.
        return with_message(key.error(), fmt::format("{}: {}. Copy kq.local.example.toml to kq.local.toml and set "
                                                     "disc_image",
                                                     config_path.string(), key.error().message));
    }
    fs::path disc_image(*key);
    // Keeps the meaning of the file independent of the working directory: discs/a.bin in
    // /kq/kq.local.toml becomes /kq/discs/a.bin. Whether the image exists is not looked at here.
    if (disc_image.is_relative()) disc_image = config_path.parent_path() / disc_image;
    return LocalConfig{std::move(disc_image)};
}

std::string config_line(const fs::path& disc_image) {
    const std::string raw = disc_image.string();
    const std::string text = disc::lossy_utf8(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    std::string line = "disc_image = \"";
    for (const char c : text) {
        // A plain char may be signed: byte 0xC3 would then be -61, pass the test for values below
        // 0x20 and be escaped by mistake.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            // A Windows path such as C:\a.bin is written as C:\\a.bin, since a single backslash
            // would start an escape in a TOML basic string.
            case '\\': line += "\\\\"; break;
            case '"': line += "\\\""; break;
            case '\b': line += "\\b"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\f': line += "\\f"; break;
            case '\r': line += "\\r"; break;
            default:
                if (u < 0x20 || u == 0x7f)
                    line += fmt::format("\\u{:04X}", static_cast<unsigned>(u));
                else
                    line += c;
        }
    }
    line += "\"\n";
    return line;
}

Status check_local_config(const fs::path& config_path) {
    std::error_code ec;
    // The error code overload reports a failure without throwing.
    const fs::file_status status = fs::status(config_path, ec);
    // Only a missing file gets this friendlier reason, which opens the first-run box; other
    // troubles go on to load and keep their own message.
    if (status.type() == fs::file_type::not_found) return not_found("No disc image has been chosen yet.");
    KQ_TRY(const LocalConfig config, LocalConfig::load(config_path));
    return check_disc_image(config.disc_image);
}

Status check_disc_image(const fs::path& path) {
    // Puts the image's path before the reason, for failures to read the image; a readable disc of
    // another game gets not_the_game instead.
    const auto failed = [&](const Error& e) {
        return with_message(e, fmt::format("{}: {}", path.string(), e.message));
    };
    auto image = disc::open_image_path(path);
    if (!image) return failed(image.error());
    auto index = disc::build_index(*image);
    if (!index) return failed(index.error());
    auto entry = disc::find_file(*index, exe::kBootPath);
    // An image that can be indexed but lacks the boot file is taken as another game, not as a read
    // failure.
    if (!entry) return not_the_game(path);
    auto bytes = disc::read_extent(*image, entry->lba, entry->size);
    if (!bytes) return failed(bytes.error());
    // A digest that cannot be computed says why; a file of no known row is
    // another game.
    const auto digest = exe::sha1_hex(*bytes);
    if (!digest) return failed(digest.error());
    if (!exe::identify_layout(*bytes)) return not_the_game(path);
    return {};
}

Status choose_disc_image(const fs::path& config_path, pd::Dialogs& dialogs) {
    const Status first = check_local_config(config_path);
    // A usable configuration returns before any dialog, so later starts ask nothing.
    if (first) return {};
    std::string reason = first.error().message;
    while (true) {
        std::string text = fmt::format("{}\n\n{}\n\n{}", reason, kChoiceExplained, kLawfulCopy);
        // Without a file dialog the box still appears, now with instructions for editing the
        // configuration by hand.
        const std::optional<std::string> unavailable = dialogs.file_dialog_unavailable();
        if (unavailable) {
            text += fmt::format(
                "\n\nNo file dialog can be opened here: {}. Write the path of your disc image into {} as "
                "disc_image (see kq.local.example.toml).",
                *unavailable, config_path.string());
        }
        const Result<pd::BoxAnswer> answer =
            dialogs.show_message_box(pd::MessageBoxRequest{.title = std::string(kWindowTitle),
                                                           .text = std::move(text),
                                                           .level = pd::BoxLevel::Error,
                                                           .buttons = pd::BoxButtons::OkCancel});
        // A box that cannot be shown asked nothing: the reason stays the failure.
        if (!answer) return with_message(answer.error(), fmt::format("{} ({})", reason, answer.error().message));
        // Without a file dialog even Ok ends the choice here, because there is nothing to open
        // next.
        if (*answer != pd::BoxAnswer::Ok || unavailable) return invalid_data("{}", kNoDiscChosen);

        KQ_TRY(const std::optional<fs::path> picked,
               dialogs.open_file(pd::FileDialogRequest{
                   .title = std::string(kDialogTitle),
                   .filters = {{"Disc image", {"bin", "img"}}, {"All files", {"*"}}},
               }));
        if (!picked) return invalid_data("{}", kNoDiscChosen);

        const Status usable = check_disc_image(*picked);
        if (!usable) {
            // The next box shows why this image was refused; nothing has been written, so the
            // configuration file is unchanged.
            reason = usable.error().message;
            continue;
        }

        const std::string line = config_line(*picked);
        const Status written = save_file::os_file_system().write_synced(
            config_path, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
        if (!written) {
            return with_message(written.error(),
                                fmt::format("cannot write {}: {}", config_path.string(), written.error().message));
        }
        // Checks through the written file rather than the picked path, so success means that the
        // next start can load the same configuration.
        return check_local_config(config_path);
    }
}

void show_fatal_error(std::string_view message, pd::Dialogs& dialogs) {
    // Printed before any box, so the message reaches the output even if the box fails or waits for
    // the player.
    fmt::print(stdout, "kq-game: {}\n", message);
    std::fflush(stdout);
    // Compares the whole text, so this message must arrive without a prefix, as choose_disc_image
    // returns it. The player has just cancelled and needs no second box.
    if (message == kNoDiscChosen) return;
    // The message is already printed; a box that cannot be shown adds nothing.
    (void)dialogs.show_message_box(pd::MessageBoxRequest{.title = std::string(kWindowTitle),
                                                         .text = fmt::format("The game cannot start:\n\n{}", message),
                                                         .level = pd::BoxLevel::Error,
                                                         .buttons = pd::BoxButtons::Ok});
}

}  // namespace kq::main
