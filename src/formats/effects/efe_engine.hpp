#pragma once
// The effect machine: 16 slots, each holding one running effect record with
// its own writable copy of the record's data, one checked address space over
// all slots, the value and call stacks, the bytecode interpreter, the small
// pools the battle side claims, the tracked sounds and the 512-step sine;
// starting effects, the frame tick with the built-in effects, the drawing
// pass and its output lists, and the native calls.
//
// VM addresses are 0x1SSSOOOO: slot S (0..15), byte offset O in that slot's
// segment. They never become pointers: every access goes through `load` and
// `store`, which check the slot and the segment's length.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/effects/efe.hpp"
#include "formats/effects/efe_host.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/vecmath.hpp"

namespace kq::efe_engine {

using Bytes = std::vector<std::uint8_t>;
using efe::EfeInstruction;
using efe::EfeRecord;

inline constexpr std::size_t kSlotCount = 16;
inline constexpr std::size_t kValueStackDepth = 32;
inline constexpr std::size_t kCallStackDepth = 16;  // the bottom entry included
inline constexpr std::uint32_t kStepLimit = 1'000'000;
inline constexpr std::uint32_t kAddressBase = 0x10000000;
inline constexpr std::uint32_t kAddressLast = 0x100FFFFF;
inline constexpr std::size_t kSineEntries = 129;
inline constexpr std::uint32_t kSineTableAddress = 0x80128728;
inline constexpr std::size_t kTrackedSoundCount = 10;
inline constexpr std::size_t kDirectionCount = 50;
// More instances than 4-byte entries a 16-bit segment offset can name would
// serve no script; a larger count in a record is refused when it is started.
inline constexpr std::uint32_t kMaxInstances = 0x10000 / 4;
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;  // -1 as a u32

// The failure of a script.
struct EfeError {
    enum class Kind : std::uint8_t {
        Unimplemented,  // a native number with no implementation (`native`)
        Address,        // a failed access or an unrunnable program counter (`address`)
        Stack,          // a stack overflowed, or the value stack was empty on a pop
        Decode,         // a decoding failure or an interpreter message (`message`)
    };
    Kind kind = Kind::Decode;
    std::uint8_t native = 0;
    std::uint32_t address = 0;
    std::string message;

    static EfeError unimplemented(std::uint8_t native) { return {Kind::Unimplemented, native, 0, {}}; }
    static EfeError bad_address(std::uint32_t address) { return {Kind::Address, 0, address, {}}; }
    static EfeError stack() { return {Kind::Stack, 0, 0, {}}; }
    static EfeError decode(std::string message) { return {Kind::Decode, 0, 0, std::move(message)}; }

    bool operator==(const EfeError&) const = default;
};

// A readable form for failure lists and traces.
std::string describe(const EfeError& error);

template <typename T>
using EfeResult = std::expected<T, EfeError>;
using EfeStatus = std::expected<void, EfeError>;

// A fighter an instance is bound to (`index` an actor key).
struct FighterRef {
    bool present = false;
    std::uint8_t index = 0;

    static constexpr FighterRef none() { return {}; }
    static constexpr FighterRef of(std::uint8_t index) { return {true, index}; }
    bool operator==(const FighterRef&) const = default;
};

// An effect's script instance.
struct Instance {
    std::array<std::int32_t, 8> state{};
    std::uint32_t frame_script = 0;  // run each advancing tick; 0: not running
    std::uint32_t draw_script = 0;   // run each drawing pass
    std::uint32_t base = 0;          // the data entry; word 0 is the age, -1 = finished
    std::uint32_t parent_base = 0;   // the base of the code that spawned it
    std::uint32_t extra = 0;
    // The fighters it works on: copied from the spawning instance, or from the
    // engine's caller fields when the spawning code has no base.
    FighterRef source;
    FighterRef target;
    std::uint32_t params = 0;  // four i16 p0..p3 (native 0); 0: none chosen

