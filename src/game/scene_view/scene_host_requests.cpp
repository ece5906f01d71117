// The scene host's operations that record requests for the scene's systems
// (script_requests.hpp): NPCs loaded and unloaded, sprites, object
// visibility, the creature routines, the host's routines and scene events,
// and the data set's lists.

#include <fmt/format.h>

#include "formats/battle/move_techniques.hpp"
#include "formats/effects/mist.hpp"
#include "formats/psx/model.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/scene_view/trace.hpp"
#include "game/scene_view/training_order.hpp"
#include "game/world/map_entry.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint8_t kFollowerPartner = 2;  // the follower record's actor value for the partner
constexpr std::uint8_t kFollowerNpcCode = 5;  // the NPC that CALL_ROUTINE 40 makes a follower
// Moods 0 to 4 open a bubble in CALL_ROUTINE 28; this value and those above it clear the bubble.
constexpr std::uint8_t kMoodOff = 5;
constexpr std::uint8_t kMoodFrames = 30;
constexpr std::uint8_t kDirtCartModel = 2;
constexpr std::uint32_t kEndingSoundBank = 20;
constexpr const char* kBossModelPath = "/ETCHI/BOSS_EFE.TMD";

}  // namespace

// Without game data, or while the data's NPC lock is set, the call does nothing and prints
// nothing. Otherwise `slot` counts from the first NPC, while the queued load uses the actor
// numbering.
void SceneHost::load_npc(std::uint8_t slot, std::uint8_t type, std::uint8_t /*flag*/) {
    if (!data_ || data_->npc_lock) return;
    // Three outcomes: an error is printed, false means the slot does not hold this type, and only
    // true queues a load.
    const Result<bool> placed = world::load_npc_slot(*data_, map_, type, slot);
    if (!placed) {
        print_out(fmt::format("kq-game: {}\n", placed.error().message));
    } else if (*placed) {
        // Moves the NPC's number into the actor numbering: NPC slot 0 is queued as kFirstNpcSlot.
        // unload_actor takes the same offset off again to index npc_slots.
        map_.script_requests.loads.push_back(static_cast<std::uint8_t>(kFirstNpcSlot + slot));
        print_out(fmt::format("script: NPC slot {} = type {}\n", slot, type));
    } else {
        print_out(fmt::format("script: NPC slot {} is not type {}; nothing placed\n", slot, type));
    }
}

void SceneHost::unload_actor(std::uint8_t actor) {
    const auto slot = actor_slot(actor);
    // The lower bound matters as much as the lookup: a slot below kFirstNpcSlot would make the
    // subtraction for npc_slots go out of range.
    if (!slot || *slot < kFirstNpcSlot) {
        log(fmt::format("UNLOAD_ENTITY {:#x} not modelled", actor));
        return;
    }
    // Only bit 0 of the talk word is cleared, the other bits stay. This and the motion change at
    // once, while the rest of the unloading waits for the queued request.
    map_.npc_slots[*slot - kFirstNpcSlot].talk &= ~1u;
    map_.motions.erase(*slot);
    map_.script_requests.unloads.push_back(*slot);
}

// An actor that resolves to no slot drops the request without a log line.
void SceneHost::spawn_sprite_at_actor(std::uint8_t actor, std::uint8_t node, std::uint8_t sprite) {
    if (const auto slot = actor_slot(actor)) map_.script_requests.sprites.push_back({*slot, node, sprite});
}

void SceneHost::set_object_visibility(std::uint8_t object, std::uint8_t value) {
    const std::size_t count = object_count();
    if (object >= count) return;
    std::vector<std::uint8_t>& visibility = map_.script_requests.object_visibility;
    // The list is made on first use, or again when the object count differs, with each entry 1. On
    // a map of 5 objects, a first call for object 2 with value 0 leaves 1, 1, 0, 1, 1. Remaking it
    // loses the values set before.
    if (visibility.size() != count) visibility.assign(count, 1);
    visibility[object] = value;
}

// True means that the request was recorded, false that nothing was. Most of the work is left to
// the systems that read the requests, so true does not mean that it has been carried out.
bool SceneHost::call_zendrak_routine(std::uint8_t routine) {
    ScriptRequests& r = map_.script_requests;
    switch (routine) {
        case 0: {
            const auto record = scene::toilet(map_.entry.toilet);
            if (!record) {
                log(fmt::format("CALL_ZENDRAK_ROUTINE 0: map {} has no toilet", map_.map_id));
                return false;
            }
            r.toilet = *record;
            return true;
        }
        case 1:
            // Curling's match.
            map_.curling_request = 1;
            return true;
        case 8:
            // A follower record already there is kept with its actor, and only the flag is raised.
            // CALL_ROUTINE 40 differs: it replaces the record.
            if (!r.follower) {
                r.follower = vm::new_follower_record();
                r.follower->actor = kFollowerPartner;
            }
            r.follower_flag = true;
            return true;
        case 2:
        case 5:
        case 6:
        case 10: log(fmt::format("CALL_ZENDRAK_ROUTINE {} not modelled", routine)); return false;
        case 3:
        case 4:
        case 7:
        case 9:
            // The story's routines (old age, the rebirth, a lost life): the
            // story system takes the request and reports the routine done.
            map_.routine_request = 1;
            map_.routine = routine;
            return true;
        default: return false;
    }
}

// There is room for one request, so a second call before the first is taken overwrites its value.
void SceneHost::request_partner_routine(std::uint8_t value) {
    map_.script_requests.partner_routine = PartnerRoutine{true, value};
}

