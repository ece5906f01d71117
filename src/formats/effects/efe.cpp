/*
 * Turns raw effect blocks into checked records: a header, a private copy of the data and an index
 * of decoded instructions. The table reader hands each block to the record reader, which checks
 * the header words, then the order of the sections, then decodes the code from start to end, and
 * last checks that the init script and the branch targets land on decoded instructions. Each stage
 * relies on the one before it, as offsets are used to index the data only after their order and
 * upper bound are known. The first failure ends the record, and the table keeps an empty entry in
 * its place.
 */
#include "formats/effects/efe.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::efe {

namespace {

// Instruction lengths in bytes, by opcode.
constexpr std::array<std::uint8_t, 18> kLengths = {6, 6, 2, 10, 6, 2, 2, 10, 2, 6, 6, 6, 6, 6, 2, 2, 6, 12};

// Codes other than 2 and 4, including 0 and 3, mean a width of 1.
constexpr std::uint16_t width_of(std::uint32_t code) { return code == 2 ? 2 : (code == 4 ? 4 : 1); }
// Code 4 with a non-zero flag word gives 0x104, which operand_width and operand_flag take apart
// again.
constexpr std::uint16_t width_and_flag(std::uint32_t code, std::uint16_t flag_word) {
    return static_cast<std::uint16_t>(width_of(code) | (flag_word != 0 ? kFlagBit : 0));
}

}  // namespace

// The two signed fields return to their raw bits, so -1 comes back as 0xFFFFFFFF, the same word
// read_record took in.
std::array<std::uint32_t, 13> Header::words() const {
    return {start_script,
            init_script,
            uv_anims,
            uv_anims_end,
            sub_effects,
            tmd.start,
            tmd.end,
            tim.start,
            tim.end,
            data_end,
            static_cast<std::uint32_t>(unk28),
            sub_effect_count,
            static_cast<std::uint32_t>(effect_id)};
}

std::string debug_string(const Header& h) {
    return fmt::format(
        "Header {{ start_script: {}, init_script: {}, uv_anims: {}, uv_anims_end: {}, sub_effects: {}, "
        "tmd: ({}, {}), tim: ({}, {}), data_end: {}, unk28: {}, sub_effect_count: {}, effect_id: {} }}",
        h.start_script, h.init_script, h.uv_anims, h.uv_anims_end, h.sub_effects, h.tmd.start, h.tmd.end, h.tim.start,
        h.tim.end, h.data_end, h.unk28, h.sub_effect_count, h.effect_id);
}

// Maps 18 opcodes onto 16 kinds. The low byte of the first word is the opcode and its high byte
// holds two 4-bit fields whose use depends on the opcode. Fields of the result that an opcode does
// not use stay 0.
Result<EfeInstruction> decode_instruction(View code) {
    if (code.size() < 2) return invalid_data("EFE instruction runs past the code");
    const std::uint16_t w0 = bytes::le16(code.data());
    const std::uint8_t opcode = static_cast<std::uint8_t>(w0 & 0xff);
    if (opcode >= kLengths.size()) return invalid_data("EFE opcode {:#04x}", opcode);
    const std::uint8_t length = kLengths[opcode];
    // This must come before the operands are read: word() counts from the opcode word and has no
    // bounds check of its own.
    if (code.size() < length) return invalid_data("EFE instruction runs past the code");
    const auto word = [&](std::size_t i) { return bytes::le16(code.data() + 2 * i); };
    // A first word of 0x4203 is opcode 3 with w = 2 and x = 4, so its mode becomes width 2 and the
    // width in c becomes 4.
    const std::uint32_t w = (w0 >> 8) & 0xf;
    const std::uint32_t x = (w0 >> 12) & 0xf;

    EfeInstruction ins;
    ins.length = length;
    switch (opcode) {
        case 0:
            ins.kind = 0;
            ins.a = word(1);
            break;
        case 1:
        case 11:
            ins.kind = opcode == 1 ? 1 : 9;
            ins.a = word(1);
            ins.b = width_and_flag(w, word(2));
            // Here mode keeps the raw code and b the width made from it, so code 3 gives mode 3
            // but width 1.
            ins.mode = static_cast<std::uint8_t>(w);
            break;
        case 2: ins.kind = 2; break;
        case 3:
            ins.kind = 3;
            ins.a = word(1);
            ins.b = word(3);
            ins.mode = static_cast<std::uint8_t>(width_of(w));
            ins.c = width_and_flag(x, word(4));
            break;
        case 4:
            ins.kind = 4;
            ins.a = word(1);
            ins.b = width_and_flag(w, word(2));
            ins.mode = static_cast<std::uint8_t>(x);
            break;
        case 5:
        case 6:
        case 8:
            // Three opcodes share this kind, so the opcode is kept in mode to tell them apart.
            ins.kind = 5;
            ins.mode = opcode;
            break;
        case 7:
            ins.kind = 6;
            // The operands are stored out of file order so that the branch target sits in a, where
            // read_record looks for it in every branching kind.
            ins.b = word(1);
            ins.a = word(3);
            ins.c = width_and_flag(w, word(2));
            ins.mode = static_cast<std::uint8_t>(x);
            break;
        case 9:
            ins.kind = 7;
            ins.a = word(1);
            break;
        case 10:
            ins.kind = 8;
            ins.a = word(1);
            break;
        case 12:
        case 16:
            ins.kind = opcode == 12 ? 10 : 14;
            ins.a = word(1);
            ins.c = word(2);
            ins.mode = word(2) != 0 ? 1 : 0;
            break;
        case 13:
            ins.kind = 11;
            ins.a = word(1);
            break;
        case 14:
            ins.kind = 12;
            // This opcode takes the whole high byte, not one of its 4-bit halves.
            ins.mode = static_cast<std::uint8_t>(w0 >> 8);
            break;
        case 15: ins.kind = 13; break;
        case 17:
            ins.kind = 15;
            ins.a = word(1);
            ins.b = word(2);
            ins.c = word(4);
            break;
        default: break;
    }
    return ins;
}

