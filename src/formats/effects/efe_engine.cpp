/*
 * Interprets effect scripts held in a fixed set of slots, each of which owns its effect's memory,
 * instances and UV states. Script addresses carry a slot number and an offset, so loads, stores
 * and instruction fetches go through segment_of and a range check. start_effect, run_init_script
 * and tick first set the shared registers (current slot, current instance, base, parent base),
 * then run_script decodes instructions and hands them to execute until pc becomes 0. Spawning
 * turns table entries in effect memory into instances, whose frame scripts tick runs when
 * advancing and whose draw scripts it runs for collect_primitives. Failures travel back as values,
 * so callers decide whether a slot is dropped or the pass goes on.
 */
#include "formats/effects/efe_engine.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/state/game_state.hpp"

namespace kq::efe_engine {

namespace {

// Bits 16 to 19 hold the slot and the low 16 bits the byte offset: an address ending in 0x31234
// means slot 3, offset 0x1234. The mask alone does not prove the address belongs to the engine, so
// segment_of tests is_vm_address first.
constexpr std::uint32_t slot_of(std::uint32_t address) { return (address >> 16) & 0xf; }
constexpr std::uint32_t offset_of(std::uint32_t address) { return address & 0xffff; }

// An operand read as the signed 16-bit number it encodes, widened for address sums.
constexpr std::uint32_t signed_offset(std::uint16_t operand) {
    // Sign extension happens before the cast to unsigned, so 0xfffc becomes 0xfffffffc and adding
    // it to an address steps back 4 bytes.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(operand)));
}

// Script arithmetic wraps at 32 bits, as in 0x7fffffff + 1 giving -0x80000000. Going through
// unsigned gets that result, where signed overflow would be undefined behaviour in C++.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

std::string describe(const EfeError& error) {
    switch (error.kind) {
        case EfeError::Kind::Unimplemented: return fmt::format("native {} is not implemented", error.native);
        case EfeError::Kind::Address: return fmt::format("bad effect address 0x{:08x}", error.address);
        case EfeError::Kind::Stack: return "effect stack overflow or underflow";
        case EfeError::Kind::Decode: return error.message;
    }
    // Reached when kind holds a value outside the cases above; the switch has no default.
    return error.message;
}

// Builds the same table on every call, because the generator state is local and starts at 0. The
// four draws per entry must stay in this order, since each one advances that state and a swap
// would change this entry's angles and length.
std::array<gte::Vec3, kDirectionCount> direction_table() {
    std::array<gte::Vec3, kDirectionCount> table{};
    std::uint32_t state = 0;
    for (gte::Vec3& entry : table) {
        const std::int32_t r1 = game_state::psx_rand(state);
        const std::int32_t r2 = game_state::psx_rand(state);
        const std::int32_t r3 = game_state::psx_rand(state);
        const std::int32_t r4 = game_state::psx_rand(state);
        // The masks bound the angles: x runs from 6144 to 6144 + 127 * 64 = 14272, z from 61440 to
        // 69568 and y from -4096 to 4032, in steps of 64. The second draw feeds z and the third
        // feeds y.
        const std::int32_t x = (r1 & 127) * 64 + 6144;
        const std::int32_t z = (r2 & 127) * 64 + 61440;
        const std::int32_t y = (r3 & 127) * 64 - 4096;
        const gte::FixedMatrix m = vecmath::rot_matrix_zyx(gte::AngleTriple::of(x, y, z));
        // Lengths run from 4000 to 149 * 16 + 4000 = 6384. The 64-bit type keeps the product with
        // a matrix element from overflowing before the shift.
        const std::int64_t length = (r4 % 150) * 16 + 4000;
        // The matrix's third column is the rotated z axis in fixed point with 4096 as one, so the
        // shift by 12 brings the scaled vector back to whole units. An element of 2048 with length
        // 4000 gives 2000.
        for (int row = 0; row < 3; ++row) entry[row] = gte::sat16((m.m[row][2] * length) >> 12);
    }
    return table;
}

// Reads kSineEntries little-endian signed halfwords from the executable; if the range cannot be
// read, the error is passed on and no partial table is returned.
Result<std::vector<std::int16_t>> load_sine_table(const exe::PsxExe& exe) {
    KQ_TRY(const exe::Bytes raw, exe::read_bytes(exe, kSineTableAddress, 2 * kSineEntries));
    std::vector<std::int16_t> table(kSineEntries);
    for (std::size_t i = 0; i < kSineEntries; ++i)
        table[i] = static_cast<std::int16_t>(bytes::le16(raw.data() + 2 * i));
    return table;
}

EfeEngine EfeEngine::create(std::vector<std::int16_t> sine_table, Bytes table_a, Bytes table_b) {
    EfeEngine engine;
    engine.sine = std::move(sine_table);
    engine.first_table = std::move(table_a);
    engine.second_table = std::move(table_b);
    engine.directions = direction_table();
    // The reserved capacities equal the limits that push and the script call instruction enforce,
    // so running scripts does not regrow these vectors.
    engine.values.reserve(kValueStackDepth);
    engine.calls.reserve(kCallStackDepth);
    return engine;
}

// --- slots

Status EfeEngine::install_effect(std::uint32_t slot, const EfeRecord& record) {
    // All refusals come before the slot is written, so a failed install leaves it as it was. A
    // taken slot is never overwritten; free_slot has to empty it first.
    if (slot >= kSlotCount) return invalid_data("effect slot {} does not exist", slot);
    if (slots[slot]) return invalid_data("effect slot {} is taken", slot);
    const std::uint32_t instances = record.header.sub_effect_count;
    if (instances > kMaxInstances) return invalid_data("EFE sub-effect count {} is too large", instances);
    // The model's object count, the third word of its TMD header; each object
    // takes a 28-byte entry after the 12-byte header.
    const efe::View model = record.first_block();
    std::uint32_t objects = 0;
    if (model.size() >= 12) {
        objects = bytes::le32(model.data() + 8);
        // Dividing the space left avoids the overflow that objects * 28 could have. A 68-byte
        // model has 56 bytes after its header and so allows at most 2 objects. A model under 12
        // bytes counts as having none.
        if (objects > (model.size() - 12) / 28) return invalid_data("EFE model object count {} is too large", objects);
    }
    SlotEffect effect;
    effect.memory = record.data;
    effect.instances.resize(instances);
    // One UV state per model object, which step_uv_animations later walks.
    effect.uv_states.resize(objects);
    effect.header = record.header.words();
    slots[slot] = std::move(effect);
    return {};
}

// Drops the slot's memory and instances together, so pointers and references into it die here.
// Empty and out-of-range slots are ignored.
void EfeEngine::free_slot(std::uint32_t slot) {
    if (slot < kSlotCount) slots[slot].reset();
}

// --- memory

const SlotEffect* EfeEngine::segment_of(std::uint32_t address) const {
    if (!is_vm_address(address)) return nullptr;
    const auto& slot = slots[slot_of(address)];
    return slot ? &*slot : nullptr;
}

SlotEffect* EfeEngine::segment_of(std::uint32_t address) {
    if (!is_vm_address(address)) return nullptr;
    auto& slot = slots[slot_of(address)];
    return slot ? &*slot : nullptr;
}

// Tells whether a load or store of this width would succeed, without touching memory.
bool EfeEngine::accessible(std::uint32_t address, std::uint32_t width) const {
    const SlotEffect* s = segment_of(address);
    return s != nullptr && bytes::in_range(s->memory.size(), offset_of(address), width);
}

EfeResult<std::int32_t> EfeEngine::load(std::uint32_t address, std::uint32_t width) const {
    const SlotEffect* s = segment_of(address);
    const std::uint32_t offset = offset_of(address);
    // The whole width must fit in this slot's memory, so an access running off the end fails
    // instead of continuing into the next slot.
    if (s == nullptr || !bytes::in_range(s->memory.size(), offset, width)) {
        return std::unexpected(EfeError::bad_address(address));
    }
    const std::uint8_t* p = s->memory.data() + offset;
    // Narrow values are sign-extended: a byte of 0xff loads as -1 and a halfword of 0x8000 as
    // -32768.
    switch (width) {
        case 1: return static_cast<std::int8_t>(p[0]);
        case 2: return static_cast<std::int16_t>(bytes::le16(p));
        default: return static_cast<std::int32_t>(bytes::le32(p));
    }
}

EfeStatus EfeEngine::store(std::uint32_t address, std::uint32_t width, std::int32_t value) {
    SlotEffect* s = segment_of(address);
    const std::uint32_t offset = offset_of(address);
    if (s == nullptr || !bytes::in_range(s->memory.size(), offset, width)) {
        return std::unexpected(EfeError::bad_address(address));
    }
    std::uint8_t* p = s->memory.data() + offset;
    const auto v = static_cast<std::uint32_t>(value);
    // Writes the low byte first and drops bits above the width, so 0x12345678 stored with width 2
    // leaves 78 56. The range check came earlier, so a refused store changes nothing.
    for (std::uint32_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return {};
}

// Reads three consecutive 32-bit words, at offsets 0, 4 and 8, and fails on the first unreadable
// one.
EfeResult<gte::Vec3> EfeEngine::load_vector(std::uint32_t address) const {
    gte::Vec3 v{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto word = load(address + 4 * i, 4);
        if (!word) return std::unexpected(word.error());
        v[i] = *word;
    }
    return v;
}

EfeStatus EfeEngine::store_vector(std::uint32_t address, const gte::Vec3& v) {
    // Words are checked one at a time, so if the second or third is out of range, the ones before
    // it have already been written.
    for (std::uint32_t i = 0; i < 3; ++i) KQ_CHECK(store(address + 4 * i, 4, v[i]));
    return {};
}

// Sizes other than 1, 2, 4, 8 and 12 succeed without copying.
EfeStatus EfeEngine::copy(std::uint32_t source, std::uint32_t destination, std::uint32_t size, bool flag) {
    switch (size) {
        case 1:
        case 2:
        case 4: {
            KQ_TRY(const std::int32_t v, load(source, size));
            return store(destination, size, v);
        }
        case 8: {
            // An 8-byte copy depends on the flag; with it clear, the call succeeds and moves
            // nothing.
            if (!flag) return {};
            // Each word is stored before the next is loaded, so a destination 4 bytes past the
            // source receives the first word twice. The 12-byte case reads all three words first
            // and has no such effect.
            for (std::uint32_t i = 0; i < 2; ++i) {
                KQ_TRY(const std::int32_t v, load(source + 4 * i, 4));
                KQ_CHECK(store(destination + 4 * i, 4, v));
            }
            return {};
        }
        case 12: {
            KQ_TRY(const gte::Vec3 v, load_vector(source));
            return store_vector(destination, v);
        }
        default: return {};
    }
}

// --- stacks

EfeStatus EfeEngine::push(std::int32_t value) {
    // A full stack stops the script with an error; the value is not pushed.
    if (values.size() >= kValueStackDepth) return std::unexpected(EfeError::stack());
    values.push_back(value);
    return {};
}

EfeResult<std::int32_t> EfeEngine::pop() {
    if (values.empty()) return std::unexpected(EfeError::stack());
    const std::int32_t v = values.back();
    values.pop_back();
    return v;
}

// Ends a script routine. With no frame left, or with the bottom frame that run_script pushes, pc
// becomes 0 and the script stops.
void EfeEngine::return_from_call() {
    if (calls.empty()) {
        pc = 0;
        return;
    }
    const CallFrame frame = calls.back();
    calls.pop_back();
    if (frame.marker != 1) {
        pc = 0;
        return;
    }
    pc = frame.return_address;
    // The instance and base must come back with the return address, because spawn in the called
    // routine may have switched both to a new instance. Base is looked up again from the instance
    // and stays 0 if the slot or instance is gone.
    current_instance = frame.instance;
    base = 0;
    if (slot_occupied(current_slot)) {
        const auto& instances = slots[current_slot]->instances;
        if (current_instance < instances.size()) base = instances[current_instance].base;
    }
}

// --- running

EfeStatus EfeEngine::call_native(std::uint8_t number, EfeHost& host) {
    // A table set in natives replaces the built-in one completely; a null entry in it does not
    // fall back to the built-in function.
    const NativeTable& table = natives != nullptr ? *natives : builtin_natives();
    const NativeFn fn = table[number];
    if (fn == nullptr) return std::unexpected(EfeError::unimplemented(number));
    return fn(*this, number, host);
}

// Runs from start until pc is 0 and returns the shared result register. It does not reset result,
// so callers that want a fresh one set it to -1 beforehand. A start of 0 executes no instruction
// but still goes through the finished-instance check below.
EfeResult<std::int32_t> EfeEngine::run_script(std::uint32_t start, EfeHost& host) {
    pc = start;
    values.clear();
    calls.clear();
    // This bottom frame is what makes a return outside any call end the script. It also takes up
    // one entry of the call stack limit.
    calls.push_back(CallFrame{});
    if (pc != 0) {
        for (std::uint32_t step = 1;; ++step) {
            const SlotEffect* s = segment_of(pc);
            const std::uint32_t offset = offset_of(pc);
            if (s == nullptr || !bytes::in_range(s->memory.size(), offset, 2)) {
                return std::unexpected(EfeError::bad_address(pc));
            }
            const auto ins = efe::decode_instruction(efe::View(s->memory).subspan(offset));
            if (!ins) return std::unexpected(EfeError::decode(ins.error().message));
            const std::uint32_t next = pc + ins->length;
            // pc moves on before execution, so an instruction that does not branch needs no extra
            // work, and one that branches, returns or stops simply overwrites it.
            pc = next;
            auto done = execute(*ins, next, host);
            if (!done) return std::unexpected(std::move(done.error()));
            // Tested before the step limit, so a script that stops exactly on its last permitted
            // step still succeeds.
            if (pc == 0) break;
            if (step == kStepLimit) return std::unexpected(EfeError::decode("script does not stop"));
        }
    }
    // An instance that wrote -1 into its age word is finished.
    if (slot_occupied(current_slot)) {
        auto& instances = slots[current_slot]->instances;
        // Applies to whichever instance is current when the script ends, which may be one that
        // spawn selected. The zero base check skips instances not bound to a table entry.
        if (current_instance < instances.size() && instances[current_instance].base != 0) {
            const auto age = load(instances[current_instance].base, 4);
            if (age && *age == -1) instances[current_instance].frame_script = 0;
        }
    }
    return result;
}

// Runs one decoded instruction. The accumulator carries values between loads, operators and
// comparisons, while the value stack carries arguments to natives and to the pop-and-store
// instruction. Unknown kinds, operators and comparisons give decode errors.
EfeStatus EfeEngine::execute(const EfeInstruction& ins, std::uint32_t next, EfeHost& host) {
    const std::uint32_t segment = segment_base();
    // The address of a width-and-flag operand's offset: the segment base when
    // its flag is set, else the base register.
    const auto operand_address = [&](std::uint16_t offset, std::uint16_t wf) {
        return signed_offset(offset) + (efe::operand_flag(wf) ? segment : base);
    };
    // Branch and call targets are offsets in the current slot's segment.
    const auto target = [&](std::uint16_t offset) { return segment + offset; };

    switch (ins.kind) {
        case 0: accumulator = static_cast<std::int16_t>(ins.a); return {};
        case 1: {
            KQ_TRY(accumulator, load(operand_address(ins.a, ins.b), efe::operand_width(ins.b)));
            return {};
        }
        case 2: accumulator = game_state::psx_rand(host.random_cell()); return {};
        case 3: {
            KQ_TRY(const std::int32_t index, load(operand_address(ins.b, ins.c), efe::operand_width(ins.c)));
            // The mode is both element size and load width. With mode 2, an array offset of 0x100
            // and an index of 3, the halfword at segment + 0x106 is loaded.
            const std::uint32_t element = ins.mode;
            const std::uint32_t address = segment + signed_offset(ins.a) + static_cast<std::uint32_t>(index) * element;
            KQ_TRY(accumulator, load(address, element));
            return {};
        }
        case 4: {
            const std::uint32_t width = efe::operand_width(ins.b);
            const std::uint32_t address = operand_address(ins.a, ins.b);
            KQ_TRY(const std::int32_t v, load(address, width));
            // Memory is the left operand and the accumulator the right: with 10 in memory and 3 in
            // the accumulator, mode 2 stores 7. The result returns to the same address, cut to the
            // operand width, and the accumulator keeps its value.
            const std::int32_t x = accumulator;
            std::int32_t r = 0;
            switch (ins.mode) {
                case 0: r = x; break;
                case 1: r = wrap_add(v, x); break;
                case 2: r = wrap_sub(v, x); break;
                case 3: r = wrap_mul(v, x); break;
                case 4: r = vecmath::mips_div(v, x); break;
                // Masking to five bits keeps the count in 0 to 31, so 33 shifts by 1; C++ leaves
                // shifts of 32 or more undefined. The right shift below keeps the sign.
                case 5: r = script_remainder(v, x); break;
                case 6: r = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << (x & 31)); break;
                case 7: r = v >> (x & 31); break;
                default: return std::unexpected(EfeError::decode(fmt::format("operator {}", ins.mode)));
            }
            return store(address, width, r);
        }
        case 5: pc = 0; return {};
        case 6: {
            KQ_TRY(const std::int32_t v, load(operand_address(ins.b, ins.c), efe::operand_width(ins.c)));
            const std::int32_t x = accumulator;
            bool taken = false;
            // The memory value stands on the left again, so mode 2 branches when memory is less
            // than the accumulator. If not taken, pc already points at the next instruction.
            switch (ins.mode) {
                case 0: taken = v == x; break;
                case 1: taken = v != x; break;
                case 2: taken = v < x; break;
                case 3: taken = v <= x; break;
                case 4: taken = v > x; break;
                case 5: taken = v >= x; break;
                default: return std::unexpected(EfeError::decode(fmt::format("comparison {}", ins.mode)));
            }
            if (taken) pc = target(ins.a);
            return {};
        }
        case 7: pc = target(ins.a); return {};
        case 8: return push(static_cast<std::int16_t>(ins.a));
        case 9: {
            KQ_TRY(const std::int32_t v, load(operand_address(ins.a, ins.b), efe::operand_width(ins.b)));
            return push(v);
        }
        // Pushes the address itself, not what it holds, which is the form pop_vec3 expects.
        case 10: return push(static_cast<std::int32_t>(signed_offset(ins.a) + (ins.mode == 1 ? segment : base)));
        case 11:
            if (calls.size() >= kCallStackDepth) return std::unexpected(EfeError::stack());
            // The frame keeps the caller's instance as well as the return address, and its marker
            // of 1 tells return_from_call to resume there instead of stopping.
            calls.push_back(CallFrame{1, current_instance, next});
            pc = target(ins.a);
            return {};
        // pc is set before the native runs, so one that changes pc redirects the script.
        case 12: pc = next; return call_native(ins.mode, host);
        case 13: return_from_call(); return {};
        case 14: {
            KQ_TRY(const std::int32_t v, pop());
            // Stores a full 4-byte word, whatever width the value was pushed from. The value is
            // already off the stack if this store fails.
            return store(signed_offset(ins.a) + (ins.mode == 1 ? segment : base), 4, v);
        }
        case 15: return spawn(ins, next);
        default: return std::unexpected(EfeError::decode(fmt::format("EFE kind {}", ins.kind)));
    }
}

// Finds a free table entry and a free instance, binds them and lets the script carry on as the new
// instance. If either is lacking, it returns from the current routine, so the set-up code that
// follows is skipped.
EfeStatus EfeEngine::spawn(const EfeInstruction& ins, std::uint32_t next) {
    const std::int32_t count = static_cast<std::int16_t>(ins.a);
    const std::uint32_t table = segment_base() + signed_offset(ins.b);
    const std::uint32_t stride = signed_offset(ins.c);

    std::optional<std::uint32_t> free_entry;
    // A first word of -1 marks an entry as free. With a stride of 32 and first words 5, 0, -1,
    // entry 2 at table + 64 is chosen. A count of zero or less finds nothing.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = table + static_cast<std::uint32_t>(i) * stride;
        KQ_TRY(const std::int32_t word, load(entry, 4));
        if (word == -1) {
            free_entry = static_cast<std::uint32_t>(i);
            break;
        }
    }
    if (free_entry && slot_occupied(current_slot)) {
        // Just the first successful search since result was set to -1 records its index, so later
        // spawns do not change what the script reports.
        if (result == -1) result = static_cast<std::int32_t>(*free_entry);
        auto& instances = slots[current_slot]->instances;
        const std::uint32_t spawner = current_instance;
        // The search starts at the spawner, not at 0, so free instances before it are not used. A
        // zero frame_script means free, so an init script running as instance 0 can take that
        // instance itself.
        while (current_instance < instances.size() && instances[current_instance].frame_script != 0) {
            ++current_instance;
        }
        if (current_instance < instances.size()) {
            const std::uint32_t entry = table + *free_entry * stride;
            Instance& born = instances[current_instance];
            // A zero base means the spawner is not bound to a table entry, as in an init script;
            // the new instance then takes the engine's defaults and the caller's source and
            // target.
            if (base != 0 && spawner < instances.size()) {
                const Instance& parent = instances[spawner];
                born.state = parent.state;
                born.source = parent.source;
                born.target = parent.target;
                born.params = parent.params;
            } else {
                born.state = default_instance;
                born.source = caller_source;
                born.target = caller_target;
                born.params = 0;
            }
            // Neither frame_script nor the entry's -1 is changed here. Until the script sets
            // frame_script, the instance still counts as free, and if the word is still -1 when
            // the script ends with this instance current, run_script clears frame_script again.
            born.base = entry;
            born.parent_base = base;
            parent_base = base;
            base = entry;
            pc = next;
            return {};
        }
    } else if (free_entry && result == -1) {
        result = static_cast<std::int32_t>(*free_entry);
    }
    return_from_call();
    return {};
}

// Retires an instance from outside its own script. Negative numbers, empty slots and missing
// instances are ignored.
void EfeEngine::kill_instance(std::uint32_t slot, std::uint32_t instance) {
    if (static_cast<std::int32_t>(instance) < 0 || !slot_occupied(slot)) return;
    auto& instances = slots[slot]->instances;
    if (instance >= instances.size()) return;
    Instance& target = instances[instance];
    target.frame_script = 0;
    // Writing -1 gives the table entry back, so that spawn can pick it again.
    if (target.base != 0 && accessible(target.base, 4)) (void)store(target.base, 4, -1);
}

// Installs the record in the lowest free slot, runs its init script and returns the slot. The
// error is -1 when all slots are taken, -2 when the record is refused or the script fails, or the
// script's own result when that is -2 or lower. In the last two cases the slot is freed.
StartResult EfeEngine::start_effect(const EfeRecord& record, EfeHost& host) {
    std::uint32_t slot = 0;
    while (slot < kSlotCount && slots[slot]) ++slot;
    if (slot == kSlotCount) return std::unexpected(-1);
    // A record whose counts the engine refuses cannot run its init script.
    if (!install_effect(slot, record)) return std::unexpected(-2);
    current_slot = slot;
    current_instance = 0;
    base = 0;
    parent_base = 0;
    result = -1;
    const auto ran = run_script(vm_address(slot, record.header.init_script), host);
    if (!ran) {
        free_slot(slot);
        return std::unexpected(-2);
    }
    // A result of -1, meaning that no spawn found an entry, does not count as failure, and the
    // effect keeps its slot.
    if (*ran <= -2) {
        free_slot(slot);
        return std::unexpected(*ran);
    }
    return slot;
}

EfeResult<std::int32_t> EfeEngine::run_init_script(std::uint32_t slot, FighterRef source, FighterRef target,
                                                   EfeHost& host) {
    // The mask keeps an out-of-range slot number from spilling beyond the slot bits of the
    // reported address.
    if (!slot_occupied(slot)) return std::unexpected(EfeError::bad_address(vm_address(slot & 0xf, 0)));
    // Set before the script runs, because spawn copies these into instances created without a
    // parent.
    caller_source = source;
    caller_target = target;
    target_cursor = 0;
    found_fighter = -1;
    current_slot = slot;
    current_instance = 0;
    base = 0;
    parent_base = 0;
    result = -1;
    // Unlike start_effect, a failure here leaves the slot occupied.
    return run_script(vm_address(slot, slots[slot]->header[1]), host);
}

// Visits instances in slot and index order. A failing script is recorded and the pass continues;
// the instance is not retired for it, so it can run again next time.
std::vector<EfeFailure> EfeEngine::tick(EfeHost& host, bool advance) {
    std::vector<EfeFailure> failures;
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!slots[slot]) continue;
        // Occupancy and size are read again on each round because a script may change them. An
        // instance spawned at a higher index with its frame script set therefore runs in this same
        // pass.
        for (std::uint32_t i = 0; slot_occupied(slot) && i < slots[slot]->instances.size(); ++i) {
            // Everything needed from this reference is read before run_script, since the script
            // could free the slot behind it.
            const Instance& instance = slots[slot]->instances[i];
            if (instance.frame_script == 0) continue;
            current_slot = slot;
            current_instance = i;
            base = instance.base;
            parent_base = instance.parent_base;
            fixed_projection = 0;
            std::uint32_t start = instance.draw_script;
            if (advance) {
                start = instance.frame_script;
                // The age goes up before the frame script runs, so the script sees the new value:
                // a word of 0 reads as 1. If the word cannot be read, the step is skipped and the
                // script still runs.
                if (const auto age = load(base, 4))
                    (void)store(base, 4, static_cast<std::int32_t>(static_cast<std::uint32_t>(*age) + 1));
            }
            const auto ran = run_script(start, host);
            if (!ran) failures.push_back({slot, i, ran.error()});
        }
        // UV animation moves after all of the slot's scripts, and not at all in a drawing pass, so
        // drawing twice does not speed it up.
        if (advance) step_uv_animations(slot);
    }
    if (advance) {
        step_bursts(host);
        poll_tracked_sounds();
        step_builtins(host);
    }
    return failures;
}