    bool operator==(const Instance&) const = default;
};

// A UV-animation state (one per TMD object of the effect's model).
struct UvAnimState {
    std::int32_t tag = 0;
    std::int32_t frame_count = 0;  // 0: inactive
    std::int32_t current_frame = 0;
    std::int32_t tick = 0;
    std::int32_t free_counter = 0;
    std::int32_t modulus = 0;      // 0: no wrap
    std::uint32_t frame_list = 0;  // VM address of 4-byte entries {i16 duration, u8 du, u8 dv}
    std::uint8_t u_offset = 0;
    std::uint8_t v_offset = 0;
    std::uint16_t word = 0;

    bool operator==(const UvAnimState&) const = default;
};

// An occupied slot.
struct SlotEffect {
    Bytes memory;  // the record's data, writable by scripts
    std::vector<Instance> instances;
    std::vector<UvAnimState> uv_states;
    std::array<std::uint32_t, 13> header{};
};

struct CallFrame {
    std::uint32_t marker = 0;  // 1: a call; 0: the bottom entry of a run
    std::uint32_t instance = 0;
    std::uint32_t return_address = 0;

    bool operator==(const CallFrame&) const = default;
};

struct TrackedSound {
    bool active = false;
    std::uint32_t address = 0;
};
struct SoundRegistration {
    std::uint32_t entry = 0;
    std::uint32_t tag = 0;

    bool operator==(const SoundRegistration&) const = default;
};

// The small pools the battle side claims entries of.
struct MarkEntry {  // kind 1
    std::uint64_t in_use = 0;
    std::uint32_t counter = 0;
    std::uint64_t value = 0;
};
// A kind-2 entry is a ring effect: a pulsing shape of dots at a point, two
// bursts of particles on its owner and ground ring points while its countdown
// runs out. A claim sets the first five fields; the starter sets the look.
// An entry without a phase limit (a status mark) stays until it is released.
struct RingEntry {  // kind 2
    std::uint64_t in_use = 0;
    std::uint64_t value = 0;
    std::uint64_t counter = 0;  // frames since the claim
    std::uint32_t random_word = 0;
    std::uint16_t random_value = 0;
    std::uint8_t shape = 0;        // 0..2 (3: no shape)
    std::uint8_t mode = 0;         // 1: appends ground ring points
    std::int32_t lifetime = 0;     // frames of the shape's pulse
    std::int32_t phase_limit = 0;  // the counter from which the entry may end
    std::int32_t countdown = 0;
    gte::Vec3 position{};
    std::int16_t height = 0;
    std::int16_t point_size = 0;
    std::uint16_t colour_word = 0;  // R low, G high
    std::uint8_t colour_byte = 0;   // B
};
struct StatusEntry {  // kind 3
    std::uint64_t in_use = 0;
    std::uint64_t value = 0;
    std::uint32_t counter = 0;
    std::int32_t parameter = 0;
    std::uint8_t flag = 0;
};

class EfeEngine;
// A native call: the interpreter has already moved the program counter to the
// next instruction; a native may change it (0 ends the script).
using NativeFn = EfeStatus (*)(EfeEngine& engine, std::uint8_t number, EfeHost& host);
using NativeTable = std::array<NativeFn, 256>;

// The engine's own natives: every number of `call_native`'s table, the
// others handed to `call_object_native` (which answers Unimplemented from 97
// on). In a table of one's own an empty entry answers Unimplemented.
const NativeTable& builtin_natives();

// A script failure of a tick or drawing pass, with where it ran.
struct EfeFailure {
    std::uint32_t slot = 0;
    std::uint32_t instance = 0;
    EfeError error;

    bool operator==(const EfeFailure&) const = default;
};

// The result of `start_effect`: the slot, or the code -1 (no free slot), -2
// (the init script failed) or the init script's own stop value (-2 or below).
using StartResult = std::expected<std::uint32_t, std::int32_t>;

// A point on the screen: x and y from the top left, the camera depth and
// whether the point was in front of the camera.
struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t depth = 0;
    bool visible = false;

