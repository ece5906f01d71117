/*
 * Runs the title as a state machine held in TitleRun::state: landing, main menu, new-game talk,
 * movie, battle set-up and finally Started. Once a frame run_title reads the pads, turns them into
 * held and newly pressed buttons, and passes them to the frame function of the current state. That
 * function may put another state in its place, which destroys the old one, so data needed
 * afterwards is copied or moved out first. The new game, the continue and Battle Mode build their
 * scene completely before hand_over gives it to the world and sets Started. The way back tears the
 * scene down and puts up a TitleRun built afresh from the disc.
 */
#include "game/story/title_view.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <limits>
#include <utility>

#include "engine/input.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/entity_text.hpp"
#include "formats/script/script.hpp"
#include "formats/text/text.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "game/audio/audio.hpp"
#include "game/main/game_data.hpp"
#include "game/main/launch.hpp"
#include "game/main/save_slots.hpp"
#include "game/main/scene_build.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_head.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/map_view.hpp"
#include "game/scene_view/pads.hpp"
#include "game/scene_view/save_slots.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"
#include "game/world/world.hpp"

namespace kq::title_view {

using engine::Entity;
using Bytes = std::vector<std::uint8_t>;

// Poses the model, spawns a root and hangs the mesh parts under it. The pose comes before the
// root, so a failure there leaves no entity behind; a failure in the parts takes the root away
// again.
Result<engine::Entity> spawn_model(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                   engine::Assets<engine::Material>& materials, engine::Assets<engine::Image>& images,
                                   zendrak::CreatureModel model, bool animate, std::uint8_t animation,
                                   std::optional<engine::RenderLayers> layers) {
    KQ_TRY(const model::PosedMesh posed, zendrak::posed_mesh(model));
    const engine::Entity root = commands.spawn();
    // The parts are built from the model's VRAM, so this must come before the model is moved into
    // the puppet below.
    auto parts = puppet::build_puppet(commands, meshes, materials, images, posed.triangles, model.vram, root, layers);
    if (!parts) {
        commands.despawn(root);
        return std::unexpected(std::move(parts.error()));
    }
    puppet::Puppet puppet(std::move(model));
    puppet.parts = std::move(*parts);
    puppet.posed = true;
    if (animate) puppet.looped_animation = animation;
    // The root starts at the identity transform, so a caller that wants the figure elsewhere has
    // to move it. ModelAnimation holds no value for a model that stands still.
    commands.insert(root, engine::Transform{}, engine::Visibility::Inherited, std::move(puppet),
                    ModelAnimation{animate ? std::optional<std::uint8_t>(animation) : std::nullopt});
    return root;
}

namespace {

std::string plain(const Bytes& text) { return text::plain_list(std::span<const Bytes>(&text, 1)); }

constexpr std::uint16_t kPadStart = entity_text::kPadStart;
constexpr std::uint16_t kPadCross = entity_text::kPadCross;
// Counted in frames of holding Cross; take_pad_word uses it for the repeat on the naming screen.
constexpr std::uint32_t kCrossRepeatFrom = 18;
constexpr std::string_view kLandingTimPath = "/ETCNA/TITLE256.TIM";
constexpr std::string_view kEtctimPath = "/ETCDAT/ETCTIM_E.BIN";
constexpr std::string_view kTitle2Path = "/ETCNA/TITLE2.TIM";
constexpr unsigned kLastSlot = 14;

// A title screen's cue codes go to the sound requests as pairs (0, code).
void queue_cues(main::GameData& data, std::vector<std::uint8_t>& cues) {
    for (const std::uint8_t code : cues) data.sound_requests.push_back({0, code});
    // The list belongs to the screen and lives on to the next frame, so codes left in it would be
    // queued a second time.
    cues.clear();
}

// One filled grid of the two is enough; carry_out refuses to open the naming screen when both are
// empty.
bool has_naming_tables(const main::GameData& data) {
    return !data.naming_tables.grids[0].empty() || !data.naming_tables.grids[1].empty();
}

// Puts a TIM where its own header says, picture and palette alike. A TIM without a palette passes
// 0, 0 as the palette's place.
Status upload_tim_at_its_place(vram::Vram& vram, std::span<const std::uint8_t> bytes) {
    KQ_TRY(const tim::Tim parsed, tim::parse(bytes));
    const std::uint16_t clut_x = parsed.clut ? parsed.clut->rect.x : 0;
    const std::uint16_t clut_y = parsed.clut ? parsed.clut->rect.y : 0;
    return tim::upload_at(vram, parsed, parsed.image.x, parsed.image.y, clut_x, clut_y);
}

// The landing afresh after a timeout or a movie, its caption's blink phase
// kept.
void reset_landing(Landing& landing) {
    const std::uint16_t blink = landing.timer.blink_phase;
    // The new timer starts with its own blink phase, so the old one is saved above and written
    // back after it.
    landing.timer = title::new_landing_timer(kLandingFrames);
    landing.timer.blink_phase = blink;
}

// ---- The new-game talk ----

constexpr std::int32_t kTalkWindowX = 30;
constexpr std::int32_t kTalkWindowWidth = 262;
// The window's foot stays on this row and its height is taken off upwards: a height of 48 puts the
// top at 221 - 48 = 173.
constexpr std::int32_t kTalkWindowBottom = 221;

// Where the elder's head shows on the screen: his highest bone through the
// title's 3D camera, clamped to the screen; the screen centre without him.
dialogue::Point head_on_screen(const engine::World& world, std::optional<Entity> elder) {
    // Half of the 320 by 240 screen that the scaling and the clamps below work in. Every missing
    // piece (no elder, no puppet, no bones) falls back to it.
    const dialogue::Point centre{160, 120};
    if (!elder) return centre;
    const puppet::Puppet* p = world.get<puppet::Puppet>(*elder);
    if (!p) return centre;
    const auto bones = model::bone_positions(p->model.skeleton, p->model.player.poses);
    if (!bones || bones->empty()) return centre;
    // The first bone seeds the search, which is why an empty list has to be turned away before
    // this line.
    glm::vec3 head = puppet::position_to_engine(model::Vec3f{
        static_cast<float>((*bones)[0][0]), static_cast<float>((*bones)[0][1]), static_cast<float>((*bones)[0][2])});
    for (const model::Vec3d& b : *bones) {
        const glm::vec3 v = puppet::position_to_engine(
            model::Vec3f{static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2])});
        // Heights are compared after the change to engine axes, where a larger y is higher up.
        // With a tie the earlier bone stays.
        if (v.y > head.y) head = v;
    }
    // The camera's matrix takes camera space to the world; the view needs the opposite way, hence
    // the inverse.
    const glm::mat4 view = glm::inverse(elder_camera_place().matrix());
    const glm::mat4 projection =
        engine::clip_from_view(elder_camera_projection(), std::nullopt, glm::vec2(kScreenWidth, kScreenHeight));
    const glm::vec4 clip = projection * view * glm::vec4(head, 1.0f);
    // A point beside or behind the camera has no place on the screen, and dividing by its w would
    // give a mirrored or infinite one. Written as a negation, the test also turns away a NaN.
    if (!(clip.w > 0.0f)) return centre;
    // Clip space runs from -1 to 1: x = -1 gives 0, 0 gives 160 and 1 gives 320, which the clamp
    // brings to 319. The y axis is flipped, so y = 1 gives row 0 and y = -1 gives 240, clamped to
    // 239.
    const float x = (clip.x / clip.w + 1.0f) * 160.0f;
    const float y = (1.0f - clip.y / clip.w) * 120.0f;
    return {static_cast<std::int32_t>(std::clamp(x, 0.0f, 319.0f)),
            static_cast<std::int32_t>(std::clamp(y, 0.0f, 239.0f))};
}

