/*
 * Turns the launch options and an opened disc into a scene that can run, then hands it to the app.
 * Data flows one way: the disc gives GameData, a map is entered with it, both move into a
 * SceneBuild, and the game state inside that build is filled from a save or by the new-game
 * scripts before most presets are laid over it. The map's head script runs after the presets, so
 * it acts on the state they leave. insert_scene then splits the build into app resources and adds
 * the plugins and systems.
 */
#include "game/main/scene_build.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fmt/format.h>

#include "base/split.hpp"
#include "disc/image.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/battle/combat.hpp"
#include "formats/battle/move_techniques.hpp"
#include "formats/battle/moves.hpp"
#include "formats/psx/exe.hpp"
#include "formats/script/entity_text.hpp"
#include "game/main/disc_files.hpp"
#include "game/minigames/curling_view.hpp"
#include "game/minigames/fishing_view.hpp"
#include "game/pause_view.hpp"
#include "game/props/boss_view.hpp"
#include "game/props/chest_view.hpp"
#include "game/scene_view/camera_sync.hpp"
#include "game/scene_view/care_systems.hpp"
#include "game/scene_view/creatures.hpp"
#include "game/scene_view/effect_models.hpp"
#include "game/scene_view/effect_particles.hpp"
#include "game/scene_view/effect_screen.hpp"
#include "game/scene_view/effect_sprites.hpp"
#include "game/scene_view/evolution_scene.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_head.hpp"
#include "game/scene_view/map_view.hpp"
#include "game/scene_view/pile_props.hpp"
#include "game/scene_view/save_writer.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/scene_view/scene_layers.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/scene_view/trace.hpp"
#include "game/story/ending_view.hpp"
#include "game/story/naming_view.hpp"
#include "game/story/shop_view.hpp"
#include "game/story/title_view.hpp"
#include "game/story/yova_view.hpp"
#include "game/tournament_view/tournament_run.hpp"
#include "game/world/map_entry.hpp"
#include "game/world/training_scene.hpp"
#include "game/world/world.hpp"