    bool operator==(const ScreenPoint&) const = default;
};
// The projection of the draw natives. With the fixed projection: x * 512 /
// (z + 2000) + 160, y * 512 / (z + 2000) + 120, depth z + 2000, and (0, 0)
// for z below -1999. Otherwise through the map camera: the background-image
// point minus the scroll, rounded toward zero and saturated, the depth the
// camera-space z; (0, 0) behind the camera or without a map.
ScreenPoint project_point(bool fixed_projection, const std::optional<MapView>& map, const gte::Vec3& point);

// The 50 fixed directions of the engine, from the PlayStation generator with seed 0.
std::array<gte::Vec3, kDirectionCount> direction_table();

// The 129-entry quarter sine from the boot executable (258 bytes at
// 0x80128728); fails with the executable's address messages.
Result<std::vector<std::int16_t>> load_sine_table(const exe::PsxExe& exe);

// The remainder of the scripts: the dividend for a divisor of 0, 0 for -1,
// else truncated toward zero with the dividend's sign.
constexpr std::int32_t script_remainder(std::int32_t v, std::int32_t x) {
    if (x == 0) return v;
    if (x == -1) return 0;
    return v % x;
}

// The VM address of offset `offset` in slot `slot`.
constexpr std::uint32_t vm_address(std::uint32_t slot, std::uint32_t offset) {
    return kAddressBase | (slot << 16) | (offset & 0xffff);
}
constexpr bool is_vm_address(std::uint32_t address) { return address >= kAddressBase && address <= kAddressLast; }

class EfeEngine {
public:
    // A fresh engine (the constructor of the battle driver and the world):
    // 16 free slots, empty stacks and lists, result word -1, the direction table.
    static EfeEngine create(std::vector<std::int16_t> sine_table, Bytes first_table = {}, Bytes second_table = {});

    // --- slots
    std::array<std::optional<SlotEffect>, kSlotCount> slots;
    // Puts a record into a free slot: its data as the segment, `sub_effect_count`
    // zeroed instances, one zeroed UV state per TMD object and the header words.
    // Fails when the slot is not free or a count is beyond what the record can use.
    Status install_effect(std::uint32_t slot, const EfeRecord& record);
    void free_slot(std::uint32_t slot);
    bool slot_occupied(std::uint32_t slot) const { return slot < kSlotCount && slots[slot].has_value(); }

    // The copied instance state of a spawn with no base register.
    std::array<std::int32_t, 8> default_instance{};

    // --- registers
    std::int32_t accumulator = 0;
    std::uint32_t pc = 0;  // 0: stopped
    std::uint32_t base = 0;
    std::uint32_t parent_base = 0;
    std::uint32_t current_slot = 0;
    std::uint32_t current_instance = 0;
    std::int32_t result = -1;

    std::vector<std::int32_t> values;  // the value stack (at most 32)
    std::vector<CallFrame> calls;      // the call stack (at most 16)

    std::vector<std::int16_t> sine;  // 129 entries, a quarter wave
    Bytes first_table;
    Bytes second_table;
    std::array<gte::Vec3, kDirectionCount> directions{};
    // Ten random vector pairs (x, y, z each) seeded at a field battle's start.
    std::array<std::array<std::int16_t, 3>, 20> random_pairs{};

    std::array<TrackedSound, kTrackedSoundCount> tracked_sounds{};
    std::vector<SoundRegistration> sound_registrations;  // read and emptied by the host
    std::vector<std::uint32_t> sounds_finished;          // read and emptied by the host

    std::array<MarkEntry, 4> mark_pool{};
    std::array<RingEntry, 4> ring_pool{};
    std::array<StatusEntry, 5> status_pool{};

    // --- the registers of the natives
    // The fighters a spawn from code without a base binds (set by the battle
    // side before it runs an init script).
    FighterRef caller_source;
    FighterRef caller_target;
    std::uint8_t fixed_projection = 0;  // cleared before every instance of a tick
    std::int32_t target_cursor = 0;
    std::int32_t found_fighter = -1;
    // The arctangent and square-root tables of the angle natives (set by the
    // scene from the boot executable).
    vecmath::MathTables math{};