// Builds an empty window that grows out of the anchor, a rectangle without size, to the full place
// of the box. fill_window may still change the target while it grows.
TalkWindow fresh_window(dialogue::Point anchor) {
    TalkWindow w;
    w.box.geometry = scene::text_box_geometry(0);
    w.rect = {kTalkWindowX, kTalkWindowBottom - w.box.geometry.height, kTalkWindowWidth, w.box.geometry.height};
    w.growth.state = scene_view::kBoxAnimating;
    w.growth.from = {anchor.x, anchor.y, 0, 0};
    w.growth.to = {w.rect.x, w.rect.y, w.rect.width, w.rect.height};
    return w;
}

// Line `line` of the talk, decoded with the names as they stand.
Result<std::vector<Bytes>> talk_line(const main::GameData& data, const NewGameTalk& talk, std::uint8_t line) {
    const Bytes& script = data.map_script;
    KQ_TRY(const std::uint64_t offset, script::maphead_entry(script, kTalkSection, line));
    // The names are read from the talk each time a line is decoded, so a line shown after a naming
    // carries the name just entered.
    dialogue::TextContext context;
    context.font = &data.font;
    context.tamer_name = talk.tamer_name;
    context.partner_name = talk.partner_name;
    KQ_TRY(dialogue::DialogueText text,
           dialogue::decode_script_text(script, script.size(), offset, dialogue::kSpeakerNone, context));
    return std::move(text.lines);
}

// Puts new lines into the window and sets its input state back to the start, so that an answer or
// release left from the previous line does not count for this one.
void fill_window(TalkWindow& w, std::vector<Bytes> lines, bool question) {
    w.lines = std::move(lines);
    w.question = question;
    // The box gets a single empty page, since the text to show is kept in w.lines and the box
    // serves for the waiting and answering.
    w.box.pages = {Bytes{}};
    w.box.page = 0;
    w.box.released = false;
    w.box.answering = false;
    w.box.choice = 0;
    // The window grows to hold the lines, from its foot up.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(w.lines.size(), 12));
    // Each line takes 13 rows and the frame 9: three lines ask for 13 * 3 + 9 = 48. The box's own
    // height is the least, and lines past the twelfth add nothing, so the text can ask for 165
    // rows at most.
    const std::int32_t height = std::max(w.box.geometry.height, 13 * n + 9);
    w.rect = {kTalkWindowX, kTalkWindowBottom - height, kTalkWindowWidth, height};
    w.growth.to = {w.rect.x, w.rect.y, w.rect.width, w.rect.height};
    // A window that has finished growing takes its new size at once. One still growing keeps its
    // start and only heads for the new target.
    if (w.growth.state != scene_view::kBoxAnimating) w.growth.from = w.growth.to;
}

// Carries out one step's commands in their order and stops at the first error; what the earlier
// commands did stays done.
Status carry_out(engine::World& world, main::GameData& data, NewGame& game, const TalkStep& step) {
    for (const TalkCommand& c : step.commands) {
        switch (c.kind) {
            case kTalkOpenWindow: game.window = fresh_window(head_on_screen(world, game.elder)); break;
            case kTalkLine:
            case kTalkQuestion: {
                KQ_TRY(std::vector<Bytes> lines, talk_line(data, game.talk, c.argument));
                scene_view::print_out(fmt::format("text: {}\n", text::plain_list(lines)));
                // A line may come without an open command before it, for instance after a close,
                // and then it opens its own window.
                if (!game.window) game.window = fresh_window(head_on_screen(world, game.elder));
                fill_window(*game.window, std::move(lines), c.kind == kTalkQuestion);
                break;
            }
            case kTalkCloseWindow: game.window.reset(); break;
            case kTalkNaming: {
                const bool partner = c.argument != 0;
                scene_view::print_out(fmt::format("New game: naming the {}\n", partner ? "partner" : "tamer"));
                // Checked before the entry is made, so game.naming is set only when there is a
                // grid to choose letters from.
                if (!has_naming_tables(data)) return invalid_data("no naming tables");
                const Bytes& name = partner ? game.talk.partner_name : game.talk.tamer_name;
                // The naming starts from the name the talk already holds, and new_game_frame runs
                // the entry from the next frame on.
                game.naming = naming::new_entry(name, partner ? 1 : 0);
                break;
            }
            // Only printed here. The value reaches the script state in start_new_game, which
            // writes names.choice to pstats[0xFE] once the scene exists.
            case kTalkSetPstat: scene_view::print_out(fmt::format("New game: pstat 0xFE = {}\n", c.argument)); break;
            default: break;
        }
    }
    return {};
}

// The talk's window while it waits: a line for Cross, a question for an
// answer (Triangle answers no).
void wait_on_window(main::GameData& data, NewGame& game, std::uint16_t pressed, std::uint16_t held) {
    // The caller must have checked that there is a window; the optional is read without a test.
    TalkWindow& w = *game.window;
    std::optional<vm::SoundRequest> sound;
    if (w.question) {
        const scene::BoxAnswer answer = scene::text_box_answer(&w.box, 2, pressed, held);
        sound = answer.sound;
        if (answer.answer.kind == vm::AnswerKind::Chosen) resume_new_game_talk(game.talk, answer.answer.choice);
        // Cancelling resumes the talk with 1, the same value as choosing entry 1 of the two. With
        // neither a choice nor a cancel the talk stays waiting and the box is asked again next
        // frame.
        if (answer.answer.kind == vm::AnswerKind::Cancelled) resume_new_game_talk(game.talk, 1);
    } else {
        const scene::BoxDone done = scene::text_box_done(&w.box, 0, false, pressed, held);
        sound = done.sound;
        if (done.done) resume_new_game_talk(game.talk, 0);
    }
    if (sound) data.sound_requests.push_back(*sound);
}

