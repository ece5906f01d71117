/*
 * Builds effect scripts word by word, wraps them in a block with a matching header, and runs them
 * in an engine for tests. EfeCode appends the encoded instructions, EfeBlock::with_code turns them
 * into header and data, and record() passes the built bytes through the real reader. engine_with
 * and EfeRig then install that record into an engine that uses a synthetic sine table. Failures on
 * the way are reported as test expectations, and the helpers go on with default values where they
 * can.
 */
#include "support/efe_builder.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "base/bytes.hpp"

namespace kq::test {

namespace {
// Encoded size in bytes by opcode, including the opcode word; op() pads with zero words up to it.
constexpr std::uint8_t kLengths[18] = {6, 6, 2, 10, 6, 2, 2, 10, 2, 6, 6, 6, 6, 6, 2, 2, 6, 12};
}

EfeCode& EfeCode::op(std::uint8_t opcode, std::uint8_t w, std::uint8_t x, std::initializer_list<std::int32_t> words) {
    // The opcode is in the low byte, w in bits 8..11 and x in bits 12..15: opcode 3 with w 2 and x
    // 1 gives 0x1203. Higher bits of w and x are dropped.
    word(static_cast<std::uint16_t>(opcode | (w & 15) << 8 | (x & 15) << 12));
    std::size_t n = 1;
    for (std::int32_t v : words) {
        word(static_cast<std::uint16_t>(v));
        ++n;
    }
    const std::size_t length = opcode < 18 ? kLengths[opcode] : 2;
    // Missing operands become zero words, so the next instruction starts where the table says.
    // Opcode 3 takes 10 bytes, so with one operand three zero words follow. Extra operands are
    // kept.
    for (; 2 * n < length; ++n) word(0);
    return *this;
}

EfeCode& EfeCode::call_native(std::uint8_t number, std::initializer_list<Arg> pops) {
    const std::vector<Arg> args(pops);
    // Pushes from last to first, so the first argument listed ends on top of the stack and is
    // popped first.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        switch (it->kind) {
            case Arg::Kind::Value: push(it->v); break;
            case Arg::Kind::Address: push_address(it->v); break;
            case Arg::Kind::BaseAddress: push_address(it->v, false); break;
            case Arg::Kind::Word: push_load(it->v, 4); break;
        }
    }
    return native(number);
}

EfeCode& EfeCode::word(std::uint16_t w) {
    bytes::put_le16(bytes_, w);
    return *this;
}

EfeCode& EfeCode::patch(std::uint16_t offset, std::uint16_t value) {
    // Overwrites in place, for example a jump target known only later; offset + 2 must lie within
    // the bytes already emitted.
    bytes::store_le16(bytes_.data() + offset, value);
    return *this;
}

EfeBlock EfeBlock::with_code(const EfeCode& code, std::size_t data_size) {
    EfeBlock block;
    block.data = code.bytes();
    if (block.data.size() < data_size) block.data.resize(data_size, 0);
    // All sections after the script are empty and start where the code ends, while data_end also
    // covers the padding. With 20 code bytes and a data_size of 256, the section offsets are 20
    // and data_end is 256.
    const auto end = static_cast<std::uint32_t>(code.bytes().size());
    efe::Header& h = block.header;
    h.start_script = 0;
    h.init_script = 0;
    h.uv_anims = end;
    h.uv_anims_end = end;
    h.sub_effects = end;
    h.tmd = {end, end};
    h.tim = {end, end};
    h.data_end = static_cast<std::uint32_t>(block.data.size());
    return block;
}

EfeBlock& EfeBlock::put_u32(std::size_t offset, std::uint32_t v) {
    // Writing past the end grows the data with zeros; the header's offsets are not adjusted.
    if (data.size() < offset + 4) data.resize(offset + 4, 0);
    bytes::store_le32(data.data() + offset, v);
    return *this;
}

EfeBlock& EfeBlock::put_u16(std::size_t offset, std::uint16_t v) {
    if (data.size() < offset + 2) data.resize(offset + 2, 0);
    bytes::store_le16(data.data() + offset, v);
    return *this;
}

Bytes EfeBlock::build(std::size_t size) const {
    Bytes out;
    for (std::uint32_t w : header.words()) bytes::put_le32(out, w);
    out.insert(out.end(), data.begin(), data.end());
    // size counts the header too and only ever pads; a longer block is not cut.
    if (out.size() < size) out.resize(size, 0);
    return out;
}

efe::EfeRecord EfeBlock::record() const {
    auto record = efe::read_record(build());
    EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message);
    // A block the reader rejects marks the test as failed and yields an empty record.
    return record ? std::move(*record) : efe::EfeRecord{};
}

std::vector<std::int16_t> synthetic_sine_table() {
    std::vector<std::int16_t> t(efe_engine::kSineEntries);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<std::int16_t>(
            std::lround(4096.0 * std::sin(static_cast<double>(i) * std::numbers::pi / 256.0)));
    }
    return t;
}

efe_engine::EfeEngine engine_with(const EfeBlock& block, std::uint32_t slot) {
    auto engine = efe_engine::EfeEngine::create(synthetic_sine_table());
    const auto installed = engine.install_effect(slot, block.record());
    EXPECT_TRUE(installed.has_value()) << (installed ? "" : installed.error().message);
    engine.current_slot = slot;
    return engine;
}

}  // namespace kq::test

namespace kq::test {

EfeRig::EfeRig(const EfeCode& code, std::uint32_t instances, std::size_t data_size)
    : engine(efe_engine::EfeEngine::create(synthetic_sine_table())) {
    EfeBlock block = EfeBlock::with_code(code, data_size);
    block.header.sub_effect_count = instances;
    const auto installed = engine.install_effect(0, block.record());
    EXPECT_TRUE(installed.has_value()) << (installed ? "" : installed.error().message);
    // With no instances there is nothing to point at kObject, and run() uses a base of 0 instead.
    if (instances > 0) engine.slots[0]->instances[0].base = at(kObject);
}

efe_engine::EfeResult<std::int32_t> EfeRig::run(std::uint16_t start) {
    // Slot, instance and both bases are set again before each run, so a script that changed them
    // does not affect the next one.
    engine.current_slot = 0;
    engine.current_instance = 0;
    const auto& instances = engine.slots[0]->instances;
    engine.base = instances.empty() ? 0 : instances[0].base;
    engine.parent_base = instances.empty() ? 0 : instances[0].parent_base;
    return engine.run_script(at(start), host);
}

std::int32_t EfeRig::word(std::uint16_t offset) const {
    const auto v = engine.load(at(offset), 4);
    EXPECT_TRUE(v.has_value());
    // A failed load marks the test as failed and reads as 0, so the test goes on to its other
    // checks.
    return v.value_or(0);
}

void EfeRig::set_word(std::uint16_t offset, std::int32_t v) { EXPECT_TRUE(engine.store(at(offset), 4, v).has_value()); }

gte::Vec3 EfeRig::vec(std::uint16_t offset) const {
    const auto v = engine.load_vector(at(offset));
    EXPECT_TRUE(v.has_value());
    return v.value_or(gte::Vec3{});
}

void EfeRig::set_vec(std::uint16_t offset, const gte::Vec3& v) {
    EXPECT_TRUE(engine.store_vector(at(offset), v).has_value());
}

}  // namespace kq::test