std::vector<EfeFailure> EfeEngine::collect_primitives(EfeHost& host) {
    // These lists are emptied before the draw scripts run, so what the scripts add to them
    // survives for the caller.
    screen_models.clear();
    quads.clear();
    primitives.clear();
    polygons.clear();
    palettes.clear();
    auto failures = tick(host, false);
    // These three are emptied after the scripts and before draw_builtins, so anything put in them
    // during the script pass is discarded.
    model_items.clear();
    items.clear();
    sprites.clear();
    draw_builtins(host);
    return failures;
}

bool EfeEngine::push_hit(const HitEvent& event) {
    // At the limit the new event is dropped and the queued ones stay; the return value tells the
    // caller.
    if (hit_events.size() >= kHitEventLimit) return false;
    hit_events.push_back(event);
    return true;
}

// Four zeros come back when the slot is empty, the instance does not exist or its params address
// is 0. An error arises when a nonzero address cannot be read.
EfeResult<std::array<std::int16_t, 4>> EfeEngine::instance_params(std::uint32_t instance) const {
    std::array<std::int16_t, 4> p{};
    if (!slot_occupied(current_slot)) return p;
    const auto& instances = slots[current_slot]->instances;
    if (instance >= instances.size() || instances[instance].params == 0) return p;
    for (std::uint32_t i = 0; i < 4; ++i) {
        KQ_TRY(const std::int32_t v, load(instances[instance].params + 2 * i, 2));
        p[i] = static_cast<std::int16_t>(v);
    }
    return p;
}

