#pragma once
// Builders of effect records for tests: an assembler of effect bytecode, a
// block builder (header words and data), the bare host, and
// an engine with one record installed.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "formats/effects/efe.hpp"
#include "formats/effects/efe_engine.hpp"
#include "support/recording_efe_host.hpp"

namespace kq::test {

using Bytes = std::vector<std::uint8_t>;

// Effect bytecode, assembled word by word. Offsets are byte offsets into the
// record's data (the code starts at offset 0 unless placed elsewhere).
class EfeCode {
public:
    // The offset the next instruction gets.
    std::uint16_t here() const { return static_cast<std::uint16_t>(bytes_.size()); }
    // One instruction: opcode and the W and X fields of word 0, then the
    // operand words; missing operands up to the opcode's length are zero.
    EfeCode& op(std::uint8_t opcode, std::uint8_t w = 0, std::uint8_t x = 0,
                std::initializer_list<std::int32_t> words = {});
    EfeCode& word(std::uint16_t w);
    // Rewrites the 16-bit word at byte `offset` (for forward targets).
    EfeCode& patch(std::uint16_t offset, std::uint16_t value);

    EfeCode& set(std::int16_t v) { return op(0, 0, 0, {v}); }
    EfeCode& load(std::int16_t offset, std::uint8_t width, bool segment = true) {
        return op(1, width, 0, {offset, segment});
    }
    EfeCode& random() { return op(2); }
    EfeCode& indexed(std::int16_t array, std::uint8_t element, std::int16_t index, std::uint8_t index_width,
                     bool segment = true) {
        return op(3, element, index_width, {array, 0, index, segment});
    }
    EfeCode& apply(std::uint8_t operation, std::int16_t offset, std::uint8_t width, bool segment = true) {
        return op(4, width, operation, {offset, segment});
    }
    EfeCode& end(std::uint8_t opcode = 5) { return op(opcode); }
    EfeCode& branch(std::uint8_t comparison, std::int16_t offset, std::uint8_t width, std::uint16_t target,
                    bool segment = true) {
        return op(7, width, comparison, {offset, segment, target});
    }
    EfeCode& jump(std::uint16_t target) { return op(9, 0, 0, {target}); }
    EfeCode& push(std::int16_t v) { return op(10, 0, 0, {v}); }
    EfeCode& push_load(std::int16_t offset, std::uint8_t width, bool segment = true) {
        return op(11, width, 0, {offset, segment});
    }
    EfeCode& push_address(std::int16_t offset, bool segment = true) { return op(12, 0, 0, {offset, segment}); }
    EfeCode& call(std::uint16_t target) { return op(13, 0, 0, {target}); }
    EfeCode& native(std::uint8_t number) { return op(14, number & 15, number >> 4); }
    EfeCode& ret() { return op(15); }
    EfeCode& pop_store(std::int16_t offset, bool segment = true) { return op(16, 0, 0, {offset, segment}); }
    EfeCode& spawn(std::int16_t count, std::int16_t table, std::int16_t stride) {
        return op(17, 0, 0, {count, table, 0, stride});
    }

    // One argument of a native: a 16-bit immediate, the VM address of a
    // segment offset or of an offset from the base register, or the 32-bit
    // word at a segment offset.
    struct Arg {
        enum class Kind : std::uint8_t { Value, Address, BaseAddress, Word } kind = Kind::Value;
        std::int16_t v = 0;
    };
    static Arg imm(std::int16_t v) { return {Arg::Kind::Value, v}; }
    static Arg at(std::int16_t offset) { return {Arg::Kind::Address, offset}; }
    static Arg at_base(std::int16_t offset) { return {Arg::Kind::BaseAddress, offset}; }
    static Arg word_at(std::int16_t offset) { return {Arg::Kind::Word, offset}; }
    // Pushes the arguments in reverse, so that the first listed is the first
    // the native pops, then calls native `number`.
    EfeCode& call_native(std::uint8_t number, std::initializer_list<Arg> pops);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// One record block: the 13 header words and the data after them.
struct EfeBlock {
    efe::Header header;
    Bytes data;

    // The code at offset 0 of `data_size` bytes of data (zero after the code);
    // init script 0, the code ending at its last byte, every later section
    // empty at the code's end, data_end = data_size.
    static EfeBlock with_code(const EfeCode& code, std::size_t data_size = 512);

    EfeBlock& put_u32(std::size_t offset, std::uint32_t v);
    EfeBlock& put_u16(std::size_t offset, std::uint16_t v);
    // The header words, then the data, then zeros up to `size` bytes (at least the data).
    Bytes build(std::size_t size = 0) const;
    // The block read back (fails the test when the reader refuses it).
    efe::EfeRecord record() const;
};

// A host with a plain random cell and nothing else on the field.
using CellHost = RecordingEfeHost;

// The sine table of the console (4096 sin(i / 512 turn), i = 0..128).
std::vector<std::int16_t> synthetic_sine_table();

// A fresh engine with `block`'s record in `slot`.
efe_engine::EfeEngine engine_with(const EfeBlock& block, std::uint32_t slot = 0);

// An engine with one record in slot 0 whose code is `code` (at offset 0 of
// `data_size` bytes), `instances` instances, instance 0 current with its
// object (its data entry, the base register) at `kObject`, and a recording host.
struct EfeRig {
    static constexpr std::uint16_t kObject = 2048;

    explicit EfeRig(const EfeCode& code, std::uint32_t instances = 2, std::size_t data_size = 4096);

    efe_engine::EfeEngine engine;
    RecordingEfeHost host;

    // Runs the code from offset 0 as instance 0 (base and parent base as the
    // instance record holds them).
    efe_engine::EfeResult<std::int32_t> run(std::uint16_t start = 0);

    static constexpr std::uint32_t at(std::uint16_t offset) { return efe_engine::vm_address(0, offset); }
    efe_engine::Instance& instance(std::uint32_t i = 0) { return engine.slots[0]->instances.at(i); }
    std::int32_t word(std::uint16_t offset) const;
    void set_word(std::uint16_t offset, std::int32_t v);
    gte::Vec3 vec(std::uint16_t offset) const;
    void set_vec(std::uint16_t offset, const gte::Vec3& v);
};

}  // namespace kq::test

namespace kq::efe_engine {
// Test output names the failure.
inline void PrintTo(const EfeError& error, std::ostream* os) { *os << describe(error); }
}  // namespace kq::efe_engine
