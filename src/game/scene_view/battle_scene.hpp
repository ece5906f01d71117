#pragma once
// A field battle as the scene keeps it: the `SceneBattle` record of the
// `Overworld` (absent while no battle is on the map) with the fight, its
// effect engine, the fighters' actor keys and setup records, the thrown
// item, the HUD's numbers, the death countdown, the palette uploads of the
// move effects, the end of the fight and the result window; and what the
// scene's battle host keeps from frame to frame (the key flags, the hit
// flags, the actors' battle bytes and the contacts of the moves).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/audio/music_choice.hpp"
#include "formats/battle/battle.hpp"
#include "formats/battle/battle_hud.hpp"
#include "formats/battle/battle_text.hpp"
#include "formats/battle/command_shout.hpp"
#include "formats/battle/driver_helpers.hpp"
#include "formats/battle/field_setup.hpp"
#include "formats/battle/result_window.hpp"
#include "formats/effects/buff_items.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/effects/scene_particles.hpp"
#include "formats/menus/title.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "game/scene_view/effect_contacts.hpp"
#include "game/scene_view/versus.hpp"

namespace kq::scene_view {

inline constexpr std::size_t kActorKeys = 10;  // 0 the tamer, 1 the partner, 2..9 the NPCs

enum class BattleState : std::uint8_t { Idle = 0, Throw = 1, None = 2 };

// An exclamation bubble over an actor that noticed the tamer: kind 0 over a
// fighter, 1 over a bystander.
struct StartBubble {
    std::uint8_t key = 0;
    std::uint8_t kind = 0;
    std::uint8_t age = 0;

    bool operator==(const StartBubble&) const = default;
};

inline constexpr std::int32_t kStartCountdown = 45;

// The intro between the start and the fight.
struct BattleIntro {
    std::uint8_t intro_stage = 0;                   // 0 while the title assembles, 1 once everyone is in place
    std::int32_t intro_frames = 0;                  // frames since the intro began (198 once the tamer stops)
    std::int64_t walk_index = -1;                   // the trail point the tamer walks back to; below 0 his start tile
    battle_text::TextPieces pieces;                 // the title's tiles
    std::uint8_t pieces_ready = 0;                  // every tile landed (stage 0) or gone (stage 1)
    std::vector<std::uint8_t> offscreen_list;       // bystanders still on the screen
    std::optional<battle_text::Frame> piece_prims;  // this frame's tiles for the title's drawing
    std::uint32_t steps = 0;                        // intro frames run, for the bystanders' bound
};

// The random effect shapes of a battle, made at its start: 20 sparks of a
// burst, the second list (no rule fills it; it stays empty) and 16 mirrored
// pairs of points.
struct ShapeTables {
    std::vector<SparkRecord> bursts;
    std::vector<std::array<std::int16_t, 4>> second;
    std::vector<Point16> pairs;

    bool operator==(const ShapeTables&) const = default;
};

// A palette upload queued by a move effect: up to 16 colours into the row
// of palette `palette` of the effect images, offset by (x, y).
struct ClutLoad {
    std::vector<std::uint16_t> colours;
    std::uint32_t palette = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const ClutLoad&) const = default;
};

// A palette of the effect images: in use (1), and its CLUT word.
struct EffectPalette {
    std::uint8_t used = 0;
    std::uint16_t word = 0;

    bool operator==(const EffectPalette&) const = default;
};

// Where a move effect's texture lies: present (1), its texture page, its
// CLUT word and its UV offset.
struct EffectPlacement {
    std::uint16_t present = 0;
    std::uint16_t page = 0;
    std::uint16_t clut = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;

    bool operator==(const EffectPlacement&) const = default;
};

// The VRAM the move effects draw from (the battle's own copy), its palettes
// and its change counter, and by engine slot each effect's texture placement
// and model.
struct EffectImages {
    vram::Vram vram = vram::new_vram();
    std::vector<EffectPalette> palettes;
    std::uint32_t changes = 0;
    std::array<EffectPlacement, efe_engine::kSlotCount> placements{};
    std::array<std::optional<model::TmdModel>, efe_engine::kSlotCount> models;
};

