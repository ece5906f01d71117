/*
 * Turns the command line into one LaunchOptions record in two stages. parse_args walks the words
 * and looks each one up in kOptions, whose entry checks and stores that option's own value;
 * check_options then judges the options together, reads a save to continue from, and derives
 * visibility and mode. The second stage depends on the first having finished, since a conflict may
 * involve words in any order. The usage synopsis draws its value names from the same table, while
 * the layout of its brackets and the explaining paragraph are kept by hand. Apart from the
 * program's own link and the --load file, nothing is read from disk here.
 */
#include "game/main/options.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <type_traits>
#include <unistd.h>

#include "base/split.hpp"
#include "formats/state/save_file.hpp"

namespace kq::main {

namespace fs = std::filesystem;

// Only joins names to the folder and does not look at the disk, so neither file has to exist yet.
// parse_args puts both paths in as defaults before it reads any option.
BasePaths base_paths(const fs::path& program_dir) {
    return BasePaths{.config = program_dir / "kq.local.toml", .save = program_dir / "saves" / "slot1.json"};
}

fs::path program_dir(const char* argv0) {
    std::error_code ec;
    // On Linux this link names the running executable itself, so the result does not depend on how
    // the program was started or on the folder it was started from.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.has_parent_path()) return self.parent_path();
    fs::path given = argv0 != nullptr ? fs::path(argv0) : fs::path();
    // This call also resets `ec`, which may still hold the failure of the link read, so the test
    // below speaks of this step alone. If it fails, the path is used as given.
    fs::path absolute = fs::absolute(given, ec);
    if (ec) absolute = given;
    return absolute.parent_path();
}

// ---------------------------------------------------------------------------
// The option table: the walk and the usage text both read it.

namespace {

using Setter = Status (*)(LaunchOptions&, std::string_view value);

// One row per accepted option. An empty `value` does more than shape the usage text: parse_args
// takes it as the sign that no following word belongs to the option. The setter is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct OptionSpec {
    std::string_view name;
    std::string_view value;  // the value's name in the usage text; empty for a flag
    Setter set;
};

// The field's type sets the accepted range: for a 16-bit unsigned field such as map_id, 65535 is
// stored and 65536 is an error. The field is written only after the parse succeeds, so a bad value
// leaves it as it was.
template <typename T>
Status set_decimal(std::optional<T>& field, std::string_view value) {
    KQ_TRY(const T v, parse_decimal<T>(value));
    field = v;
    return {};
}

// Shared by --card and --item, which differ in two switches: items may give the id in hexadecimal,
// and cards have their count capped. `--card 12=15` appends {12, 9}, while `--item 0x1F=15`
// appends {31, 15}. Entries are appended as they come, so the same id given twice stays as two
// entries.
Status parse_count_preset(std::vector<CountPreset>& list, std::string_view value, std::string_view option, bool hex_id,
                          bool cap_at_nine) {
    const auto pair = split::once(value, '=');
    if (!pair) return invalid_data("{} expects ID=COUNT", option);
    KQ_TRY(const std::uint8_t id,
           hex_id ? parse_number<std::uint8_t>(pair->first) : parse_decimal<std::uint8_t>(pair->first));
    KQ_TRY(std::uint8_t count, parse_decimal<std::uint8_t>(pair->second));
    // The cap comes after the parse into eight bits, so a count of 200 becomes 9 but a count of
    // 300 is already an error.
    if (cap_at_nine) count = std::min<std::uint8_t>(count, 9);
    list.push_back(CountPreset{id, count});
    return {};
}

// Only records the request; parse_args looks at `help` after each flag and stops the walk there.
Status flag_help(LaunchOptions& o, std::string_view) {
    o.help = true;
    return {};
}

// Names must be unique, because find_option returns the first match and a second row of the same
// name would never be reached. A new option needs a row here to be accepted, and a piece in
// kSynopsis to show up in the synopsis.
constexpr OptionSpec kOptions[] = {
    // Flags.
    {"--help", "", flag_help},
    {"--npcs", "",
     [](LaunchOptions& o, std::string_view) -> Status {
         o.npcs = true;
         return {};
     }},
    {"--mute", "",
     [](LaunchOptions& o, std::string_view) -> Status {
         o.mute = true;
         return {};
     }},
    {"--show", "",
     [](LaunchOptions& o, std::string_view) -> Status {
         o.show = true;
         return {};
     }},
    {"--title", "",
     [](LaunchOptions& o, std::string_view) -> Status {
         o.title = true;
         return {};
     }},
    {"--hidden", "",
     [](LaunchOptions& o, std::string_view) -> Status {
         o.hidden = true;
         return {};
     }},
    {"--no-movies", "",
     [](LaunchOptions& o, std::string_view) -> Status {
         o.no_movies = true;
         return {};
     }},
    // Options with a value.
    {"--config", "FILE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // Replaces the default path that parse_args stored before the walk.
         o.config_path = fs::path(v);
         return {};
     }},
    {"--tim", "/ISO/PATH.TIM",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.tim = std::string(v);
         return {};
     }},
    {"--map", "/ISO/PATH.MAP",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.map = std::string(v);
         return {};
     }},
    {"--map-id", "ID", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.map_id, v); }},
    {"--model", "TYPE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.model = std::string(v);
         return {};
     }},
    {"--slot", "tamer|partner",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.slot = std::string(v);
         return {};
     }},
    {"--anim", "N|none",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // The word `none` stores a choice with an empty index, which is not the same as leaving
         // the option out: then `anim` itself is empty. `--anim 3` stores index 3.
         if (v == "none") {
             o.anim = AnimChoice{};
             return {};
         }
         KQ_TRY(const std::uint8_t n, parse_decimal<std::uint8_t>(v));
         o.anim = AnimChoice{n};
         return {};
     }},
    {"--ticks", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.ticks, v); }},
    {"--scene", "MAP_ID", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.scene, v); }},
    {"--exit", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.exit, v); }},
    {"--partner", "TYPE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // Stored as plain text without a look at its content, as are --model, --partner-at,
         // --tamer-at, --walk and --mouse, so a malformed value of these does not stop the walk.
         o.partner = std::string(v);
         return {};
     }},
    {"--partner-at", "PX,PY",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.partner_at = std::string(v);
         return {};
     }},
    {"--tamer-at", "X,Z",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.tamer_at = std::string(v);
         return {};
     }},
    {"--walk", "PAD:TICKS,..",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.walk = std::string(v);
         return {};
     }},
    {"--mouse", "TICK:STEP,..",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.mouse = std::string(v);
         return {};
     }},
    {"--pstat", "INDEX=VALUE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         const auto pair = split::once(v, '=');
         if (!pair) return invalid_data("--pstat expects INDEX=VALUE");
         // The index is parsed into a wide type so that a number such as 300 reaches the range
         // check and gets its own message. The value has no such step: above 255 it fails in the
         // parse.
         KQ_TRY(const std::uint64_t index, parse_decimal<std::uint64_t>(pair->first));
         if (index > 255) return invalid_data("pstat index must be below 256");
         KQ_TRY(const std::uint8_t value, parse_decimal<std::uint8_t>(pair->second));
         o.pstats.push_back(PstatPreset{static_cast<std::uint8_t>(index), value});
         return {};
     }},
    {"--trigger", "N",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // Accepts decimal and 0x numbers, so `0x10` and `16` name the same trigger. Each use of
         // the option adds one more entry.
         KQ_TRY(const std::uint16_t n, parse_number<std::uint16_t>(v));
         o.triggers.push_back(n);
         return {};
     }},
    {"--card", "ID=COUNT",
     [](LaunchOptions& o, std::string_view v) { return parse_count_preset(o.cards, v, "--card", false, true); }},
    {"--hour", "H",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // A signed type lets -1 parse and then fail with the range message, the same one that 24
         // gets.
         KQ_TRY(const std::int16_t h, parse_decimal<std::int16_t>(v));
         if (h < 0 || h > 23) return invalid_data("hour must be 0..23");
         o.hour = h;
         return {};
     }},
    {"--poop-level", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.poop_level, v); }},
    {"--lives", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.lives, v); }},
    {"--evo-timer", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.evo_timer, v); }},
    {"--partner-stats", "HP,MP,OFF,DEF,SPEED,BRAINS",
     [](LaunchOptions& o, std::string_view v) -> Status {
         const auto parts = split::all(v, ',');
         // Exactly six numbers are required, since a partial set could not be told apart from real
         // zeros once stored.
         if (parts.size() != 6) return invalid_data("--partner-stats expects HP,MP,OFF,DEF,SPEED,BRAINS");
         std::uint16_t values[6] = {};
         for (std::size_t i = 0; i < 6; ++i) {
             KQ_TRY(values[i], parse_decimal<std::uint16_t>(parts[i]));
         }
         // The values are matched to the fields by position, so the order in the usage text, in
         // this list and in the PartnerStats declaration must stay the same. Nothing is stored
         // unless all six have parsed.
         o.partner_stats = PartnerStats{values[0], values[1], values[2], values[3], values[4], values[5]};
         return {};
     }},
    {"--item", "ID=COUNT",
     [](LaunchOptions& o, std::string_view v) { return parse_count_preset(o.items, v, "--item", true, false); }},
    {"--money", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.money, v); }},
    {"--merit", "N", [](LaunchOptions& o, std::string_view v) { return set_decimal(o.merit, v); }},
    {"--call", "SCRIPT:SECTION",
     [](LaunchOptions& o, std::string_view v) -> Status {
         const auto pair = split::once(v, ':');
         if (!pair) return invalid_data("--call expects SCRIPT:SECTION");
         // Both halves accept 0x numbers independently: `0x10:3` means script 16, section 3.
         KQ_TRY(const std::uint16_t script, parse_number<std::uint16_t>(pair->first));
         KQ_TRY(const std::uint16_t section, parse_number<std::uint16_t>(pair->second));
         o.call = ScriptCall{script, section};
         return {};
     }},
    {"--moves", "MOVE,..",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // The list is built aside and stored whole, so a bad entry leaves `moves` untouched. A
         // second --moves therefore replaces the first list, whereas a second --item or --card
         // adds to its list.
         std::vector<std::uint8_t> moves;
         for (const std::string_view part : split::all(v, ',')) {
             KQ_TRY(const std::uint8_t m, parse_decimal<std::uint8_t>(part));
             moves.push_back(m);
         }
         o.moves = std::move(moves);
         return {};
     }},
    {"--battle-result", "won|fled|lost",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // Each result has a second accepted spelling (win, flee, lose) that the usage text and
         // the error message do not mention. The match is exact, so `Won` is refused.
         if (v == "won" || v == "win")
             o.battle_result = BattleResult::Won;
         else if (v == "fled" || v == "flee")
             o.battle_result = BattleResult::Fled;
         else if (v == "lost" || v == "lose")
             o.battle_result = BattleResult::Lost;
         else
             return invalid_data("--battle-result expects won, fled or lost");
         return {};
     }},
    {"--curling-result", "lost|won|perfect",
     [](LaunchOptions& o, std::string_view v) -> Status {
         if (v == "lost")
             o.curling_result = 0;
         else if (v == "won")
             o.curling_result = 1;
         else if (v == "perfect")
             o.curling_result = 2;
         else
             return invalid_data("--curling-result expects lost, won or perfect");
         return {};
     }},
    {"--load", "FILE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // Only the path is kept during the walk. check_options opens the file, after it has ruled
         // out a conflict with --scene or --title.
         o.load = fs::path(v);
         return {};
     }},
    {"--save-file", "FILE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.save_path = fs::path(v);
         // The default path is already in `save_path` before the walk, so this flag is the only
         // way to tell a path given by the user from the default, even when both are equal.
         o.save_path_explicit = true;
         return {};
     }},
    {"--block", "N",
     [](LaunchOptions& o, std::string_view v) -> Status {
         // Written straight into the field, which starts at 0, so leaving the option out and
         // giving 0 are the same thing. --palette works the same way.
         KQ_TRY(o.block, parse_decimal<std::uint64_t>(v));
         return {};
     }},
    {"--palette", "N",
     [](LaunchOptions& o, std::string_view v) -> Status {
         KQ_TRY(o.palette, parse_decimal<std::uint64_t>(v));
         return {};
     }},
    {"--smoke", "FRAMES",
     [](LaunchOptions& o, std::string_view v) -> Status {
         KQ_TRY(const std::uint32_t frames, parse_decimal<std::uint32_t>(v));
         // Zero is refused here, so a present `smoke` means at least one frame. Its mere presence
         // also makes the run count as unattended and hides the window by default.
         if (frames == 0) return invalid_data("smoke frames must be positive");
         o.smoke = frames;
         return {};
     }},
    {"--screenshot", "FILE.png",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.screenshot = fs::path(v);
         return {};
     }},
    {"--record", "FILE",
     [](LaunchOptions& o, std::string_view v) -> Status {
         o.record = fs::path(v);
         return {};
     }},
};