// Loads the elder's model from the disc and spawns him with his animation running. Nothing is
// spawned until the row, the file and the model have all been read.
Result<Entity> spawn_elder(engine::World& world, main::GameData& data) {
    KQ_TRY(const zendrak::CreatureType row, world::copy_kind_row(data, kElderType));
    const std::string path = zendrak::mmd_path(row);
    KQ_TRY(const Bytes mmd, main::read_disc_file(data, path));
    auto model = zendrak::load_model(row, mmd, data.all_tim, world::kPartnerPlacement);
    if (!model) return with_message(model.error(), fmt::format("{}: {}", path, model.error().message));
    // The animation is started on the model before the model is moved into the puppet. When it
    // reports false, spawn_model gets no loop to keep up and the elder stands still.
    KQ_TRY(const bool started, anim::start_animation(model->player, kElderAnimation));
    engine::Commands commands = world.commands();
    KQ_TRY(const Entity elder,
           spawn_model(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                       engine::assets<engine::Image>(world), std::move(*model), started, kElderAnimation));
    // TitleEntity is what hand_over looks for when it clears the title away; without it the elder
    // would stay in the game's scene.
    commands.insert(elder, Tobrel{}, TitleEntity{});
    return elder;
}

// ---- Frames of each state ----

// The hand-overs as the frames call them: a hand-over that fails is reported
// once and the main menu opens again (a continued save back in its slot),
// instead of failing again on every frame.
Status new_game_or_menu(engine::World& world, TitleRun& run, const NewGameNames& names, main::GameData& data) {
    const Status started = start_new_game(world, run, names);
    if (started) return started;
    // If the menu cannot be opened either, its error is returned in place of the first one.
    // Otherwise the caller gets the failure of the start although the state is already the menu.
    KQ_CHECK(open_main_menu(run, data));
    return started;
}

Status continue_or_menu(engine::World& world, TitleRun& run, const ContinueSave& chosen, main::GameData& data) {
    const Status continued = continue_game(world, run, chosen);
    if (continued) return continued;
    // The save goes back before the menu opens, because open_main_menu builds its entry lists from
    // run.slots and would show the slot as empty.
    if (chosen.slot < run.slots.size()) run.slots[chosen.slot] = chosen.save;
    KQ_CHECK(open_main_menu(run, data));
    return continued;
}

// Steps the landing's timer with the held buttons and acts on its result. `landing` lies inside
// run.state, so each path that changes the state returns right after.
Status landing_frame(TitleRun& run, Landing& landing, main::GameData& data) {
    const std::uint8_t result = title::step_landing_timer(landing.timer, run.pad);
    queue_cues(data, landing.timer.cues);
    if (result == title::kLandingStart) {
        scene_view::print_out("Landing: Start -> main menu\n");
        return open_main_menu(run, data);
    }
    if (result == title::kLandingTimeout) {
        if (run.movies) {
            scene_view::print_out("Landing: timeout -> movie 0, then the landing again\n");
            auto play = start_movie(data, 0, BackToLanding{});
            if (!play) {
                // A movie that cannot be read is skipped, not tried again
                // every frame.
                reset_landing(landing);
                return std::unexpected(play.error());
            }
            // This destroys `landing`. The movie carries BackToLanding, so movie_frame makes a new
            // landing when it ends.
            run.state = std::move(*play);
            return {};
        }
        scene_view::print_out("Landing: timeout -> movie 0 (skipped), landing again\n");
        reset_landing(landing);
        return {};
    }
    run.veil = landing.timer.fade_active ? landing.timer.fade_level : 0;
    return {};
}

std::string roster_names(const std::vector<game_state::BattleRecord>& fighters) {
    std::vector<Bytes> names;
    for (const game_state::BattleRecord& r : fighters) names.push_back(r.name);
    return names.empty() ? std::string("none") : text::plain_list(names);
}

constexpr std::string_view kVsRelPath = "/VS_REL.BIN";
constexpr std::array<std::string_view, 6> kVersusImages = {"/ETCDAT/SYSTEM_E.TIM", "/STDDAT/TAISEN1.TIM",
                                                           "/STDDAT/TAISEN2.TIM",  "/STDDAT/16TAISEN.TIM",
                                                           "/STDDAT/TAISEN_F.TIM", "/STDDAT/TIME.TIM"};

// Battle Mode chosen in the menu: both rosters counted, player 1's save
// kept, the versus data read. A failing read is reported once and the main
// menu opens again.
Status battle_mode(TitleRun& run, main_menu::MainMenu& menu, main::GameData& data) {
    const std::array<Roster, 2> rosters = menu.chosen_rosters;
    std::array<std::size_t, 2> counts{};
    // Records whose zendrak is 0 are empty places: a roster with the values 5, 0 and 9 counts 2.
    for (std::size_t p = 0; p < 2; ++p)
        for (const game_state::BattleRecord& r : rosters[p]) counts[p] += r.zendrak != 0 ? 1 : 0;
    scene_view::print_out(
        fmt::format("Battle Mode: {} and {} Zendrak read; the VS overlay starts\n", counts[0], counts[1]));
    const std::uint8_t slot = menu.chosen_slots[0];
    // A slot out of range or without a save leaves run.save empty. The select still runs then, but
    // battle_mode_frame ends it with a printed list of fighters instead of a scene. The slot is
    // read before run.state changes, since the menu goes with it.
    run.save = slot < run.slots.size() ? run.slots[slot] : std::nullopt;
    auto mode = open_battle_mode(data, rosters);
    if (!mode) {
        fmt::print(stderr, "kq-game: Battle Mode: {}\n", mode.error().message);
        // The error has already been printed, so the result from here on tells only whether the
        // menu opened. The save is dropped because no battle will use it.
        run.save.reset();
        return open_main_menu(run, data);
    }
    run.state = std::move(*mode);
    return {};
}