// The end of a fight: the closing machine's value (`battle_end`) and its
// flag, 1 once the machine is over.
struct BattleEnd {
    std::uint64_t step = 0;
    std::uint8_t flag = 0;

    bool operator==(const BattleEnd&) const = default;
};

// A bubble over a fighter's actor (by key) while the battle shows its
// bubbles; its kind is the picture's frame.
struct FleeBubble {
    std::uint8_t key = 0;
    std::uint8_t kind = 0;

    bool operator==(const FleeBubble&) const = default;
};

// An opponent of a scripted fight: its code, and whether the script asks
// where it stood at the end (flag not 0). Entry i belongs to fighter i + 1.
struct OpponentCode {
    std::uint8_t flag = 0;
    std::uint8_t code = 0;

    bool operator==(const OpponentCode&) const = default;
};

// Where an asked-for opponent stood when the battle closed.
struct CodePlace {
    std::uint8_t code = 0;
    battle::Position position{};

    bool operator==(const CodePlace&) const = default;
};

// The command window's counters, its title pulse and the finisher gauge's
// blink.
struct CommandWindow {
    std::array<std::uint64_t, 5> menu_steps{};  // a..e
    std::uint64_t title_pulse_index = 11;
    std::int32_t title_pulse_reset = 0;
    std::uint8_t title_pulse = 0;
    battle_hud::BlinkState blink;
    std::uint8_t open = 0;

    bool operator==(const CommandWindow&) const = default;
};

// The rings over the partner after a healing item.
inline constexpr std::uint32_t kRingFrames = 600;
struct RingsEffect {
    std::uint8_t active = 0;
    std::uint32_t step = 0;
    std::int32_t base_height = 0;
    std::uint32_t frames = kRingFrames;
    std::uint8_t colour = 0;  // an entry of the ring colours: the ring count & 3

    bool operator==(const RingsEffect&) const = default;
};

// The sparkle of a stat-raising item: the partner kind's sizes handed over.
struct ItemEffect {
    bool armed = false;
    std::int16_t radius = 0;
    std::int16_t second_size = 0;

    bool operator==(const ItemEffect&) const = default;
};

// A healing burst: one quad a particle template, living a fixed time.
inline constexpr std::uint32_t kHealingBurstFrames = 40;
inline constexpr std::size_t kHealingBursts = 4;
struct HealingBurst {
    std::vector<ParticleQuad> particles;
    std::uint32_t frame = 0;

    bool operator==(const HealingBurst&) const = default;
};

// What the scene's battle host keeps between the frames of one battle.
struct BattleHostState {
    std::array<std::uint8_t, kActorKeys> key_flags{};  // `set_slot_flag`
    std::array<std::uint8_t, kActorKeys> hit_flags{};  // set by the hit natives, cleared by each move's start
    // The actors' battle bytes, by actor key: the walk flag (held while the
    // fighter approaches) and the follow-up pose of the last start.
    std::array<std::uint8_t, kActorKeys> walk_flags{};
    std::array<std::uint8_t, kActorKeys> follow_up{};
    EffectContacts contacts;  // from the effects' hit events
    // Where each fighter stood when the fight began (filled on the first
    // fight frame when the start has not given them).
    std::vector<battle::Position> start_positions;
    // The walking steps may be refused at the screen's edge (field battles).
    bool combat_area = true;
};

// The battle fields of the scene: present from the setup of a field
// battle until the battle is closed.
struct SceneBattle {
    // As the scene's lights and result box see it: whether the fight runs
    // (set once the start countdown is over), the rig field (-1 for the
    // first battle rig) and the result box shown.
    bool running = false;
    std::int32_t rig = 0;
    std::optional<dialogue::ResultBox> result_box;