// The routines read their arguments from fixed places in `p`. A known number returns true even
// when its guard finds nothing to do or a file fails to load; only an unknown number returns
// false.
bool SceneHost::call_routine(std::uint8_t routine, const vm::Pstats& p) {
    ScriptRequests& r = map_.script_requests;
    switch (routine) {
        // These numbers are accepted and record nothing.
        case 12:
        case 13:
        case 35:
        case 36:
        case 39: return true;
        case 19:
            // Changes the model only of a cart already set, as routine 26 does with model 2.
            if (r.dirt_cart) {
                r.dirt_cart = p[254];
                print_out(fmt::format("Dirt cart: model {}\n", p[254]));
            }
            return true;
        case 20:
            if (data_) {
                --data_->dirt_piles;
                print_out(fmt::format("Dirt pile: {} left\n", data_->dirt_piles));
            }
            return true;
        case 26: r.dirt_cart = kDirtCartModel; return true;
        case 27: r.event_b = true; return true;
        case 28: {
            const std::uint8_t code = p[247];
            const std::uint8_t mood = p[248];
            print_out(fmt::format("Mood bubble: script id {} mood {}\n", code, mood));
            // The mood is tested before the actor is looked up, so clearing works with any script
            // id. Mood 3 for a known actor gives {true, slot, 3, 30}; an unknown actor leaves the
            // current bubble as it was.
            if (mood >= kMoodOff) {
                r.mood_bubble = {};
            } else if (const auto slot = actor_slot(code)) {
                r.mood_bubble = {true, *slot, mood, kMoodFrames};
            }
            return true;
        }
        case 34:
            map_.shake = Shake{.on = true, .offset = 0};
            print_out("Pyrast's shake\n");
            return true;
        case 38: r.shadrik_rush = true; return true;
        case 40:
            // The first loaded NPC with the follower's code is taken and the search stops. When
            // none matches, a follower set earlier stays.
            for (std::size_t i = 0; i < kNpcSlots; ++i) {
                const NpcSlot& npc = map_.npc_slots[i];
                if (!npc.loaded() || npc.code() != kFollowerNpcCode) continue;
                r.follower = vm::new_follower_record();
                r.follower->actor = static_cast<std::uint8_t>(kFirstNpcSlot + i);
                r.follower_flag = true;
                break;
            }
            return true;
        case 41:
            r.gearbox = true;
            print_out("Gearbox\n");
            return true;
        case 42:
        case 44:
            if (r.toy_box) {
                r.toy_box = p[254];
                print_out(fmt::format("Brindlemoor: box {} opens\n", p[254]));
            }
            return true;
        case 43: r.toy_box = 0; return true;
        case 45:
        case 46:
            // The added frame means that an argument of 0 still gives a run of 1 frame. The count
            // is 16 bits wide, so 255 becomes 256 and does not wrap to 0. Routine 46 asks for the
            // hold, 45 for the fading flash.
            r.white_fade = WhiteFade{static_cast<std::uint16_t>(p[254] + 1), routine == 46};
            print_out(fmt::format("White fade: routine 0x{:02x}, {} frames\n", routine, p[254]));
            return true;
        // Starts the timer that routine 50 of start_scene_event needs: that one is refused while
        // the timer is 0.
        case 49: r.event_timer = kEventTimerFrames; return true;
        case 51:
            // The model is kept in the game data, so it is read from the disc once. A read or
            // parse that fails leaves it empty, and the next call tries again.
            if (data_ && !data_->boss_effect_model) {
                Result<Bytes> file = main::read_disc_file(*data_, kBossModelPath);
                if (!file) {
                    print_out(fmt::format("Boss: {}\n", file.error().message));
                } else if (Result<model::TmdModel> parsed = model::parse_tmd(*file)) {
                    data_->boss_effect_model = std::move(*parsed);
                }
            }
            return true;
        case 52:
            if (data_) {
                if (const Status loaded = load_map_sound_bank(*data_, kEndingSoundBank); !loaded) {
                    print_out(fmt::format("Ending: {}\n", loaded.error().message));
                }
            }
            return true;
        default: return false;
    }
}

// Routines with a request of their own on the map set it and return from the switch. Only 37 and
// 50 break out of it, once their condition holds, and become the general scene event at the end.
// False means that the event was not started.
bool SceneHost::start_scene_event(std::uint8_t routine, const vm::Pstats& p) {
    ScriptRequests& r = map_.script_requests;
    switch (routine) {
        case kEggBoxRoutine: map_.egg_box_request = 1; return true;
        case 53: map_.ending_prompt_request = 1; return true;
        case 54: map_.save_machine_request = 1; return true;
        case 48: map_.farewell_request = 1; return true;
        case 6: map_.tournament_start = 1; return true;
        case kTrainingRoutine: return request_training(map_, p);
        case kNamingRoutine: map_.naming_request = NamingRequest{true, p[254]}; return true;
        case 37:
            // Refused on a map that has no mist record.
            if (!mist::mist_for_map(map_.map_id)) return false;
            break;
        case 50:
            if (r.event_timer == 0) return false;
            break;
        default: return false;
    }
    r.scene_event = SceneEvent{routine};
    return true;
}

std::vector<std::uint8_t> SceneHost::item_list() const {
    return data_ ? data_->jukebox_songs : std::vector<std::uint8_t>{};
}

// Empty without game data or without its move table; the wrapper over the table is made anew for
// each call.
std::optional<partner::TechniqueRecord> SceneHost::technique_record(std::uint8_t kind) const {
    if (!data_ || !data_->moves) return std::nullopt;
    return move_techniques::MoveTechniques(data_->moves).record(kind);
}

}  // namespace kq::scene_view
