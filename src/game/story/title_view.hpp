#pragma once
// The title chain: what the game shows from start-up until the field scene
// takes over. One resource, `TitleRun`, advanced once a 50 Hz fixed step by
// `run_title` through the landing screen, the opening movies, the main menu
// with its save slots, the new-game talk with the village elder and the
// naming of tamer and partner, and the hand-over to the first map (New game)
// or to a saved one (Continue). The title render system keeps the 320 x 240
// picture of the shown screen; the rules it draws with are pure
// (formats/menus/title_chain, main_menu, naming).
//
// Also here: the spawn of a posed creature model, which the scene and the
// model viewer share.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/menus/naming.hpp"
#include "formats/menus/title.hpp"
#include "formats/menus/title_chain.hpp"
#include "formats/menus/vs_select.hpp"
#include "formats/movie/movie.hpp"
#include "formats/psx/vram.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/scene.hpp"
#include "formats/state/save.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::title_view {

// Whether a model's current animation is known, and its number.
struct ModelAnimation {
    std::optional<std::uint8_t> current;
};

// Spawns a creature model: a root with the identity transform (scale 1) and
// visibility, carrying the model's Puppet (whose animation system steps and
// redraws it; with `animate`, `animation` is its looped animation) and its
// ModelAnimation, and one child a material group of its posed mesh (on
// `layers` when given). The caller adds its markers to the root. On failure
// nothing stays behind.
Result<engine::Entity> spawn_model(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                   engine::Assets<engine::Material>& materials, engine::Assets<engine::Image>& images,
                                   zendrak::CreatureModel model, bool animate, std::uint8_t animation,
                                   std::optional<engine::RenderLayers> layers = std::nullopt);

// ---------------------------------------------------------------------------
// Entities

// Every entity of the title carries TitleEntity; the hand-over despawns them.
struct TitleEntity {};
// The sprite of the screen: the landing, the menu over the backdrop, the
// backdrop behind the elder, a movie frame.
struct TitleScreen {};
// The sprite over the elder: the talk's window, the naming screen.
struct TitleOverlay {};
// The black veil, as dark as TitleRun::veil.
struct TitleVeil {};
// The village elder of the new-game talk.
struct Tobrel {};

// Render layers of the title's cameras: the screen, the elder (layer 0, as
// the puppets are spawned), the overlay and the veil.
inline constexpr unsigned kScreenLayer = 1;
inline constexpr unsigned kOverlayLayer = 2;

// The elder's creature type, and the animation he talks with.
inline constexpr std::uint32_t kElderType = 117;
inline constexpr std::uint8_t kElderAnimation = 2;
// The camera that shows him: 42 units in front of the origin, looking at it.
inline constexpr float kElderFieldOfView = 0.36586353f;
inline constexpr float kElderCameraDistance = 42.0f;
engine::Transform elder_camera_place();
engine::Projection elder_camera_projection();
// The talk fades in from black over 20 frames.
inline constexpr std::uint16_t kTalkFadeSteps = 21;

// ---------------------------------------------------------------------------
// The run

// The title's images as read from the disc, and the main menu's tables.
struct TitleImages {
    std::vector<std::uint8_t> etctim;      // /ETCDAT/ETCTIM_E.BIN
    std::vector<std::uint8_t> title2_tim;  // /ETCNA/TITLE2.TIM
    main_menu::MainMenuTables tables;
};

inline constexpr std::int32_t kLandingFrames = 600;

// The landing screen, waiting for Start; its caption blinks, its veil
// follows its fade.
struct Landing {
    title::LandingTimer timer = title::new_landing_timer(kLandingFrames);

    bool operator==(const Landing&) const = default;
};

// The talk's message window: a text box holding the current line, growing
// from the elder's head to its place at the foot of the screen.
struct TalkWindow {
    scene::TextBox box;
    scene_view::WindowBox growth;
    dialogue::PixelRect rect;  // where it is drawn this frame
    std::vector<std::vector<std::uint8_t>> lines;
    bool question = false;

    bool operator==(const TalkWindow&) const = default;
};

struct NewGame {
    NewGameTalk talk;
    std::optional<TalkWindow> window;
    std::optional<naming::NameEntry> naming;
    std::optional<engine::Entity> elder;
    title::FadeRamp fade = title::FadeRamp::brightening();