// A binary search, which needs the ascending offsets that read_record produces. With starts at 0,
// 6 and 8, asking for 7 finds 8 and answers false; an offset past the last start finds the end and
// also answers false.
bool EfeRecord::is_instruction_start(std::uint32_t offset) const {
    const auto it = std::lower_bound(instructions.begin(), instructions.end(), offset,
                                     [](const IndexedInstruction& i, std::uint32_t o) { return i.offset < o; });
    return it != instructions.end() && it->offset == offset;
}

// The view points into this record's own data, so it must not outlive the record or a change to
// that data.
View EfeRecord::first_block() const {
    if (header.tmd.start >= header.tmd.end || header.tmd.end > data.size()) return {};
    return View(data).subspan(header.tmd.start, header.tmd.end - header.tmd.start);
}

// The end is data_end and not the end of the tim range, so bytes lying between the two are
// included.
View EfeRecord::second_block() const {
    if (header.tim.start >= header.data_end || header.data_end > data.size()) return {};
    return View(data).subspan(header.tim.start, header.data_end - header.tim.start);
}

Result<EfeRecord> read_record(View block) {
    if (block.size() < kHeaderSize) return invalid_data("EFE record shorter than its header");
    std::array<std::uint32_t, 13> w{};
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = bytes::le32(block.data() + 4 * i);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Words 10 and 12 are stored as signed values and may be negative; the others are offsets
        // or a count.
        if (i == 10 || i == 12) continue;
        const auto v = static_cast<std::int32_t>(w[i]);
        if (v < 0) return invalid_data("EFE header word {} is {}", i, v);
    }

    EfeRecord record;
    Header& h = record.header;
    h.start_script = w[0];
    h.init_script = w[1];
    h.uv_anims = w[2];
    h.uv_anims_end = w[3];
    h.sub_effects = w[4];
    h.tmd = {w[5], w[6]};
    h.tim = {w[7], w[8]};
    h.data_end = w[9];
    h.unk28 = static_cast<std::int32_t>(w[10]);
    h.sub_effect_count = w[11];
    h.effect_id = static_cast<std::int32_t>(w[12]);
    record.data.assign(block.begin() + kHeaderSize, block.end());

    // Equal neighbours pass, so a section may be empty. As data_end is the largest of a sorted
    // chain, its one comparison with the data size bounds them all. The init script is left out
    // here because it is checked against the decoded instructions below.
    const std::array<std::uint32_t, 9> chain = {h.start_script, h.uv_anims,  h.uv_anims_end, h.sub_effects, h.tmd.start,
                                                h.tmd.end,      h.tim.start, h.tim.end,      h.data_end};
    const bool ordered = std::is_sorted(chain.begin(), chain.end()) && h.data_end <= record.data.size();
    if (!ordered) return invalid_data("EFE sections out of order: {}", debug_string(h));

    // The code ends where only padding words remain up to uv_anims: the lowest
    // offset of the same parity as uv_anims from which every word is 0xCDCD.
    const View data(record.data);
    const std::uint32_t code_end = h.uv_anims;
    std::uint32_t padding_from = code_end;
    // Walks back a word at a time: with code from 0 to 20 and three padding words at the end,
    // padding_from goes 20, 18, 16, 14. The + 2 keeps the read from going below the start of the
    // code.
    while (padding_from >= h.start_script + 2 && bytes::le16(data.data() + padding_from - 2) == kPaddingWord) {
        padding_from -= 2;
    }
    std::uint32_t offset = h.start_script;
    while (offset < code_end) {
        // An instruction that starts before the padding may still have 0xCDCD operands inside it.
        // All lengths are even, so a code section with an odd byte count never meets this test and
        // fails in decode_instruction, at the latest on its last single byte.
        if ((code_end - offset) % 2 == 0 && offset >= padding_from) break;
        auto ins = decode_instruction(data.subspan(offset, code_end - offset));
        if (!ins) return invalid_data("{} at {:#x}", ins.error().message, offset);
        record.instructions.push_back({offset, *ins});
        offset += ins->length;
    }

    // A record without any instructions also fails here, since no offset can match.
    if (!record.is_instruction_start(h.init_script)) {
        return invalid_data("EFE init script {:#x} is not an instruction", h.init_script);
    }
    // A second pass, because a branch may point forward to an instruction that was not yet decoded
    // during the first.
    for (const IndexedInstruction& i : record.instructions) {
        const std::uint8_t kind = i.instruction.kind;
        if ((kind == 6 || kind == 7 || kind == 11) && !record.is_instruction_start(i.instruction.a)) {
            return invalid_data("EFE target {:#x} is not an instruction", i.instruction.a);
        }
    }
    return record;
}

std::vector<std::optional<EfeRecord>> read_table(View file) {
    const std::size_t count = file.size() / kBlockSize;
    std::vector<std::optional<EfeRecord>> table;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // In a file of 300 blocks, entry 256 is read from block 0 again and entry 299 from block
        // 43.
        const std::size_t block = i % 256;
        auto record = read_record(file.subspan(block * kBlockSize, kBlockSize));
        if (record) {
            table.emplace_back(std::move(*record));
        } else {
            // The empty entry keeps later records at their own index.
            table.emplace_back(std::nullopt);
        }
    }
    return table;
}

}  // namespace kq::efe