// Compares whole names, so abbreviations and the `--name=value` form are not found. The result
// points into the constant table and stays valid for the whole run; null means no such option.
const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// The synopsis, piece by piece: each piece shows one option of the table with
// its value name (or the piece's own, where the synopsis names it apart).
struct SynopsisPiece {
    // The brackets and bars around an option live in `before` and `after`, spaces included,
    // because usage_synopsis adds no separator of its own between pieces.
    std::string_view before;
    std::string_view option;
    std::string_view after;
    // Left empty, the value name comes from the option table. The second --walk piece sets its
    // own, so the title chain shows PAD:FRAMES,.. where the scene shows PAD:TICKS,..
    std::string_view value = {};
};

// Brackets may span several pieces: the one opened before --tim is closed by the second bracket
// after --curling-result, and the one before --hidden closes after --show. Moving or removing a
// piece must keep them balanced.
constexpr SynopsisPiece kSynopsis[] = {
    {" [", "--config", "]"},
    {" [", "--tim", ""},
    {" | ", "--map", ""},
    {" | ", "--map-id", ""},
    {" | ", "--model", ""},
    {" [", "--slot", "]"},
    {" [", "--anim", "]"},
    {" [", "--ticks", "]"},
    {" | ", "--scene", ""},
    {" [", "--exit", "]"},
    {" [", "--partner", "]"},
    {" [", "--partner-at", "]"},
    {" [", "--tamer-at", "]"},
    {" [", "--walk", "]"},
    {" [", "--npcs", "]"},
    {" [", "--pstat", "].."},
    {" [", "--trigger", "].."},
    {" [", "--card", "].."},
    {" [", "--hour", "]"},
    {" [", "--poop-level", "]"},
    {" [", "--lives", "]"},
    {" [", "--partner-stats", "]"},
    {" [", "--item", "].."},
    {" [", "--money", "]"},
    {" [", "--merit", "]"},
    {" [", "--call", "]"},
    {" [", "--moves", "]"},
    {" [", "--battle-result", "]"},
    {" [", "--curling-result", "]]"},
    {" | ", "--title", ""},
    {" [", "--walk", "]", "PAD:FRAMES,.."},
    {" [", "--mouse", "]"},
    {" [", "--block", "]"},
    {" [", "--palette", "]"},
    {" [", "--smoke", "]"},
    {" [", "--screenshot", "]"},
    {" [", "--record", "]"},
    {" [", "--hidden", ""},
    {" | ", "--show", "]"},
    {" [", "--mute", "]"},
    {" [", "--no-movies", "]"},
};

