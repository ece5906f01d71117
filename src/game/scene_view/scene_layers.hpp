#pragma once
// The scene's layer and world-entity systems beside the field's own: the
// white veil of the scene's flashes, the field HUD, the status screens'
// layer, the render-layer switch of group entities, the tamer's and the
// partner's visibility and the routing of the characters' sound cues.
//
// The black veil is fade.hpp's; the message window's layer and the game
// menu's are overlay_views.hpp's and field_menu.hpp's; the scripts' model
// requests are carried out by the script-request system.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"
#include "formats/menus/hud.hpp"
#include "formats/script/scene_rules.hpp"
#include "formats/state/field_helpers.hpp"

namespace kq::scene_view {

struct MapScene;
struct Overworld;
struct SoundRequest;

// ---- The white veil

// The white quad over the whole scene, just in front of the black veil.
struct WhiteVeil {};
inline constexpr float kWhiteVeilDepth = 505.0f;

// The scripts' white fade under way (routines 45 and 46): `left` of its
// `frames` frames remain. Without the hold the flash starts full and fades
// out over the frames; with the hold the frames are spent holding it full,
// and it ends at once.
struct WhiteFadeRun {
    std::uint16_t frames = 0;
    std::uint16_t left = 0;
    bool hold = false;

    bool operator==(const WhiteFadeRun&) const = default;
};
struct ScriptWhiteFade {
    std::optional<WhiteFadeRun> run;
};

// The flash level of a run this frame: 128 while it holds, else 128 x left /
// frames (0 once it has run out).
std::uint8_t white_fade_level(const WhiteFadeRun& run);

// The white veil's opacity: while either of the scene's two white flashes
// is on (the evolution's flag, the scripts' run) min(level / 128, 1) of the
// brighter level; else 0.
float white_veil_alpha(const Overworld& scene, const ScriptWhiteFade* fade);

// Each field frame: a run under way counts down a frame (and is dropped at
// 0), then a white fade the scripts asked for replaces it.
void white_fade_system(engine::World& world);

// Each frame: the white veil takes its opacity, when exactly one exists.
void white_veil_system(engine::World& world);

// ---- The field HUD

// The HUD's clock record of the scene: the partner's happiness and
// tiredness as the two values, the clock's hour and minute, the partner's
// condition word as the state byte and the partner value, the time-of-day
// frame as the counter.
HudClock field_hud_clock(const Overworld& scene);

// What the HUD draws from the record: the dial at the panel's second
// coordinate and the gauges at its first, the hour picks the dial marker
// and the pose half, the minute turns the needle (6 degrees a minute), the
// two gauges are the two values and the mode picks the pose.
hud::HudState field_hud_state(const HudClock& clock, const PanelPosition& panel);

// Whether the field HUD shows: on the field, outside battles, trainings and
// the death-and-rebirth sequence, while the panel is not slid all the way
// in.
bool field_hud_shown(const Overworld& scene);

struct FieldHudLayer {
    hud::HudState state;
};
inline constexpr float kFieldHudDepth = -1.2f;

// Each frame: the HUD drawn again when its state changes; gone while it
// does not show. A failed texel read ends the frame with its error (the
// old picture stays); a picture the engine refuses is a trace line.
Status field_hud_layer_system(engine::World& world);

// ---- The status screens

// The open creature view's or tamer view's frame: its back picture on the
// overlay, and on the status and profile pages the front one, on a layer of
// its own whose camera draws after the window model's (scene_models.hpp),
// so that the model shows between the two.
struct StatusViewBack {};
struct StatusViewFront {};
struct StatusFrontCamera {};
inline constexpr float kStatusViewBackDepth = -0.84f;
inline constexpr float kStatusViewFrontDepth = -0.83f;
inline constexpr unsigned kStatusFrontLayer = 8;
inline constexpr int kStatusFrontOrder = 22;

// Each frame while one of the two views is open: its frame drawn anew (the
// views blink and slide); both layers gone while none is open. A failed
// VRAM read ends the frame with its error; a refused picture is a trace
// line. The front layer's camera is spawned with its first picture and
// goes with the last.
Status status_view_layer_system(engine::World& world);

// ---- The render-layer switch

// A group entity whose children are kept out of the main 3D view (layer 6)
// or put in it (layer 0). Kind 2 follows `flag`; kind 1 follows it too, and
// goes out of the view while a status screen shows its model window.
struct LayerGroup {
    std::uint8_t kind = 1;
    bool flag = false;
    std::vector<engine::Entity> children;
};
inline constexpr unsigned kOutOfViewLayer = 6;

// The layers the children of `group` want: none for a kind other than 1
// and 2.
std::optional<engine::RenderLayers> group_layers(const LayerGroup& group, bool model_window);

// Each frame: every child whose layers differ from its group's wish gets
// them (a child already right is left alone).
void render_layer_switch_system(engine::World& world);

// ---- The tamer's and the partner's visibility

// The visibility the scene wants for the tamer and the partner (0 as their
// parents, 1 hidden, 2 shown; any other value as their parents) and the
// value last applied.
struct ActorVisibility {
    std::uint8_t wanted = 0;
    std::optional<std::uint8_t> applied;
};
engine::Visibility actor_visibility(std::uint8_t value);

// Each field frame: when the wanted value differs from the applied one, the
// models of slots 0 and 1 take it and it is remembered.
void actor_visibility_system(engine::World& world);

// ---- The characters' sound cues

// One pending pair of a character's animation: its kind and its value.
inline constexpr std::uint8_t kVoiceCue = 4;
inline constexpr std::uint8_t kPartnerVoiceChannel = 4;
inline constexpr std::uint8_t kFirstNpcVoiceChannel = 5;

// Where one pair of the character in `slot` goes: kind 4, the character's
// voice, goes to channel 4 for the partner and to 5 + i for a creature at
// place i of `loaded` (the map's loaded creature types; its own type is
// `type`), and is dropped for a creature not in it; every other kind keeps
// its kind.
std::optional<SoundRequest> route_cue(std::uint16_t pair, std::uint64_t slot, std::uint8_t type,
                                      const std::vector<std::uint8_t>& loaded);

// Each field frame: every character's pending pairs are taken; those of a
// character outside the 320 x 240 view are dropped, the others routed onto
// the scene's sound queue (in battle no creature is listed as loaded).
void sound_cue_system(engine::World& world);

// The systems above: the white fade, the visibility and the cues in the
// field's fixed-step set, the white veil's spawn at start-up and the layers
// every frame.
struct SceneLayersPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
