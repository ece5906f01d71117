#pragma once
// The effect machine: 16 slots, each holding one running effect record with
// its own writable copy of the record's data, one checked address space over
// all slots, the value and call stacks, the bytecode interpreter, the small
// pools the battle side claims, the tracked sounds and the 512-step sine.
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
#include "formats/psx/exe.hpp"
#include "formats/psx/gte.hpp"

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

// An effect's script instance.
struct Instance {
    std::array<std::int32_t, 8> state{};
    std::uint32_t frame_script = 0;  // run each advancing tick; 0: not running
    std::uint32_t draw_script = 0;   // run each drawing pass
    std::uint32_t base = 0;          // the data entry; word 0 is the age, -1 = finished
    std::uint32_t parent_base = 0;   // the base of the code that spawned it
    std::uint32_t extra = 0;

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
struct RingEntry {  // kind 2
    std::uint64_t in_use = 0;
    std::uint64_t value = 0;
    std::uint64_t counter = 0;
    std::uint32_t random_word = 0;
    std::uint16_t random_value = 0;
};
struct StatusEntry {  // kind 3
    std::uint64_t in_use = 0;
    std::uint64_t value = 0;
    std::uint32_t counter = 0;
    std::int32_t parameter = 0;
    std::uint8_t flag = 0;
};

// What the scene gives the engine. Kind 2 instructions and pool claims step
// the host's random cell (the game's PlayStation generator, shared with the
// scene's other users of it).
class EfeHost {
public:
    virtual ~EfeHost() = default;
    virtual std::uint32_t& random_cell() = 0;
};

class EfeEngine;
// A native call: the interpreter has already moved the program counter to the
// next instruction; a native may change it (0 ends the script).
using NativeFn = EfeStatus (*)(EfeEngine& engine, std::uint8_t number, EfeHost& host);
using NativeTable = std::array<NativeFn, 256>;

// The engine's own natives; an empty entry answers Unimplemented.
const NativeTable& builtin_natives();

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

    std::array<TrackedSound, kTrackedSoundCount> tracked_sounds{};
    std::vector<SoundRegistration> sound_registrations;  // read and emptied by the host
    std::vector<std::uint32_t> sounds_finished;          // read and emptied by the host

    std::array<MarkEntry, 4> mark_pool{};
    std::array<RingEntry, 4> ring_pool{};
    std::array<StatusEntry, 5> status_pool{};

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
    EfeStatus call_native(std::uint8_t number, EfeHost& host);

    // Stops an instance (frame script 0, -1 in its age word); ignores what it cannot reach.
    void kill_instance(std::uint32_t slot, std::uint32_t instance);

    // --- tracked sounds, UV animations
    void register_tracked_sound(std::uint32_t tag, std::uint32_t address);
    void poll_tracked_sounds();
    void step_uv_animations(std::uint32_t slot);

    // --- pools: the first free entry of pool `kind` (1, 2 or 3), or kNoEntry.
    std::uint32_t claim_slot(std::uint32_t kind, std::uint64_t value, std::int32_t parameter, EfeHost& host);

    // --- trigonometry: 512 steps a turn, 4096 = 1.0
    std::int32_t sin512(std::int32_t angle) const;
    std::int32_t cos512(std::int32_t angle) const;

    // The segment base of the current slot.
    std::uint32_t segment_base() const { return kAddressBase | (current_slot << 16); }

private:
    const SlotEffect* segment_of(std::uint32_t address) const;
    SlotEffect* segment_of(std::uint32_t address);
    EfeStatus execute(const EfeInstruction& ins, std::uint32_t next, EfeHost& host);
    EfeStatus spawn(const EfeInstruction& ins, std::uint32_t next);
};

}  // namespace kq::efe_engine
