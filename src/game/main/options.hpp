#pragma once
// The command line of kq-game: the base paths beside the program, the walk of
// the arguments into one record of launch options, the checks of their
// combinations and the usage text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/number.hpp"
#include "formats/state/save.hpp"

namespace kq::main {

// The files the program keeps beside itself.
struct BasePaths {
    std::filesystem::path config;  // kq.local.toml
    std::filesystem::path save;    // saves/slot1.json
};

BasePaths base_paths(const std::filesystem::path& program_dir);

// The folder that holds the running program (never the current folder);
// `argv0` is used only when the system cannot name the program file.
std::filesystem::path program_dir(const char* argv0);

enum class BattleResult { Won, Fled, Lost };

enum class Mode { Title, Scene, MapId, Map, Model, Tim };

struct PstatPreset {
    std::uint8_t index = 0;
    std::uint8_t value = 0;
    bool operator==(const PstatPreset&) const = default;
};

// A card id or an item id with a count.
struct CountPreset {
    std::uint8_t id = 0;
    std::uint8_t count = 0;
    bool operator==(const CountPreset&) const = default;
};

struct PartnerStats {
    std::uint16_t hp = 0;
    std::uint16_t mp = 0;
    std::uint16_t offense = 0;
    std::uint16_t defense = 0;
    std::uint16_t speed = 0;
    std::uint16_t brains = 0;
    bool operator==(const PartnerStats&) const = default;
};

struct ScriptCall {
    std::uint16_t script = 0;
    std::uint16_t section = 0;
    bool operator==(const ScriptCall&) const = default;
};

// `--anim`: an animation index, or the rest pose (`none`).
struct AnimChoice {
    std::optional<std::uint8_t> index;  // empty: the rest pose
    bool operator==(const AnimChoice&) const = default;
};

// Every optional value is absent until its option is seen; a repeated
// single-valued option replaces the earlier value, repeatable ones append.
struct LaunchOptions {
    std::filesystem::path config_path;
    std::filesystem::path save_path;
    bool save_path_explicit = false;  // given with --save-file

    bool help = false;

    std::optional<std::string> tim;
    std::optional<std::string> map;
    std::optional<std::uint16_t> map_id;
    std::optional<std::string> model;
    std::optional<std::string> slot;
    std::optional<AnimChoice> anim;
    std::optional<std::uint32_t> ticks;

    std::optional<std::uint16_t> scene;
    std::optional<std::uint64_t> exit;
    std::string partner = "VELK";
    std::optional<std::string> partner_at;
    std::optional<std::string> tamer_at;
    std::optional<std::string> walk;
    std::optional<std::string> mouse;
    bool npcs = false;
    std::vector<PstatPreset> pstats;
    std::vector<std::uint16_t> triggers;
    std::vector<CountPreset> cards;  // counts already capped at 9
    std::optional<std::int16_t> hour;
    std::optional<std::int16_t> poop_level;
    std::optional<std::uint8_t> lives;
    std::optional<std::int16_t> evo_timer;
    std::optional<PartnerStats> partner_stats;
    std::vector<CountPreset> items;
    std::optional<std::int32_t> money;
    std::optional<std::uint16_t> merit;
    std::optional<ScriptCall> call;
    std::optional<std::vector<std::uint8_t>> moves;
    std::optional<BattleResult> battle_result;
    std::optional<std::uint8_t> curling_result;  // 0 lost, 1 won, 2 perfect

    bool title = false;
    std::optional<std::filesystem::path> load;
    // The save read from the --load file by check_options; the run continues
    // from it as a scene on its current map and exit.
    std::optional<save::Save> loaded_save;

    std::uint64_t block = 0;
    std::uint64_t palette = 0;
    std::optional<std::uint32_t> smoke;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::filesystem::path> record;
    bool hidden = false;
    bool show = false;
    bool mute = false;
    bool no_movies = false;

    // Set by check_options.
    bool visible = false;
    Mode mode = Mode::Title;
};

inline constexpr std::string_view kDefaultTimPath = "/ETCNA/TITLE256.TIM";

// Walks the arguments after the program name once, left to right. `--help`
// ends the walk at once with `help` set. A last argument that is no flag
// needs a value it does not have, whether or not it names an option.
Result<LaunchOptions> parse_args(std::span<const std::string> args, const BasePaths& base);

// The checks after the walk, in their order; they fill `visible` and `mode`.
// A `--load` file is read here (a scene run on the save's map and exit).
Status check_options(LaunchOptions& options);

// The text --help prints: the synopsis line, then the paragraph explaining it.
std::string usage_text();
std::string usage_synopsis();

// The names of every option the walk accepts, flags included.
std::vector<std::string_view> option_names();

// Whether the arguments ask for an unattended run (--smoke, --screenshot,
// --record or --hidden appear); decided without the walk, so that a run
// whose arguments fail to parse is still known to be unattended.
bool asks_unattended(std::span<const std::string> args);

// Whether walked options ask for an unattended run: one that nobody watches
// to its end, so that a modal box would hang it (--show only shows the window).
bool unattended(const LaunchOptions& options);

// Number syntax of the command line (base/number.hpp). Decimal accepts a
// leading '+', and '-' only for signed types; `parse_number` also takes a
// `0x` prefix for hexadecimal. Values that do not fit are errors.
using number::parse_decimal;
using number::parse_number;

}  // namespace kq::main