// Adjacent literals join into one long line with no breaks, so each piece but the last has to end
// in a space. The option names in it are typed by hand and do not follow changes in kOptions.
constexpr std::string_view kUsageParagraph =
    "Without a mode the title chain runs, from the landing screen to the game start (--title asks for it by "
    "name). The viewers: --tim shows one TIM image of the disc (--block picks its image block, --palette its "
    "palette); --map shows the static background of one field map of the disc, --map-id the map with that id "
    "in the map table (--palette picks the palette); --model shows one creature model, which Left/Right turn "
    "and Up/Down switch to another animation (--slot loads it as the tamer or the partner, --anim picks the "
    "animation or the rest pose, --ticks advances the animation before it is shown). --scene starts the field "
    "scene on that map at the exit --exit with the partner --partner (VELK unless given); --load FILE "
    "continues from a save file as a scene instead. In a scene the arrows or WASD walk the boy, Shift stands "
    "for R1, Q for the triangle menu's Sleep (pad name sleep) and F feeds the first food in the bag (pad name "
    "feed). The debug presets of a scene: --partner-at and --tamer-at place the partner and the tamer, --npcs "
    "places the map's whole NPC table, --pstat sets a script variable, --trigger sets a script trigger bit "
    "(0x for hexadecimal), --card gives cards (at most 9 of one kind), --hour starts the clock at that hour, "
    "--poop-level and --lives set the partner's poop level and lives, --partner-stats its stats, --item puts "
    "items into the bag, --money and --merit set the money and the merit points, --call runs a script "
    "section once the map is idle, --moves equips moves, --battle-result ends every battle and "
    "--curling-result every curling match that way. --walk gives scripted pad input (the counts are 50 Hz "
    "frames until the new-game scene in the title chain), --mouse scripted mouse input. --smoke runs that "
    "many frames, --screenshot saves a PNG picture and --record records the frames and the sound; these runs "
    "stay hidden unless --show, and --hidden keeps the window hidden in any run. Music plays in scenes unless "
    "--mute or the window is hidden. The title chain plays the opening movies unless --no-movies; Start skips "
    "them. --config names the configuration file in place of kq.local.toml beside the game. Escape exits.";

}  // namespace