    BattleState battle_state = BattleState::Idle;
    std::uint64_t throw_timer = 0;
    battle::Position throw_origin{};
    std::uint8_t throw_item = 0;
    std::optional<battle::Battle> battle;
    std::optional<efe_engine::EfeEngine> effects;
    std::vector<std::array<std::int32_t, 4>> fighter_effect_slots;  // per fighter: each move's engine slot, -1 none
    std::vector<std::uint32_t> fighter_moves;                       // per fighter: its four move bytes, packed
    std::vector<std::uint8_t> fighter_list;                         // actor keys: 1 the partner, then the opponents
    std::vector<std::uint8_t> bystander_list;                       // they run away
    std::vector<std::uint8_t> offmap_list;                          // taken off the map (hidden) for the battle
    std::vector<SetupRecord> setup_records;
    std::vector<std::uint8_t> command_list;  // the partner's battle commands
    std::vector<StartBubble> start_bubbles;  // by key
    std::optional<BattleIntro> intro;
    std::vector<std::uint8_t> hide_keys;  // actors the intro takes off the screen; the entry system hides them
    std::optional<ShapeTables> shape_tables;
    bool item_box_open = false;                  // the scene's item box is the battle's
    std::optional<command_shout::Shout> shout;   // the command shouted over the tamer
    std::vector<std::uint8_t> enemy_show_count;  // one a opponent, 255 at the start
    std::vector<std::uint8_t> enemy_show_flag;
    std::uint8_t show_all_gauges = 0;
    std::vector<ClutLoad> clut_loads;
    std::optional<EffectImages> effect_images;
    std::optional<Popup> death_countdown;
    CommandWindow command_window;
    std::uint64_t command_cursor = 0;
    std::uint64_t command_count = 0;
    std::uint64_t command_layout = 0;
    std::uint8_t frame_tick = 0;
    std::uint8_t menu_blink = 0;
    std::int32_t start_countdown = 0;
    std::int16_t idle_frames = 0;  // frames the tamer has stood in pose 1
    std::uint8_t opponent_class = 0;
    // The partner's HUD anchor, taken once a battle (from the screen's centre).
    std::uint32_t hud_anchor_taken = 0;
    std::array<std::int32_t, 2> hud_anchor{};
    std::optional<title::FadeRamp> scene_fade;  // the battle's fade, run by the battle entry
    // The battle code's sound requests, handed to the audio side each frame:
    // sound ids, effect-slot starts and effect-slot stops.
    std::vector<std::uint32_t> sound_ids;
    std::vector<audio::KeptSound> slot_starts;
    std::vector<std::uint64_t> slot_stops;
    std::uint32_t finisher_glow = 0;
    std::optional<BattleEnd> outcome;
    std::uint8_t over_frames = 0;
    battle_hud::NumberRows numbers{};  // the numbers floating over the fighters
    StatVector battle_stats_start{};   // max HP, max MP, offense, defense, speed, brains before the fight
    RingsEffect rings;
    ItemEffect item_effect;
    std::vector<HealingBurst> healing_bursts;
    std::vector<buff_fx::BuffState> buffs;  // one a fighter (buff_scene.hpp)
    std::vector<std::array<std::int16_t, 2>> particle_templates;
    // The partner-status effect placed by a curing item, for the partner's
    // status system.
    std::optional<SlotTable> effect_request;
    std::optional<ResultWindow> result_window;
    // The fight's scripted opponents: while present no gains are rolled.
    std::optional<std::vector<OpponentCode>> opponent_codes;
    // The bubbles over the fighters, and the size in percent of the bubble
    // kinds from 5 on.
    std::optional<std::vector<FleeBubble>> flee_bubbles;
    std::array<std::uint8_t, 10> bubble_percents{};
    std::int16_t partner_start_hp = 0;  // the partner's HP when the battle was set up
    bool results_taken = false;         // the results of a won fight are rolled once
    std::optional<Versus> versus;       // the arena match: a tournament match or a Battle Mode battle

    BattleHostState host;
};

}  // namespace kq::scene_view