// Works in two halves: the menu for battles and arena until mode.select exists, then the Zendrak
// select with both pads. After the select the fighters go on to start_battle_mode, or back to the
// menu without a save.
Status battle_mode_frame(engine::World& world, TitleRun& run, BattleMode& mode, main::GameData& data,
                         std::uint16_t pressed, std::uint16_t live2) {
    // take_pad_word follows the first pad only, so the second one keeps its last word in the mode.
    // A button counts as pressed in the frame where it is down now and was up before: 0x0041 after
    // 0x0040 gives 0x0001.
    const auto pressed2 = static_cast<std::uint16_t>(live2 & ~mode.pad2);
    mode.pad2 = live2;
    if (!mode.select) {
        // Remembered from before the step, so the number of battles is printed only in the frame
        // where it becomes set.
        const bool battles_set = mode.menu.battles_set != 0;
        vs_select::append_text(mode.menu, pressed);
        queue_cues(data, mode.menu.cues);
        run.veil = mode.menu.fade_active ? mode.menu.fade_level : 0;
        if (!battles_set && mode.menu.battles_set != 0)
            scene_view::print_out(fmt::format("Battle Mode: {} battles\n", mode.menu.battles));
        if (mode.menu.done != 0) {
            scene_view::print_out(fmt::format("Battle Mode: arena {}; the Zendrak select\n", mode.menu.arena));
            // The select begins with the next frame; the press that closed the menu does not reach
            // it.
            mode.select = vs_zendrak::build_rosters(mode.rosters[0], mode.rosters[1], mode.menu.battles);
        }
        return {};
    }
    // Player 1's buttons go in the low half and player 2's in the high half: 0x0010 and 0x4000
    // make 0x40000010.
    vs_zendrak::select_step(*mode.select, std::uint32_t{pressed} | std::uint32_t{pressed2} << 16);
    queue_cues(data, mode.select->cues);
    run.veil = mode.select->fade_active ? mode.select->fade_level : 0;
    if (mode.select->state != vs_zendrak::kSelectDone) return {};
    if (!run.save) {
        FighterRows rows;
        rows.used = mode.select->team_size;
        for (std::size_t p = 0; p < 2; ++p) {
            const Bytes team = vs_zendrak::team(*mode.select, p);
            std::copy(team.begin(), team.end(), rows.rows[p].begin());
        }
        using Lists = std::array<Roster, 2>;
        KQ_TRY(const Lists lists, fighter_lists(rows, mode.rosters));
        scene_view::print_out(fmt::format("Battle Mode: fighters {} and {}; the matches are not implemented\n",
                                          roster_names(lists[0]), roster_names(lists[1])));
        return open_main_menu(run, data);
    }
    // Moved out of run.state first: a successful start sets the state to Started, which would
    // destroy `mode` while start_battle_mode still holds a reference to it.
    const BattleMode chosen = std::move(mode);
    const Status started = start_battle_mode(world, run, chosen);
    if (started) return started;
    KQ_CHECK(open_main_menu(run, data));
    return started;
}

// Steps the main menu and, once it has faded out and closed, goes on to a saved game or the
// new-game talk. Deletions and Battle Mode are taken before that test because they do not wait for
// the closing.
Status menu_frame(engine::World& world, TitleRun& run, main_menu::MainMenu& menu, main::GameData& data,
                  std::uint16_t pressed) {
    const main_menu::MainMenu::FadeResult result = menu.update_with_fade(run.images.tables, data.font, pressed);
    queue_cues(data, menu.cues);
    if (menu.delete_request) {
        const auto slots = world.resource<scene_view::SaveSlot>();
        main::take_delete_request(menu, run.slots, slots ? slots->base : std::filesystem::path("slot1.json"));
        // The menu's lists are made from run.slots, so they are built again once the request may
        // have changed the slots.
        scene_view::rebuild_entry_lists(menu, run.slots, data.font.creature_names);
    }
    if (menu.battle_ready) {
        menu.battle_ready = false;
        // battle_mode replaces run.state on success and on failure alike, so `menu` must not be
        // used after this call.
        return battle_mode(run, menu, data);
    }
    if (!(result.finished && result.closed)) {
        run.veil = menu.fade_active ? menu.fade_level : 0;
        return {};
    }
    run.veil = menu.fade_active ? menu.fade_level : 0;
    const std::uint8_t slot = menu.selected_slot();
    // All three must hold for a continue. Any other closing of the menu, the field mode with an
    // empty slot included, falls through to the new game.
    if (menu.mode == main_menu::kModeField && slot < run.slots.size() && run.slots[slot]) {
        // The save is moved out, not copied, and the slot is emptied with it. continue_or_menu
        // puts it back when the continue fails.
        ContinueSave chosen{std::move(*run.slots[slot]), slot};
        run.slots[slot].reset();
        if (chosen.save.main_state == 2 && run.movies) {
            scene_view::print_out("Continue: the clear save -> movie 2\n");
            auto play = start_movie(data, 2, chosen);
            if (play) {
                run.state = std::move(*play);
                return {};
            }
            const Status continued = continue_or_menu(world, run, chosen, data);
            // The continue is tried even without the movie. If it works, the movie's error is
            // still returned so that it gets reported; if not, the continue's own error takes its
            // place.
            return continued ? std::unexpected(play.error()) : continued;
        }
        return continue_or_menu(world, run, chosen, data);
    }
    scene_view::print_out(fmt::format("Main menu: MAIN_STATE {} -> new game scene\n", menu.mode));
    // Without his figure the elder still talks.
    auto elder = spawn_elder(world, data);
    NewGame game;
    if (elder) game.elder = *elder;
    game.fade = title::FadeRamp::brightening();
    game.fade.out_steps = kTalkFadeSteps;
    run.state = std::move(game);
    // The elder's error is returned only after the talk has become the state, so it is reported
    // once and does not hold the new game up.
    return elder ? Status{} : Status(std::unexpected(elder.error()));
}