    // --- output, read by the scene after `collect_primitives`
    // Emptied at the start of every drawing pass and filled by the draw natives:
    std::vector<ScreenModel> screen_models;
    std::vector<WorldQuad> quads;
    std::vector<DrawPrimitive> primitives;
    std::vector<PolygonItem> polygons;
    std::vector<PaletteUpload> palettes;
    // Rebuilt by the drawing pass from the built-in effects:
    std::vector<ModelItem> model_items;
    std::vector<EfeItem> items;
    std::vector<EfeSprite> sprites;
    // Read and emptied by the host:
    std::vector<std::array<std::int32_t, 2>> ground_points;  // (x, z)
    std::vector<HitEvent> hit_events;                        // at most 16
    std::vector<std::int32_t> sound_requests;

    // --- the built-in effects
    std::array<Burst, 4> bursts{};
    std::array<Particle, 20> particles{};
    std::array<SparkEmitter, 4> spark_emitters{};
    std::array<Spark, 12> sparks{};
    std::array<SingleTimer, 2> single_timers{};
    std::array<Spinner, 4> spinners{};
    std::array<TrailEmitter, 5> trail_emitters{};
    std::array<Puff, 25> puffs{};
    std::array<FallingDrop, 8> falling_drops{};
    std::array<TimedSprite, 12> timed_sprites{};

    // The native table the interpreter calls; null: `builtin_natives()`.
    const NativeTable* natives = nullptr;

    // --- memory (widths 1, 2 or 4; 1 and 2 bytes are sign-extended)
    EfeResult<std::int32_t> load(std::uint32_t address, std::uint32_t width) const;
    EfeStatus store(std::uint32_t address, std::uint32_t width, std::int32_t value);
    EfeResult<gte::Vec3> load_vector(std::uint32_t address) const;
    EfeStatus store_vector(std::uint32_t address, const gte::Vec3& v);
    // Sizes 1, 2, 4: one value; 8: two words, only with the flag; 12: a vector;
    // any other size does nothing.
    EfeStatus copy(std::uint32_t source, std::uint32_t destination, std::uint32_t size, bool flag);
    // Whether a `width`-byte access at `address` would succeed.
    bool accessible(std::uint32_t address, std::uint32_t width) const;

    // --- stacks
    EfeStatus push(std::int32_t value);
    EfeResult<std::int32_t> pop();
    // Pops the top call frame: a call frame restores the program counter, the
    // current instance and its base; the bottom entry (or none) stops the script.
    void return_from_call();

    // --- running
    // Runs from `start` as the current instance of the current slot.
    EfeResult<std::int32_t> run_script(std::uint32_t start, EfeHost& host);
    // The native call of number `number`, through `natives` or the built-in table.
    EfeStatus call_native(std::uint8_t number, EfeHost& host);
    // The effect-object and fighter natives (5-10, 13, 14, 16, 17, 21, 23, 27,
    // 29, 32-34, 36, 37, 43-47, 55-59, 62, 69, 74-76, 81, 83, 84, 88-91, 94 and
    // 96); any other number fails with Unimplemented.
    EfeStatus call_object_native(std::uint8_t number, EfeHost& host);

    // Starts a record in the first free slot and runs its init script from
    // slot, base and instance 0 with the result word -1. A slot it took stays
    // taken for the life of the engine unless the start fails.
    StartResult start_effect(const EfeRecord& record, EfeHost& host);
    // Runs slot `slot`'s init script again for one use of the effect: the
    // instances it spawns work on `source` and `target`; the target cursor and
    // the found fighter start over. The result word starts at -1.
    EfeResult<std::int32_t> run_init_script(std::uint32_t slot, FighterRef source, FighterRef target, EfeHost& host);
    // One frame. With `advance`: every running instance's age goes up by one
    // and its frame script runs, each slot's UV animations step, then the
    // bursts, the tracked sounds and the other built-in effects. Without: every
    // running instance's draw script runs. Failures are listed; the tick goes on.
    std::vector<EfeFailure> tick(EfeHost& host, bool advance);
    // The drawing pass: empties the native output lists, runs the draw scripts
    // (`tick` without advance) and rebuilds the model items, items and sprites
    // of the built-in effects.
    std::vector<EfeFailure> collect_primitives(EfeHost& host);