// Joins the pieces in table order after the program name. The text starts `kq-game [--config FILE]
// [--tim /ISO/PATH.TIM | --map /ISO/PATH.MAP`, with `FILE` and the two paths taken from kOptions.
std::string usage_synopsis() {
    std::string text = "kq-game";
    for (const SynopsisPiece& piece : kSynopsis) {
        const OptionSpec* spec = find_option(piece.option);
        text += piece.before;
        text += piece.option;
        // The piece's own value name wins, then the table's. A flag, or a name the table does not
        // hold, ends up with an empty value and is printed alone.
        const std::string_view value = !piece.value.empty() ? piece.value : spec != nullptr ? spec->value : "";
        if (!value.empty()) {
            text += ' ';
            text += value;
        }
        text += piece.after;
    }
    return text;
}

// The views refer to string literals of the constant table, so they outlive the returned vector.
// The order is that of the table.
std::vector<std::string_view> option_names() {
    std::vector<std::string_view> names;
    for (const OptionSpec& spec : kOptions) names.push_back(spec.name);
    return names;
}

std::string usage_text() { return usage_synopsis() + "\n\n" + std::string(kUsageParagraph) + "\n"; }

// Looks at every word without knowing its role, so `--hidden` counts even where the walk would
// take it as another option's value. The four names must match the four fields tested in the
// function below.
bool asks_unattended(std::span<const std::string> args) {
    return std::ranges::any_of(args, [](const std::string& a) {
        return a == "--smoke" || a == "--screenshot" || a == "--record" || a == "--hidden";
    });
}