    bool operator==(const NewGame&) const = default;
};

// What follows a movie.
struct BackToLanding {
    bool operator==(const BackToLanding&) const = default;
};
struct NewGameNames {
    std::vector<std::uint8_t> tamer;
    std::vector<std::uint8_t> partner;
    std::uint8_t choice = 0;

    bool operator==(const NewGameNames&) const = default;
};
struct ContinueSave {
    save::Save save;
    std::uint8_t slot = 0;

    bool operator==(const ContinueSave&) const = default;
};
using MovieNext = std::variant<BackToLanding, NewGameNames, ContinueSave>;

// A movie as the title plays it: where its sectors lie, the index of its
// frames (start time in 1/150 s: the sector that completes the frame, at
// the drive's 150 sectors a second) and its sound, read on the first tick.
struct DecodedMovie {
    std::uint32_t lba = 0;
    std::uint32_t sectors = 0;
    movie::StrIndex index;
    std::vector<std::uint32_t> start_times;
};

struct MoviePlay {
    std::uint8_t kind = 0;
    MovieNext next;
    DecodedMovie movie;
    std::uint8_t number = 0;  // 0..3
    std::uint32_t ticks = 0;
    std::optional<engine::Entity> audio;
    std::optional<std::size_t> current;  // the frame shown, as its place in the index
    movie::StrFrame frame;               // the current frame's bitstream
    std::vector<std::uint8_t> picture;   // the current frame in RGBA, picture_width x picture_height
    std::uint16_t picture_width = 0;
    std::uint16_t picture_height = 0;
};

// Battle Mode: the battle-count and arena menus, then both players'
// creature select, on the versus images; then the hand-over to the arena's
// map.
struct BattleMode {
    vs_zendrak::VsZendrakTables tables;
    vs_zendrak::VsBattleParams params;
    vs_select::VsMenu menu;
    std::optional<vs_zendrak::VsSelect> select;  // once the menus are done
    std::array<Roster, 2> rosters;               // the two saves' battle records
    vram::Vram vram;                             // the versus images
    std::uint16_t pad2 = 0;                      // player 2's word of the last frame
};

// The chain has handed over to the field scene.
struct Started {
    bool operator==(const Started&) const = default;
};

using TitleState = std::variant<Landing, main_menu::MainMenu, NewGame, MoviePlay, BattleMode, Started>;

struct TitleRun {
    std::optional<save::Save> save;
    TitleImages images;
    vram::Vram vram;                               // the landing image, then the menu's images
    std::vector<std::optional<save::Save>> slots;  // slots 0..14
    std::optional<scene_view::WalkQueue> walk;     // `--walk`: 50 Hz frames until the hand-over
    TitleState state;
    std::uint32_t hold = 0;                        // frames with Cross held, saturating
    std::optional<dialogue::WindowCorners> icons;  // cut once, when the menu first opens
    std::uint16_t prev_pad = 0;
    std::uint16_t pad = 0;
    bool movies = true;
    std::uint8_t veil = 0;  // 0 clear .. 160 black
    // Battle Mode's request while its hand-over builds the scene.
    std::optional<scene_view::BattleModeRequest> battle_request;
};

// The run on the landing image: its own VRAM with the TIM uploaded at the
// TIM's own place, no save, no slots, state Landing with a fresh 600-frame
// countdown, movies on. The TIM's parse or upload error is returned.
Result<TitleRun> load_images(std::span<const std::uint8_t> landing_tim, TitleImages images,
                             std::optional<scene_view::WalkQueue> walk);

// The pad word of a frame (`live` without a walk; the walk's front entry
// while it has one, counted down; 0 once it is used up), with the Cross
// repeat: `hold` counts the frames Cross is held, and while `naming`, from
// the 18th frame on Cross passes only on odd counts. Returns the newly
// pressed bits; `pad` holds the word.
std::uint16_t take_pad_word(TitleRun& run, std::uint16_t live, bool naming);

// Opens the main menu: the title's system images and TITLE2.TIM go into the
// run's VRAM, the window corners are cut the first time, and the menu starts
// with the slots' names, rosters and dates.
Status open_main_menu(TitleRun& run, const main::GameData& data);