    // Appends a hit event; false (nothing appended) when 16 are held.
    bool push_hit(const HitEvent& event);

    // Stops an instance (frame script 0, -1 in its age word); ignores what it cannot reach.
    void kill_instance(std::uint32_t slot, std::uint32_t instance);

    // --- tracked sounds, UV animations
    void register_tracked_sound(std::uint32_t tag, std::uint32_t address);
    void poll_tracked_sounds();
    void step_uv_animations(std::uint32_t slot);

    // --- pools: the first free entry of pool `kind` (1, 2 or 3), or kNoEntry.
    std::uint32_t claim_slot(std::uint32_t kind, std::uint64_t value, std::int32_t parameter, EfeHost& host);
    // Frees entry `index` of pool `kind` while it still holds `value`.
    void release_slot(std::uint32_t kind, std::int32_t index, std::uint64_t value);

    // --- the built-in effects the battle starts:
    //   the finisher aura  -> one of the two single timers (`claim_aura`),
    //   a hit spark        -> a spark emitter, which starts one spark and ends,
    //   the aura sparkle   -> a kind-2 ring entry at the fighter's bone.
    // Each returns the entry taken, -1 when the family is full.
    std::int32_t claim_aura(std::uint32_t actor);
    void release_aura(std::int32_t index);
    std::int32_t hit_spark(std::uint32_t actor, std::uint8_t specialty);
    std::int32_t aura_sparkle(std::uint32_t actor, EfeHost& host);

    // The four 16-bit parameters of an instance (all 0 when it has chosen none).
    EfeResult<std::array<std::int16_t, 4>> instance_params(std::uint32_t instance) const;
    // Pops an address and loads the vector there.
    EfeResult<gte::Vec3> pop_vec3();

    // --- trigonometry: 512 steps a turn, 4096 = 1.0
    std::int32_t sin512(std::int32_t angle) const;
    std::int32_t cos512(std::int32_t angle) const;

    // The segment base of the current slot.
    std::uint32_t segment_base() const { return kAddressBase | (current_slot << 16); }

    // The running instance, when the current slot holds it.
    Instance* current() {
        if (!slot_occupied(current_slot)) return nullptr;
        auto& instances = slots[current_slot]->instances;
        return current_instance < instances.size() ? &instances[current_instance] : nullptr;
    }

private:
    const SlotEffect* segment_of(std::uint32_t address) const;
    SlotEffect* segment_of(std::uint32_t address);
    EfeStatus execute(const EfeInstruction& ins, std::uint32_t next, EfeHost& host);
    EfeStatus spawn(const EfeInstruction& ins, std::uint32_t next);
    void step_builtins(EfeHost& host);
    void step_bursts(EfeHost& host);
    void draw_builtins(EfeHost& host);
};

// Three words at `base` + each offset, kept as their low halves (0 for a
// word that cannot be read): the packed point the scene's battle host gives.
Point16 load_effect_word(const EfeEngine& engine, const std::array<std::int32_t, 3>& offsets, std::uint32_t base);

// The homing step of native 36 on the current object (the base register):
// turn its heading and pitch toward `target` by at most `turn`, speed the
// word at `speed_address` up (x 1.3, at most `max_speed`) or, on a hard turn,
// down (x 0.82, at least `min_speed`), and move one eighth of the velocity.
EfeStatus steer_toward(EfeEngine& engine, std::int32_t turn, std::uint32_t speed_address, std::int32_t max_speed,
                       std::int32_t min_speed, const gte::Vec3& target);

// Whether fighter `key` can be picked as a target: an actor that is shown, a
// key of 9 or less, present with hit points above 0, and not the source when
// `n` is 0.
bool is_eligible_target(EfeHost& host, std::uint32_t key, std::int32_t n, FighterRef source);

// The ring entries' pulsing shapes and the particles of the field (the
// training scene) as sprites and items, appended to the engine's lists;
// nothing without a map.
void emit_pool_sprites(EfeEngine& engine, const std::optional<MapView>& map);

}  // namespace kq::efe_engine