// The popped value is the address of three words, not a component.
EfeResult<gte::Vec3> EfeEngine::pop_vec3() {
    KQ_TRY(const std::int32_t address, pop());
    return load_vector(static_cast<std::uint32_t>(address));
}

// --- tracked sounds, UV animations

void EfeEngine::register_tracked_sound(std::uint32_t tag, std::uint32_t address) {
    for (std::uint32_t i = 0; i < tracked_sounds.size(); ++i) {
        if (tracked_sounds[i].active) continue;
        tracked_sounds[i] = {true, address};
        sound_registrations.push_back({i, tag});
        return;
    }
}

void EfeEngine::poll_tracked_sounds() {
    for (std::uint32_t i = 0; i < tracked_sounds.size(); ++i) {
        TrackedSound& t = tracked_sounds[i];
        if (!t.active) continue;
        const auto word = load(t.address, 4);
        // A negative word in effect memory ends the sound and frees its entry for reuse. An
        // unreadable word leaves the entry active.
        if (word && *word < 0) {
            t.active = false;
            sounds_finished.push_back(i);
        }
    }
}

void EfeEngine::step_uv_animations(std::uint32_t slot) {
    if (!slot_occupied(slot)) return;
    for (std::size_t k = 0; k < slots[slot]->uv_states.size(); ++k) {
        UvAnimState& u = slots[slot]->uv_states[k];
        if (u.frame_count == 0) continue;
        // A frame entry is 4 bytes: a signed 16-bit duration, then signed one-byte steps for u and
        // v.
        const auto entry = [&](std::int32_t frame) { return u.frame_list + 4 * static_cast<std::uint32_t>(frame); };
        const std::int32_t duration = load(entry(u.current_frame), 2).value_or(0);
        u.tick = wrap_add(u.tick, 1);
        // With a duration of 3, the third step moves on to the next frame. An unreadable duration
        // counts as 0 and moves on at every step.
        if (u.tick >= duration) {
            const std::int32_t following = wrap_add(u.current_frame, 1);
            u.current_frame = following < u.frame_count ? following : 0;
            // The steps come from the frame being entered, and the offsets accumulate modulo 256:
            // 250 plus 10 becomes 4. Wrapping back to frame 0 does not reset them.
            const std::int32_t du = load(entry(u.current_frame) + 2, 1).value_or(0);
            const std::int32_t dv = load(entry(u.current_frame) + 3, 1).value_or(0);
            u.u_offset = static_cast<std::uint8_t>(u.u_offset + du);
            u.v_offset = static_cast<std::uint8_t>(u.v_offset + dv);
            u.tick = 0;
        }
        u.free_counter = wrap_add(u.free_counter, 1);
        // A zero modulus skips the remainder and lets the counter run on.
        if (u.modulus != 0) u.free_counter = script_remainder(u.free_counter, u.modulus);
    }
}