bool unattended(const LaunchOptions& o) {
    return o.smoke.has_value() || o.screenshot.has_value() || o.record.has_value() || o.hidden;
}

// Each step consumes one word for a flag and two for an option with a value, and the first error
// ends the walk. Conflicts between options are not looked at here; that is left to check_options.
Result<LaunchOptions> parse_args(std::span<const std::string> args, const BasePaths& base) {
    LaunchOptions options;
    // The defaults go in before the walk so that --config and --save-file simply overwrite them.
    options.config_path = base.config;
    options.save_path = base.save;
    std::size_t i = 0;
    while (i < args.size()) {
        const std::string& arg = args[i];
        const OptionSpec* spec = find_option(arg);
        if (spec != nullptr && spec->value.empty()) {
            KQ_CHECK(spec->set(options, {}));
            // Returns success at once, so later words are not checked at all. An error in an
            // earlier word has already ended the walk before this point.
            if (options.help) return options;
            i += 1;
            continue;
        }
        // Tested before the name, so a lone unknown word at the end is reported as lacking a
        // value, while the same word followed by another is reported as unknown.
        if (i + 1 >= args.size()) return invalid_data("{} requires a value", arg);
        if (spec == nullptr) return invalid_data("unknown argument {}", arg);
        // The next word is taken as the value whatever it looks like: `--map --mute` sets the map
        // path to `--mute` and does not mute.
        KQ_CHECK(spec->set(options, args[i + 1]));
        i += 2;
    }
    return options;
}