// Does one thing for the talk per frame: the naming screen, the wait on a window, or the next
// step. The window's growth and the fade run on beside it, and when the talk is over the names go
// to movie 1 or straight to the new game.
Status new_game_frame(engine::World& world, TitleRun& run, NewGame& game, main::GameData& data, std::uint16_t pressed) {
    if (game.naming) {
        naming::NamingPads pads{pressed, run.pad, 0xffff};
        const std::optional<Bytes> name = naming::handle_input(*game.naming, data.naming_tables, pads);
        queue_cues(data, game.naming->cues);
        if (name) {
            scene_view::print_out(fmt::format("New game: named {}\n", plain(*name)));
            // The entered name must be in the talk before it resumes, and the naming must be
            // closed, or the next frame would go back into the entry and not to the talk.
            game.talk.entered = *name;
            game.naming.reset();
            resume_new_game_talk(game.talk, 0);
        }
    } else if (game.talk.step == kTalkWaiting) {
        if (game.window)
            wait_on_window(data, game, pressed, run.pad);
        else
            resume_new_game_talk(game.talk, 0);  // nothing to wait for
    } else if (!game.talk.over) {
        const TalkStep step = step_new_game_talk(game.talk);
        KQ_CHECK(carry_out(world, data, game, step));
    }
    if (game.window) {
        TalkWindow& w = *game.window;
        if (const auto r = scene_view::step_box_animation(w.growth)) w.rect = {r->x, r->y, r->w, r->h};
        // Growing stops once five steps are done. From then on fill_window changes the size at
        // once instead of moving the target.
        if (w.growth.state == scene_view::kBoxAnimating && w.growth.step >= 5) w.growth.state = scene_view::kBoxStill;
        // Stops at 255; wrapping to 0 would make an old window look newly opened.
        if (w.box.open_frames < std::numeric_limits<std::uint8_t>::max()) ++w.box.open_frames;
    }
    const title::FadeStep fade = title::step_fade(game.fade, 0);
    run.veil = fade.active ? fade.level : 0;

    if (!game.talk.over) return {};
    const NewGameTalk& t = game.talk;
    scene_view::print_out(fmt::format("New game: tamer {}, partner {}, partner choice {} -> movie 1, Pellaston\n",
                                      plain(t.tamer_name), plain(t.partner_name), t.choice));
    // Copied out of the talk, since every path below replaces run.state and with it `game`.
    NewGameNames names{t.tamer_name, t.partner_name, t.choice};
    if (run.movies) {
        auto play = start_movie(data, 1, names);
        if (play) {
            run.state = std::move(*play);
            return {};
        }
        const Status started = new_game_or_menu(world, run, names, data);
        return started ? std::unexpected(play.error()) : started;
    }
    return new_game_or_menu(world, run, names, data);
}

// Shows the frame due at this tick, starts the sound on the first one, and on the movie's end
// follows play.next. The veil is held open for the whole movie.
Status movie_frame(engine::World& world, TitleRun& run, MoviePlay& play, main::GameData& data) {
    run.veil = 0;
    if (play.ticks == 0) {
        const auto switches = world.resource<main::AudioSwitches>();
        const auto settings = world.resource<engine::AudioSettings>();
        // Sound needs the switches to be there with music on. Missing audio settings do not
        // silence it; only a set mute does.
        const bool sound_on = switches && switches->music && !(settings && settings->muted);
        if (sound_on && !play.movie.index.audio_sectors.empty()) {
            const movie::SectorReader reader =
                movie::disc_sector_reader(data.image, play.movie.lba, play.movie.sectors);
            KQ_TRY(std::vector<std::int16_t> samples, movie::read_str_sound(reader, play.movie.index));
            audio::PcmSource source{std::make_shared<const std::vector<std::int16_t>>(std::move(samples)),
                                    play.movie.index.sample_rate, play.movie.index.channels};
            const auto handle = engine::assets<audio::PcmSource>(world).add(std::move(source));
            play.audio = world.commands().spawn(engine::AudioPlayer<audio::PcmSource>{handle});
        }
    }
    // Stops at the largest value, because a wrap to 0 would pass the first-tick test above and
    // start the sound again.
    if (play.ticks < std::numeric_limits<std::uint32_t>::max()) ++play.ticks;
    const std::optional<std::size_t> now = frame_at(play.movie.start_times, play.ticks);
    Status decoded;
    // Several ticks can fall on the same frame, and it is decoded only when the frame changes.
    // `current` is set before the decoding, so a frame that fails is not tried again on the next
    // tick.
    if (now && now != play.current) {
        play.current = now;
        const movie::SectorReader reader = movie::disc_sector_reader(data.image, play.movie.lba, play.movie.sectors);
        decoded = movie::read_str_frame(reader, play.movie.index, *now, play.frame);
        if (decoded) {
            auto rgba = movie::decode_frame(play.frame.bitstream, play.frame.width, play.frame.height);
            if (rgba) {
                // Replaced only after a good decode; until then the previous picture and its size
                // stay together on the screen.
                play.picture = std::move(*rgba);
                play.picture_width = play.frame.width;
                play.picture_height = play.frame.height;
            } else {
                decoded = std::unexpected(rgba.error());
            }
        }
    }
    const auto& frames = play.movie.index.frames;
    const std::uint32_t number = play.current ? frames[*play.current].frame_number : 0;
    const bool start_held = (run.pad & kPadStart) != 0;
    // `current` is an index, so with 100 frames the movie ends when it reaches 99. A movie without
    // frames counts as finished at once.
    const bool last = frames.empty() || (play.current && *play.current + 1 == frames.size());
    // Holding Start ends a movie early, except movie 3. The frame limit and the last frame end any
    // of them.
    const bool goes_on = (play.number == 3 || !start_held) && number < movie_frame_limit(play.number) && !last;
    if (goes_on) return decoded;

    scene_view::print_out(fmt::format("Movie {}: ended at frame {} after {} ticks\n", play.number, number, play.ticks));
    if (play.audio) world.commands().despawn(*play.audio);
    play.audio.reset();
    // Taken out of the movie before run.state changes, since `play` is destroyed then and the
    // names or the save are still in use.
    MovieNext next = std::move(play.next);
    if (const auto* names = std::get_if<NewGameNames>(&next)) return new_game_or_menu(world, run, *names, data);
    if (const auto* chosen = std::get_if<ContinueSave>(&next)) return continue_or_menu(world, run, *chosen, data);
    Landing landing;
    run.state = std::move(landing);
    return {};
}

// ---- The hand-over ----

struct SceneParts {
    scene_view::Overworld scene;
    scene_view::MapScene map;
};