// --- pools

std::uint32_t EfeEngine::claim_slot(std::uint32_t kind, std::uint64_t value, std::int32_t parameter, EfeHost& host) {
    const auto first_free = [](auto& pool) -> std::uint32_t {
        for (std::uint32_t i = 0; i < pool.size(); ++i) {
            if (pool[i].in_use == 0) return i;
        }
        return kNoEntry;
    };
    switch (kind) {
        case 1: {
            const std::uint32_t i = first_free(mark_pool);
            if (i != kNoEntry) mark_pool[i] = MarkEntry{.in_use = 1, .counter = 0, .value = value};
            return i;
        }
        case 2: {
            const std::uint32_t i = first_free(ring_pool);
            // Leaving before the draws means a full pool does not advance the host's random
            // sequence.
            if (i == kNoEntry) return i;
            std::uint32_t& cell = host.random_cell();
            const std::uint32_t r1 = game_state::psx_rand(cell);
            const std::uint32_t r2 = game_state::psx_rand(cell);
            const std::uint16_t r3 = game_state::psx_rand(cell);
            // The first draw fills the low half of the word and the second the high half: 0x1234
            // and 0x5678 give 0x56781234.
            ring_pool[i] =
                RingEntry{.in_use = 1, .value = value, .counter = 0, .random_word = r1 | r2 << 16, .random_value = r3};
            return i;
        }
        case 3: {
            const std::uint32_t i = first_free(status_pool);
            if (i != kNoEntry) {
                status_pool[i] = StatusEntry{.in_use = 1,
                                             .value = value,
                                             .counter = 0,
                                             .parameter = static_cast<std::int16_t>(parameter),
                                             .flag = 0};
            }
            return i;
        }
        default: return kNoEntry;
    }
}

// --- trigonometry

std::int32_t EfeEngine::sin512(std::int32_t angle) const { return sine512(sine, angle); }

std::int32_t EfeEngine::cos512(std::int32_t angle) const {
    // Cosine is sine a quarter turn ahead, and 128 is a quarter of 512. The unsigned sum lets
    // angles near the top of the range wrap.
    return sine512(sine, static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) + 128));
}

}  // namespace kq::efe_engine