// ---------------------------------------------------------------------------
// Checks after the walk

namespace {

// A save to continue from: the run becomes a scene on the map and by the
// exit the save's trail names as current.
void apply_launch_save(LaunchOptions& options, save::Save loaded) {
    // The trail is read before the save is moved into the options, since a moved-from object can
    // no longer be relied on for it. An --exit given on the command line is overwritten.
    options.scene = loaded.state.game.trail.screen;
    options.exit = loaded.state.game.trail.exit;
    options.loaded_save = std::move(loaded);
}

}  // namespace

// Works on the record in place and is meant to run once per record: with --load, step 1 fills in
// `scene`, and a second call would then take that for a conflicting --scene.
Status check_options(LaunchOptions& o) {
    // 1. A save to continue from.
    if (o.load) {
        // Comes before the read, so a conflict is reported without opening the file, and before
        // `scene` is filled from the save.
        if (o.scene || o.title) return invalid_data("--load replaces --scene and --title");
        KQ_TRY(save::Save loaded, save_file::read_save(*o.load));
        apply_launch_save(o, std::move(loaded));
    }
    const bool scene_run = o.scene.has_value() || o.load.has_value();

    // 2, 3. Window visibility.
    if (o.hidden && o.show) return invalid_data("use either --hidden or --show, not both");
    // --show wins over the switches that hide the window by default: `--smoke 60` runs hidden,
    // `--smoke 60 --show` runs in a visible window.
    o.visible = o.show || (!o.hidden && !o.record && !o.screenshot && !o.smoke);

    // 4. The mode.
    const bool title_chain = o.title || (!o.map_id && !o.map && !o.model && !o.tim && !scene_run);
    // Counts the modes asked for: `--scene 5 --title` gives 2 and is refused, and so does --load
    // together with --map. A run with --tim alone gives 0.
    const int modes = int{title_chain} + int{scene_run} + int{o.map_id.has_value()} + int{o.map.has_value()} +
                      int{o.model.has_value()};
    if (modes > 1) return invalid_data("use only one of --map, --map-id, --model, --scene and --title");
    if (!o.tim) o.tim = std::string(kDefaultTimPath);
    // At most one of the counted modes is set by now, so the order of these tests does not change
    // the outcome. Mode::Tim remains when none of them is, which means that --tim was given.
    if (o.model)
        o.mode = Mode::Model;
    else if (scene_run)
        o.mode = Mode::Scene;
    else if (title_chain)
        o.mode = Mode::Title;
    else if (o.map_id)
        o.mode = Mode::MapId;
    else if (o.map)
        o.mode = Mode::Map;
    else
        o.mode = Mode::Tim;

    // 5. Scene-only and walk options.
    if ((o.partner_at || o.tamer_at || o.npcs) && !scene_run) {
        return invalid_data("--partner-at, --tamer-at and --npcs apply to --scene only");
    }
    // `title_chain` rather than `title` is tested, so --walk also works in a run that names no
    // mode.
    if (o.walk && !scene_run && !title_chain) return invalid_data("--walk applies to --scene and --title only");

    // 6. Model-viewer options.
    if (!o.model && (o.slot || o.anim || o.ticks.value_or(0) != 0)) {
        return invalid_data("--slot, --anim and --ticks apply to --model only");
    }
    return {};
}

}  // namespace kq::main