// What both hand-overs do once the scene is built.
void hand_over(engine::World& world, TitleRun& run, SceneParts parts, bool fade_in) {
    // Only start_battle_mode sets a request, just before its continue. Moving it into the scene
    // and clearing it here keeps a later scene from starting as a battle.
    if (run.battle_request) {
        parts.scene.battle_mode_request = std::move(run.battle_request);
        parts.scene.battle_mode = true;
        run.battle_request.reset();
    }
    // The game's step is 60 ms, three times the title's 20 ms; put_up sets the title's value again
    // on the way back.
    if (auto time = world.resource_mut<engine::Time>()) time->fixed.step = engine::Duration{60'000'000};
    engine::Commands commands = world.commands();
    commands.insert_resource(std::move(parts.scene));
    commands.insert_resource(std::move(parts.map));
    commands.insert_resource(scene_view::Fade{title::FadeRamp::kDark});
    if (fade_in) commands.insert_resource(scene_view::FadeIn{title::FadeRamp::brightening()});
    for (auto [e] : world.query<Entity, engine::With<TitleEntity>>()) commands.despawn(e);
    // The scene's picture replaces the title's in the window.
    commands.add([](engine::World& w) {
        if (const Status shown = scene_view::map_view_setup(w); !shown)
            fmt::print(stderr, "kq-game: {}\n", shown.error().message);
        (void)scene_view::spawn_veil(w);
    });
    run.state = Started{};
    run.veil = title::FadeRamp::kDark;
}

// Hands the rest of the recorded walk to the scene. An empty queue stays behind rather than none,
// so take_pad_word goes on ignoring the real pads and title_settled holds.
std::optional<scene_view::WalkQueue> take_walk(TitleRun& run) {
    if (!run.walk) return std::nullopt;
    scene_view::WalkQueue rest = std::move(*run.walk);
    run.walk = scene_view::WalkQueue{};
    return rest;
}

}  // namespace

// ---------------------------------------------------------------------------

Result<TitleRun> load_images(std::span<const std::uint8_t> landing_tim, TitleImages images,
                             std::optional<scene_view::WalkQueue> walk) {
    TitleRun run;
    run.vram = vram::new_vram();
    // Only the landing picture is uploaded now. The other images wait in run.images until
    // open_main_menu needs them.
    KQ_CHECK(upload_tim_at_its_place(run.vram, landing_tim));
    run.images = std::move(images);
    run.walk = std::move(walk);
    run.state = Landing{};
    return run;
}

// Gives the buttons newly pressed this frame and keeps the held word in run.pad. It must run once
// per frame: a second call would use up another tick of the walk and find no new presses.
std::uint16_t take_pad_word(TitleRun& run, std::uint16_t live, bool naming) {
    std::uint16_t word = live;
    // With a walk the real pads are ignored, and an emptied queue gives no buttons at all.
    if (run.walk) {
        word = 0;
        if (!run.walk->empty()) {
            scene_view::WalkEntry& front = run.walk->front();
            word = front.pad;
            // An entry with 3 ticks serves three frames and leaves on the third; one with 0 ticks
            // still serves one frame.
            if (front.ticks <= 1)
                run.walk->pop_front();
            else
                --front.ticks;
        }
    }
    if ((word & kPadCross) != 0) {
        if (run.hold < std::numeric_limits<std::uint32_t>::max()) ++run.hold;
        // On the naming screen a held Cross turns into repeated presses. The bit is hidden on
        // every even count from 18: frame 18 reads as released, 19 as a new press, 20 as released,
        // 21 as a press. `hold` counts the word before the bit is hidden, so the hiding does not
        // reset it.
        if (naming && run.hold >= kCrossRepeatFrom && run.hold % 2 == 0)
            word = static_cast<std::uint16_t>(word & ~kPadCross);
    } else {
        run.hold = 0;
    }
    run.prev_pad = run.pad;
    run.pad = word;
    return static_cast<std::uint16_t>(run.pad & ~run.prev_pad);
}

Status open_main_menu(TitleRun& run, const main::GameData& data) {
    // Works on a copy of the VRAM and writes to `run` only at the end, so a failed upload leaves
    // the current state and picture as they were.
    vram::Vram uploaded = run.vram;
    KQ_CHECK(tim::upload_all(uploaded, run.images.etctim));
    // The icons are cut once, after the ETCTIM images are in and before TITLE2 follows, and kept
    // for later openings of the menu.
    std::optional<dialogue::WindowCorners> icons = run.icons;
    if (!icons) {
        KQ_TRY(const dialogue::WindowCorners cut, vram::read_icons_4x4(uploaded));
        icons = cut;
    }
    KQ_CHECK(upload_tim_at_its_place(uploaded, run.images.title2_tim));
    main_menu::MainMenu menu = main_menu::MainMenu::create(run.images.tables.cursor_lists);
    scene_view::rebuild_entry_lists(menu, run.slots, data.font.creature_names);
    run.vram = std::move(uploaded);
    run.icons = icons;
    // Destroys the state that was there, which for several callers is the one their own reference
    // points into.
    run.state = std::move(menu);
    return {};
}

Status start_new_game(engine::World& world, TitleRun& run, const NewGameNames& names) {
    auto data = world.resource_mut<main::GameData>();
    if (!data) return invalid_data("the new game needs the data set");
    main::GameData& d = data.bypass_change_detection();
    // The bank is chosen by the partner type in the data set, so that type must be settled before
    // this call.
    KQ_CHECK(vab::load_bank(d.sound, static_cast<std::uint8_t>(d.partner_type)));
    world::MapRequest request;
    request.map_id = kFirstMap;
    request.exit = kFirstExit;
    KQ_TRY(world::EnteredMap entered, world::enter_map(d, request));
    KQ_CHECK(scene_view::load_map_sound_bank(d, entered.scene.entry.sound_bank_number()));
    // The names are written once the map and its sound bank have loaded, and before the set-up and
    // map head scripts run.
    d.tamer_name = names.tamer;
    d.partner_name = names.partner;
    SceneParts parts{scene_view::Overworld::create(std::move(entered.field), std::nullopt), std::move(entered.scene)};
    parts.scene.walk_queue = take_walk(run);
    save::State& state = parts.scene.script_machine.state;
    world::install_start_tables(state, d.game_state_tables);
    world::new_game_state(d, state);
    // Written after the new-game state has been laid down and before the scripts below, so the
    // choice is in place when they run.
    state.pstats[0xFE] = names.choice;
    // The new game's set-up scripts open the bag, give the money and ready
    // the first partner, as they do for a scene run's new game.
    KQ_CHECK(main::prepare_new_game(state, scene_view::script_table(d)));
    scene_view::run_map_head_script(d, parts.map, parts.scene.script_machine);
    scene_view::print_out(fmt::format("Game start: {} (map {}) with partner type {}\n", plain(names.tamer),
                                      parts.map.map_id, d.partner_type));
    hand_over(world, run, std::move(parts), true);
    return {};
}