// Movie `index`'s file and frame index: "no movie {}" from 4 on (before any
// disc read), the lookup's message, or "{path}: {error}".
Result<DecodedMovie> load_movie(main::GameData& data, std::size_t index);
// The movie ready to play, after "Movie {}: {} frames, {} audio samples at
// {} Hz"; on a failure `next` is dropped.
Result<MoviePlay> start_movie(main::GameData& data, std::size_t index, MovieNext next);

// The map and exit a new game starts on (the fresh state's trail).
inline constexpr std::uint16_t kFirstMap = 204;
inline constexpr std::uint64_t kFirstExit = 9;

// The hand-overs. New game: the names and the partner choice (pstat 0xFE)
// into a fresh game on the first map, "Game start: {tamer} (map {}) with
// partner type {}". Continue: the save's partner, map and state, the
// partner moved off an NPC, "Continue: {tamer} (map {}), day {} {:02}:{:02}",
// its slot kept for the scene's later saves. Both set the fixed step to 60
// ms (50/3 Hz), give the rest of the walk to the scene, insert the scene's
// resources with the screen black and fading in, despawn the title's
// entities and end in Started with the veil black. A failure leaves the run
// as it was.
Status start_new_game(engine::World& world, TitleRun& run, const NewGameNames& names);
Status continue_game(engine::World& world, TitleRun& run, const ContinueSave& chosen);

// Battle Mode's map: 208, or 106 for the second arena.
inline constexpr std::uint8_t kVersusMap = 208;
inline constexpr std::uint8_t kVersusMapArena1 = 106;

// Battle Mode from the two saves' rosters: VS_REL.BIN's parameters and
// tables, the battle-count menu for the two rosters, and the six versus
// images uploaded at their own places into a VRAM of their own. The first
// failing read, parse or upload is returned.
Result<BattleMode> open_battle_mode(main::GameData& data, const std::array<Roster, 2>& rosters);

// The Battle Mode hand-over once both players confirmed their teams: both
// fighter lists from the teams, a copy of player 1's save on the arena's map,
// and Continue with the request (the arena and both lists) placed in the new
// scene, which never saves. The slot of player 1's save is not taken.
Status start_battle_mode(engine::World& world, TitleRun& run, const BattleMode& mode);

// The field scene goes (its entities, the map's and the actors', then its
// state); the rest of a scripted walk is returned.
std::optional<scene_view::WalkQueue> tear_down_scene(engine::World& world);

// The system (fixed step): once the tournament run has set the Battle Mode
// scene's over flag, the scene is torn down and the main menu opens afresh.
Status battle_mode_over_system(engine::World& world);

// The chain afresh after the ending: the landing with movie 3 first (when
// `movies`), "Ending: movie 3, then the landing screen" or "Ending: movie 3
// (skipped), the landing screen".
Status return_to_landing(engine::World& world, bool movies);
// The chain afresh at the main menu, after Battle Mode: "Battle Mode: back
// to the main menu".
Status return_to_main_menu(engine::World& world);

// The system: one frame of the chain on TitleRun (nothing without it or once
// Started), the pad word from the walk or the pads.
Status run_title(engine::World& world);

// The title's cameras and sprites (all TitleEntity): a 2D camera of the
// screen layer, the 3D camera of the elder (vertical field of view
// 0.36586353, 42 units in front of the origin), a 2D camera of the overlay
// layer, drawing in that order into `picture`; the screen, overlay and veil
// sprites of 320 x 240.
struct TitleImagesOnScreen {
    engine::Handle<engine::Image> screen;
    engine::Handle<engine::Image> overlay;
};
TitleImagesOnScreen spawn_title_entities(engine::World& world, engine::Handle<engine::Image> picture);

// The title's view: the 320 x 240 window picture, the entities and the
// record of what the render system shows (the set-up of the mode, and of
// the chain afresh).
Status spawn_title_view(engine::World& world);

// The title render system (each frame): the screen and overlay images of the
// shown screen, redrawn only when what they show changed, and the veil's
// darkness.
Status title_render_system(engine::World& world);

// The chain's systems: the set-up (the window picture and the entities),
// run_title in the fixed step and the render system. The elder's puppet
// steps with the scene's puppets, whose systems the title's app holds too.
struct TitlePlugin {
    void build(engine::App& app) const;
};

// Whether the chain's scripted input is used up (true without a run).
bool title_settled(const engine::World& world);

}  // namespace kq::title_view