namespace kq::main {

namespace {

constexpr std::uint16_t kNewGameSection = 238;
constexpr std::uint16_t kNewGameScript = 193;
constexpr std::uint16_t kNewGameScriptSection = 55;
constexpr std::uint32_t kNewGameFrames = 5000;
// A partner's move slots hold codes, not move numbers: the code is this base plus the technique's
// place in the kind's record, so place 0 gives 46 and place 3 gives 49.
constexpr std::uint8_t kFirstTechniqueCode = 46;
constexpr std::size_t kFinisherSlot = 3;

Result<double> parse_float(std::string_view text) {
    if (text.empty()) return invalid_data("cannot parse float from empty string");
    // from_chars takes no leading plus, so one is dropped here: "+1.5" reads as 1.5, and a lone
    // "+" leaves empty text that from_chars refuses.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return invalid_data("invalid float literal");
    return value;
}

// The walk queue of `--walk`.
Result<std::optional<scene_view::WalkQueue>> walk_queue(const LaunchOptions& options) {
    if (!options.walk) return std::optional<scene_view::WalkQueue>{};
    KQ_TRY(const auto steps, entity_text::parse_walk_script(*options.walk));
    scene_view::WalkQueue queue;
    for (const entity_text::WalkStep& step : steps) queue.push_back({step.pad, step.ticks});
    return std::optional<scene_view::WalkQueue>(std::move(queue));
}

std::string text_of(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The kind's technique places that teach move `m` (44 stands for 48 and 55
// for 57 as well, as the learned set pairs them).
std::optional<std::size_t> technique_place(const partner::TechniqueRecord& record, std::uint8_t m) {
    for (std::size_t i = 0; i < partner::kTechniquesPerKind; ++i) {
        const std::uint8_t id = record.id(i);
        // The pairs are matched both ways, and the first place that fits wins. A record with 48 at
        // place 5 and no 44 or 48 before it gives 5 for a request of 44 or 48.
        if (id == m || (m == 44 && id == 48) || (m == 48 && id == 44) || (m == 55 && id == 57) ||
            (m == 57 && id == 55)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string technique_list(const partner::TechniqueRecord& record) {
    std::vector<std::uint8_t> ids;
    for (std::size_t i = 0; i < partner::kTechniquesPerKind; ++i) {
        const std::uint8_t id = record.id(i);
        if (id != moves::kNoMove && std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
    }
    return fmt::format("{}", fmt::join(ids, ", "));
}

void apply_partner_stats(game_state::Partner& p, const PartnerStats& stats) {
    const auto s16 = [](std::uint16_t v) { return static_cast<std::int16_t>(v); };
    // Current and maximum values are set together, so the partner starts with full HP and MP.
    p.max_hp = p.hp = s16(stats.hp);
    p.max_mp = p.mp = s16(stats.mp);
    p.offense = s16(stats.offense);
    p.defense = s16(stats.defense);
    p.speed = s16(stats.speed);
    p.brains = s16(stats.brains);
}

std::uint8_t outcome_index(BattleResult result) {
    switch (result) {
        case BattleResult::Lost: return 0;
        case BattleResult::Fled: return 1;
        case BattleResult::Won: return 2;
    }
    return scene_view::kNone;
}

}  // namespace

Result<std::array<std::int32_t, 2>> parse_tamer_at(std::string_view text) {
    const auto pair = split::once(text, ',');
    if (!pair) return invalid_data("--tamer-at expects X,Z");
    KQ_TRY(const std::int32_t x, parse_decimal<std::int32_t>(pair->first));
    KQ_TRY(const std::int32_t z, parse_decimal<std::int32_t>(pair->second));
    return std::array<std::int32_t, 2>{x, z};
}

Result<map::Vec2d> parse_partner_at(std::string_view text) {
    const auto pair = split::once(text, ',');
    if (!pair) return invalid_data("--partner-at expects PX,PY");
    KQ_TRY(const double x, parse_float(pair->first));
    KQ_TRY(const double y, parse_float(pair->second));
    return map::Vec2d{x, y};
}

Status prepare_new_game(save::State& state, const vm::ScriptTable& scripts) {
    vm::ScriptMachine scratch;
    // The scripts run on a copy, so an error return below leaves the caller's state as it was.
    scratch.state = state;
    vm::NullHost host(scripts);
    vm::start_section(scratch, host, 0, kNewGameSection, 0);
    // The budget bounds a set-up script that never stops; the stopped flag alone tells a normal
    // end from a budget used up.
    for (std::uint32_t i = 0; i < vm::kStepBudget && !scratch.stopped; ++i) {
        KQ_TRY(const vm::Yield yielded, vm::step_alt(scratch, scripts));
        (void)yielded;  // the set-up runs to its end whatever the steps yield
    }
    if (!scratch.stopped) {
        return invalid_data("script {} section {} runs away at 0x{:x}", scratch.script, scratch.section, scratch.pc);
    }
    // The script is found by its number, so the table needs at least 194 entries; with fewer, this
    // phase is skipped and the first phase's result stands.
    if (scripts.dg.size() > kNewGameScript) {
        vm::start_section(scratch, host, kNewGameScript, kNewGameScriptSection, 0);
        // The frame result is dropped, so only an error from run_frame_alt itself ends the set-up
        // here. The machine carries on from the state the first section left.
        KQ_TRY(const vm::AltFrameResult ran, vm::run_frame_alt(scratch, scripts, kNewGameFrames));
        (void)ran;
    }
    // The byte the replaced state keeps: whether its clock runs.
    const bool running = state.game.clock.running;
    state = std::move(scratch.state);
    // Must follow the move above, which overwrites the flag along with the rest of the state.
    state.game.clock.running = running;
    return {};
}

// Works straight on the partner in the state: moves before a failing one stay written, and
// build_scene_on then returns the error and drops its build. A move goes from its number to a
// place in the kind's record and from there to a slot code, while the learned set takes the number
// itself.
Status learn_moves(save::State& state, const partner::Techniques& techniques, std::span<const std::uint8_t> moves) {
    game_state::Partner& partner = state.game.partner;
    const partner::TechniqueRecord record = techniques.record(partner.kind).value_or(partner::TechniqueRecord{});
    std::vector<std::uint8_t> equipped;
    for (const std::uint8_t m : moves) {
        const auto place = technique_place(record, m);
        if (!place)
            return invalid_data("the partner cannot learn move {}; its moves are {}", m, technique_list(record));
        const auto code = static_cast<std::uint8_t>(kFirstTechniqueCode + *place);
        if (moves::is_finisher(m)) {
            // The slot must be free, whether a loaded save or an earlier entry of the list filled
            // it, so naming a finisher twice fails too.
            if (partner.moves[kFinisherSlot] != moves::kNoMove) {
                return invalid_data("move {} is a finisher: slot 3 holds it already (Square in battle)", m);
            }
            partner.moves[kFinisherSlot] = code;
        } else if (equipped.size() < kFinisherSlot && std::ranges::find(equipped, code) == equipped.end()) {
            // A fourth ordinary move is not equipped but is still learned below. The same goes for
            // a repeated code: 44 and 48 find the same place, so asking for both fills one slot.
            equipped.push_back(code);
        }
        // The learned set holds the moves below 64.
        if (m < 64) KQ_CHECK(combat::learn_move(partner.learned, m));
    }
    // A list with ordinary moves replaces all three slots: two moves fill 0 and 1 and clear 2. A
    // list of finishers alone leaves these slots as they were.
    if (!equipped.empty()) {
        for (std::size_t slot = 0; slot < kFinisherSlot; ++slot) {
            partner.moves[slot] = slot < equipped.size() ? equipped[slot] : moves::kNoMove;
        }
    }
    return {};
}

Result<GameData> load_scene_data(const LaunchOptions& options, OpenedDisc& disc) {
    // 1. The boot executable.
    KQ_TRY(const Bytes exe_bytes, read_disc_file(disc.image, disc.index, exe::kBootPath));
    // 2. The image opened again for the data set, which keeps it.
    auto image = disc::open_image_path(disc.config.disc_image);
    if (!image) {
        return with_message(image.error(),
                            fmt::format("{}: {}", disc.config.disc_image.string(), image.error().message));
    }
    // The data set takes over this second image; disc.image stays with the caller and serves here
    // only to read the executable.
    return load_game_data(std::move(*image), exe_bytes, options.partner);
}

Result<SceneBuild> build_scene(const LaunchOptions& options, OpenedDisc& disc) {
    KQ_TRY(GameData data, load_scene_data(options, disc));
    return build_scene_on(options, std::move(data));
}

Result<SceneBuild> build_scene_on(const LaunchOptions& options, GameData data) {
    const save::Save* loaded = options.loaded_save ? &*options.loaded_save : nullptr;
    // 3. A save's partner, names and places.
    if (loaded) {
        KQ_CHECK(world::apply_save_partner(data, *loaded));
        // Comes after the save's partner is applied: load_game_data was given options.partner, and
        // the saved partner may be of another kind.
        KQ_CHECK(scene_view::load_creature_sounds(data, data.partner_type));
    }
    // 4, 5. The debug places.
    world::MapRequest request;
    // The map comes from the options alone, even with a loaded save: without them it is map 0 at
    // exit 0.
    request.map_id = options.scene.value_or(0);
    request.exit = options.exit.value_or(0);
    if (options.tamer_at) {
        KQ_TRY(request.tamer_at, parse_tamer_at(*options.tamer_at));
    }
    if (options.partner_at) {
        KQ_TRY(request.partner_pixel, parse_partner_at(*options.partner_at));
    }
    // 6. The hour of the map entry.
    request.hour = options.hour.value_or(loaded ? loaded->state.game.clock.hour : std::int16_t{8});
    // 7. The map, committed with its sound bank.
    data.whole_npc_table = options.npcs;
    KQ_TRY(world::EnteredMap entered, world::enter_map(data, request));
    // The bank number is read from the entered map, so this has to run before entered.scene is
    // moved into the build.
    KQ_CHECK(scene_view::load_map_sound_bank(data, entered.scene.entry.sound_bank_number()));
    // 8. The scripted pad input.
    KQ_TRY(std::optional<scene_view::WalkQueue> queue, walk_queue(options));
    // 9. The scene state and a fresh game state.
    SceneBuild build{std::move(data),
                     scene_view::Overworld::create(std::move(entered.field), std::move(queue)),
                     std::move(entered.scene),
                     {}};
    // data was moved from above, so from here on the data set is reached through this reference.
    GameData& d = build.data;
    save::State& state = build.scene.script_machine.state;
    world::install_start_tables(state, d.game_state_tables);
    world::new_game_state(d, state);
    // 10. A new game by script, or the save's state.
    if (loaded)
        world::install_save_state(state, *loaded);
    else
        KQ_CHECK(prepare_new_game(state, scene_view::script_table(d)));
    game_state::GameState& game = state.game;
    // 11. Money, merit, the script call, items and moves.
    if (options.money) game.money = *options.money;
    // Capped before the cast: 12000 becomes 9999, and no value turns negative in the signed 16
    // bits.
    if (options.merit) vm::set_merit(state, static_cast<std::int16_t>(std::min<std::uint16_t>(*options.merit, 9999)));
    if (options.call) build.scene.debug_call = {true, options.call->script, options.call->section};
    for (const CountPreset& item : options.items) game.inventory.add_item(item.id, item.count);
    if (options.moves) KQ_CHECK(learn_moves(state, move_techniques::MoveTechniques(d.moves), *options.moves));
    // 12. A new game starts its trail on this map and exit.
    if (!loaded) {
        game.trail.screen = game.trail.previous_screen = static_cast<std::uint8_t>(request.map_id);
        game.trail.exit = game.trail.previous_exit = static_cast<std::uint8_t>(request.exit);
    }
    // 13. The outcome of every battle and curling match.
    if (options.battle_result) build.scene.debug_outcome = outcome_index(*options.battle_result);
    build.scene.debug_curling_result = options.curling_result;
    // 14. The partner as it stands now.
    const game_state::Partner& p = game.partner;
    // Printed before the presets below, so the line does not show the values of --partner-stats.
    scene_view::print_out(fmt::format("Partner: HP {}/{}, MP {}/{}, offense {}, defense {}, speed {}, brains {}\n",
                                      p.hp, p.max_hp, p.mp, p.max_mp, p.offense, p.defense, p.speed, p.brains));
    // 15. The partner's presets and the hour.
    if (options.poop_level) game.partner.poop_level = *options.poop_level;
    if (options.lives) game.partner.lives = *options.lives;
    if (options.partner_stats) apply_partner_stats(game.partner, *options.partner_stats);
    if (options.evo_timer) game.partner.evo_timer = *options.evo_timer;
    if (options.hour) {
        // The three clock fields are set together so that they agree: hour 10 gives minute 0 and
        // frame 10 * kFramesPerHour. The same hour went into the map request earlier, before this
        // state existed.
        game.clock.hour = *options.hour;
        game.clock.minute = 0;
        game.clock.frame = static_cast<std::uint16_t>(*options.hour * game_state::kFramesPerHour);
    }
    // 16, 17, 18. Triggers below 800, cards below 66 and script variables.
    for (const std::uint16_t n : options.triggers) {
        // One bit per trigger; a number past the last bit is skipped without a message, so 799 is
        // set and 800 is not.
        if (n < save::kTriggerBytes * 8) vm::set_trigger(state, n, true);
    }
    for (const CountPreset& card : options.cards) {
        if (card.id < vm::kCardCount) vm::set_card_count(state, card.id, card.count);
    }
    for (const PstatPreset& pstat : options.pstats) state.pstats[pstat.index] = pstat.value;
    // 19. The map's head script sees every preset.
    scene_view::run_map_head_script(d, build.map, build.scene.script_machine);

    const std::vector<std::uint8_t> kind = world::partner_kind_name(d);
    build.caption = fmt::format("{} (map {}) exit {} • boy + {} at warp spawn • camera {} • 320×240 • arrows/WASD walk",
                                build.map.entry.name, build.map.map_id, request.exit, text_of(kind),
                                scene_view::camera_text(build.map.camera));
    return build;
}

void add_scene_plugins(engine::App& app) {
    // The pause toggle runs just before the field frame.
    app.add_plugin(pause_view::PausePlugin{});
    app.add_plugin(scene_view::FieldPlugin{});
    app.add_plugin(scene_view::CarePlugin{});
    app.add_plugin(scene_view::EvolutionPlugin{});
    app.add_plugin(scene_view::PilePropsPlugin{});
    app.add_plugin(boss_view::BossViewPlugin{});
    app.add_plugin(scene_view::EffectScreenPlugin{});
    app.add_plugin(scene_view::EffectSpritePlugin{});
    app.add_plugin(scene_view::EffectParticlePlugin{});
    app.add_plugin(scene_view::EffectModelPlugin{});
    app.add_plugin(scene_view::CameraSyncPlugin{});
    app.add_plugin(scene_view::SceneLayersPlugin{});
    app.add_plugin(chest_view::ChestViewPlugin{});
    app.add_plugin(naming_view::NamingViewPlugin{});
    app.add_plugin(scene_view::MapViewPlugin{});
    app.add_plugin(fishing_view::FishingViewPlugin{});
    app.add_plugin(shop_view::ShopViewPlugin{});
    app.add_plugin(curling_view::CurlingViewPlugin{});
    app.add_plugin(world::TrainingPlugin{});
    app.add_plugin(yova_view::YovaViewPlugin{});
    app.add_plugin(ending_view::EndingViewPlugin{});
    app.add_plugin(tournament_view::TournamentPlugin{});
}

// Takes the build by value and moves it out piece by piece. The caption is not among the
// resources, so a caller that needs it must read it before handing the build over.
void insert_scene(engine::App& app, SceneBuild build, const LaunchOptions& options) {
    app.insert_resource(std::move(build.scene));
    app.insert_resource(std::move(build.map));
    app.insert_resource(std::move(build.data));
    app.insert_resource(scene_view::SaveSlot{
        .cached = false, .slot = 0, .base = options.save_path, .explicit_path = options.save_path_explicit});
    add_scene_plugins(app);
    // The title chain the ending hands back to (nothing runs until it does).
    app.add_system(engine::FixedUpdate, title_view::run_title);
    // Drawing goes with the Update schedule, while the title's logic above advances in fixed
    // steps.
    app.add_system(engine::Update, title_view::title_render_system);
    // The save writer runs after every fixed-step system of the scene.
    app.add_plugin(scene_view::SaveWriterPlugin{});
}

}  // namespace kq::main