// Builds the saved scene in the order partner, map, sound bank, state, place, and puts the data
// set's partner fields back if a step fails. Battle Mode comes through here too, with a copy of
// player 1's save.
Status continue_game(engine::World& world, TitleRun& run, const ContinueSave& chosen) {
    auto data = world.resource_mut<main::GameData>();
    if (!data) return invalid_data("the continue needs the data set");
    main::GameData& d = data.bypass_change_detection();
    const save::Save& save = chosen.save;
    // What the save's partner changes in the data set, put back on a failure.
    struct Kept {
        std::uint16_t partner_type;
        std::optional<Bytes> tamer_name, partner_name;
        std::optional<main::PendingPlacement> placement;
        std::optional<save::TamerPath> path;
    } kept{d.partner_type, d.tamer_name, d.partner_name, d.pending_placement, d.pending_tamer_path};
    // Moves the kept values back, so it can serve only once; each use returns from the function
    // directly.
    const auto restore = [&](Error error) -> Status {
        d.partner_type = kept.partner_type;
        d.tamer_name = std::move(kept.tamer_name);
        d.partner_name = std::move(kept.partner_name);
        d.pending_placement = std::move(kept.placement);
        d.pending_tamer_path = std::move(kept.path);
        return std::unexpected(std::move(error));
    };
    if (const Status applied = world::apply_save_partner(d, save); !applied) return restore(applied.error());
    const game_state::GameState& saved = save.state.game;
    // The save's trail tells which map and exit to enter, and its hour goes along so the map is
    // entered at the saved time of day.
    world::MapRequest request;
    request.map_id = saved.trail.screen;
    request.exit = saved.trail.exit;
    request.hour = saved.clock.hour;
    auto entered = world::enter_map(d, request);
    if (!entered) return restore(entered.error());
    if (const Status bank = scene_view::load_map_sound_bank(d, entered->scene.entry.sound_bank_number()); !bank)
        return restore(bank.error());
    SceneParts parts{scene_view::Overworld::create(std::move(entered->field), std::nullopt), std::move(entered->scene)};
    save::State& state = parts.scene.script_machine.state;
    world::install_start_tables(state, d.game_state_tables);
    world::new_game_state(d, state);
    // The save is laid over a complete new-game state, so it comes after both calls above, and
    // before the map head script, which then runs on the saved state.
    world::install_save_state(state, save);
    scene_view::run_map_head_script(d, parts.map, parts.scene.script_machine);
    if (const Status placed = world::place_on_continue(parts.map, parts.scene.map_field, request.exit); !placed)
        return restore(placed.error());
    // Taken after the last step that can fail, so a failed continue leaves the recorded walk with
    // the title.
    parts.scene.walk_queue = take_walk(run);
    const game_state::Clock& clock = state.game.clock;
    scene_view::print_out(fmt::format("Continue: {} (map {}), day {} {:02}:{:02}\n", plain(save.tamer_name),
                                      parts.map.map_id, clock.day, clock.hour, clock.minute));
    // Battle Mode's scene never saves, so player 1's slot stays as it was.
    if (auto slots = world.resource_mut<scene_view::SaveSlot>(); slots && !run.battle_request) {
        slots->cached = true;
        slots->slot = chosen.slot;
    }
    // A scene just built has no optional part yet, so it fades in as a new
    // game does.
    hand_over(world, run, std::move(parts), true);
    return {};
}

// Without a TitleRun, or once the scene has taken over, there is nothing to do, and the pads and
// the recorded walk are left untouched.
Status run_title(engine::World& world) {
    auto run_handle = world.resource_mut<TitleRun>();
    if (!run_handle) return {};
    TitleRun& run = *run_handle;
    if (std::holds_alternative<Started>(run.state)) return {};
    auto data_handle = world.resource_mut<main::GameData>();
    if (!data_handle) return {};
    main::GameData& data = data_handle.bypass_change_detection();

    const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
    const auto pads = world.resource<scene_view::Pads>();
    const std::uint32_t both = scene_view::read_pad_buttons(keys.ptr(), pads.ptr());
    const auto live = static_cast<std::uint16_t>(both);
    const std::uint32_t live2 = both >> 16;
    const NewGame* game = std::get_if<NewGame>(&run.state);
    // Read before any frame function runs, because whether a name is being entered decides if a
    // held Cross repeats.
    const std::uint16_t pressed = take_pad_word(run, live, game && game->naming.has_value());

    // Each branch returns at once: a frame function may have changed the state, and going on would
    // run the new one in the same frame with the same presses.
    if (auto* landing = std::get_if<Landing>(&run.state)) return landing_frame(run, *landing, data);
    if (auto* menu = std::get_if<main_menu::MainMenu>(&run.state)) return menu_frame(world, run, *menu, data, pressed);
    if (auto* talk = std::get_if<NewGame>(&run.state)) return new_game_frame(world, run, *talk, data, pressed);
    if (auto* play = std::get_if<MoviePlay>(&run.state)) return movie_frame(world, run, *play, data);
    if (auto* mode = std::get_if<BattleMode>(&run.state))
        return battle_mode_frame(world, run, *mode, data, pressed, static_cast<std::uint16_t>(live2));
    return {};
}

// Reads all that the versus menus need into a BattleMode of its own, with separate VRAM, so a
// failure leaves the title's run and picture unchanged.
Result<BattleMode> open_battle_mode(main::GameData& data, const std::array<Roster, 2>& rosters) {
    BattleMode mode;
    KQ_TRY(const Bytes overlay, main::read_disc_file(data, kVsRelPath));
    KQ_TRY(mode.params, vs_zendrak::read_battle_params(overlay));
    KQ_TRY(mode.tables, vs_zendrak::load_tables(overlay));
    std::array<std::uint32_t, 2> counts{};
    for (std::size_t p = 0; p < 2; ++p)
        for (const game_state::BattleRecord& r : rosters[p]) counts[p] += r.zendrak != 0 ? 1 : 0;
    mode.menu = vs_select::new_menu(counts[0], counts[1]);
    mode.rosters = rosters;
    mode.vram = vram::new_vram();
    for (const std::string_view path : kVersusImages) {
        KQ_TRY(const Bytes image, main::read_disc_file(data, path));
        if (const Status uploaded = upload_tim_at_its_place(mode.vram, image); !uploaded)
            return with_message(uploaded.error(), fmt::format("{}: {}", path, uploaded.error().message));
    }
    return mode;
}

// Turns both chosen teams into fighters and enters the arena by continuing a copy of player 1's
// save with its map replaced.
Status start_battle_mode(engine::World& world, TitleRun& run, const BattleMode& mode) {
    if (!run.save || !mode.select) return invalid_data("Battle Mode needs player 1's save and both teams");
    auto data = world.resource<main::GameData>();
    if (!data) return invalid_data("Battle Mode needs the data set");
    scene_view::BattleModeRequest request;
    request.arena = mode.menu.arena;
    std::array<std::vector<vs_zendrak::VersusFighter>, 2> fighters;
    for (std::size_t p = 0; p < 2; ++p) {
        for (const std::uint8_t entry : vs_zendrak::team(*mode.select, p)) {
            // Team entries are indices into the player's roster; one past its end is left out, so
            // a side can come out smaller than its team.
            if (entry >= mode.rosters[p].size()) continue;
            const game_state::BattleRecord& record = mode.rosters[p][entry];
            // The row stays null without a moves table or with a type beyond it, and the fighter
            // is then built from the record alone.
            const moves::TypeRow* row = data->moves && record.zendrak < data->moves->type_moves.size()
                                            ? &data->moves->type_moves[record.zendrak]
                                            : nullptr;
            fighters[p].push_back(vs_zendrak::versus_fighter(record, row));
        }
    }
    request.fighters = std::move(fighters);
    // The slot number 0 is only a filler: with a battle request set, continue_game does not touch
    // the save slot.
    ContinueSave copy{*run.save, 0};
    copy.save.state.game.trail.screen = mode.menu.arena == 1 ? kVersusMapArena1 : kVersusMap;
    run.battle_request = std::move(request);
    const Status continued = continue_game(world, run, copy);
    // Clears what a failed continue left behind; otherwise the next ordinary continue would open
    // as a battle. The save is dropped only after success.
    run.battle_request.reset();
    if (continued) run.save.reset();
    return continued;
}

// Removes the scene's entities and resources and returns the recorded walk, which is taken first
// because it lives in the Overworld removed at the end.
std::optional<scene_view::WalkQueue> tear_down_scene(engine::World& world) {
    std::optional<scene_view::WalkQueue> walk;
    if (auto scene = world.resource_mut<scene_view::Overworld>()) walk = std::move(scene->walk_queue);
    // The entities are collected first and despawned afterwards, so the world does not change
    // under the running query.
    std::vector<engine::Entity> old;
    for (auto [e] : world.query<engine::Entity, engine::With<scene_view::SceneEntity>>()) old.push_back(e);
    const scene_view::Actors actors = scene_view::find_actors(world);
    for (std::size_t slot = 0; slot < scene_view::kActorSlots; ++slot)
        if (actors.puppets[slot]) old.push_back(actors.entities[slot]);
    for (const engine::Entity e : old) world.despawn(e);
    world.remove_resource<scene_view::Overworld>();
    world.remove_resource<scene_view::MapScene>();
    return walk;
}

Status battle_mode_over_system(engine::World& world) {
    {
        // The handle lives only in this inner block, so it is gone before the teardown removes the
        // Overworld it refers to.
        const auto scene = world.resource<scene_view::Overworld>();
        if (!scene || !scene->battle_mode || scene->battle_mode_over == 0) return {};
    }
    std::optional<scene_view::WalkQueue> walk = tear_down_scene(world);
    KQ_CHECK(return_to_main_menu(world));
    // The new run is built without a walk, so the rest is put in after return_to_main_menu has
    // inserted that run; set earlier, it would go to the wrong one or none.
    if (auto run = world.resource_mut<TitleRun>()) run->walk = std::move(walk);
    return {};
}

namespace {

// The chain afresh: its images read again, the slots scanned again, at 50 Hz.
Result<TitleRun> fresh_run(engine::World& world, main::GameData& data) {
    KQ_TRY(const Bytes landing, main::read_disc_file(data, kLandingTimPath));
    TitleImages images;
    KQ_TRY(images.etctim, main::read_disc_file(data, kEtctimPath));
    KQ_TRY(images.title2_tim, main::read_disc_file(data, kTitle2Path));
    images.tables = data.main_menu_tables;
    KQ_TRY(TitleRun run, load_images(landing, std::move(images), std::nullopt));
    const auto slots = world.resource<scene_view::SaveSlot>();
    // Without a SaveSlot resource there is no folder to scan, and the run keeps the slots it was
    // created with.
    if (slots) run.slots = main::scan_save_slots(slots->base, 0, kLastSlot);
    return run;
}

void put_up(engine::World& world, TitleRun run) {
    // Back to the title's 20 ms step, since hand_over left the game's 60 ms behind.
    if (auto time = world.resource_mut<engine::Time>()) time->fixed.step = engine::Duration{20'000'000};
    // The run goes in before the view is spawned, so the view finds the state it has to show.
    world.insert_resource(std::move(run));
    (void)spawn_title_view(world);
}

}  // namespace

// fresh_run already stands on the landing, so without movies nothing is left to set. The world
// gets the run only at the end, and a failed read leaves it as it was.
Status return_to_landing(engine::World& world, bool movies) {
    auto data = world.resource_mut<main::GameData>();
    if (!data) return invalid_data("the title needs the data set");
    main::GameData& d = data.bypass_change_detection();
    KQ_TRY(TitleRun run, fresh_run(world, d));
    run.movies = movies;
    if (movies) {
        scene_view::print_out("Ending: movie 3, then the landing screen\n");
        KQ_TRY(MoviePlay play, start_movie(d, 3, BackToLanding{}));
        run.state = std::move(play);
    } else {
        scene_view::print_out("Ending: movie 3 (skipped), the landing screen\n");
    }
    put_up(world, std::move(run));
    return {};
}

Status return_to_main_menu(engine::World& world) {
    auto data = world.resource_mut<main::GameData>();
    if (!data) return invalid_data("the title needs the data set");
    main::GameData& d = data.bypass_change_detection();
    KQ_TRY(TitleRun run, fresh_run(world, d));
    // The menu is opened on the run before it goes into the world, so the landing is not shown in
    // between.
    KQ_CHECK(open_main_menu(run, d));
    scene_view::print_out("Battle Mode: back to the main menu\n");
    put_up(world, std::move(run));
    return {};
}

// True once no recorded buttons are left for the title: no run, no walk, or an emptied queue, such
// as take_walk leaves after a hand-over.
bool title_settled(const engine::World& world) {
    const auto run = world.resource<TitleRun>();
    return !run || !run->walk || run->walk->empty();
}

}  // namespace kq::title_view
