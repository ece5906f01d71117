/*
 * Assembles sound banks from the bottom up: encode_adpcm packs sample blocks, VabBuilder collects
 * programs, tones and bodies, and vh, vb and vhb render them without changing the builder. A
 * program must be declared before its tones are set, and the order of the body calls decides the
 * sample numbers. vh measures vb for its total size field, so take both from the same builder
 * state.
 */
#include "support/vab_builder.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/bytes.hpp"

namespace kq::test {

Bytes encode_adpcm(std::span<const AdpcmBlock> blocks) {
    Bytes out;
    out.reserve(blocks.size() * vab::kAdpcmBlockSize);
    for (const AdpcmBlock& b : blocks) {
        // Masking shift keeps it out of the filter's nibble: filter 2 with shift 5 gives 0x25.
        out.push_back(static_cast<std::uint8_t>((b.filter << 4) | (b.shift & 15)));
        out.push_back(b.flags);
        for (std::size_t i = 0; i < 28; i += 2) {
            // The earlier sample goes in the low nibble. The 28 nibbles make 14 bytes, which fill
            // the 16-byte block after the two bytes above.
            out.push_back(static_cast<std::uint8_t>((b.nibbles[i] & 15) | ((b.nibbles[i + 1] & 15) << 4)));
        }
    }
    return out;
}

Bytes constant_adpcm(std::size_t blocks, std::uint8_t nibble, std::uint8_t shift,
                     std::optional<std::size_t> loop_start_block, std::uint8_t end_flags) {
    std::vector<AdpcmBlock> list(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        list[i].shift = shift;
        list[i].nibbles.fill(nibble);
        // An empty optional equals no index, and a start block past the last one marks nothing.
        if (loop_start_block == i) list[i].flags |= vab::kAdpcmFlagLoopStart;
    }
    // The flags are ORed in, so a single block can both start and end a loop. The guard is there
    // because back() needs a non-empty list.
    if (!list.empty()) list.back().flags |= end_flags;
    return encode_adpcm(list);
}

VabBuilder& VabBuilder::master(std::uint8_t volume, std::uint8_t pan) {
    master_volume_ = volume;
    master_pan_ = pan;
    return *this;
}

VabBuilder& VabBuilder::program(std::uint8_t number, const vab::VabProgram& record) {
    programs_[number] = record;
    // Declaring a program again replaces its record but keeps the tones already set.
    tones_.try_emplace(number);
    return *this;
}

VabBuilder& VabBuilder::tone(std::uint8_t number, std::size_t t, const vab::VabTone& tone) {
    // Both at() calls throw std::out_of_range, for an undeclared program or for t above 15.
    tones_.at(number).at(t) = tone;
    return *this;
}

VabBuilder& VabBuilder::body(const Bytes& adpcm) {
    // vh stores each size divided by 8, so a remainder would be lost and the sizes would no longer
    // add up to the position of the next body.
    if (adpcm.size() % 8 != 0) throw std::invalid_argument("a body is a whole number of 8-byte units");
    bodies_.push_back(adpcm);
    return *this;
}

VabBuilder& VabBuilder::version(std::uint32_t v) {
    version_ = v;
    return *this;
}

VabBuilder& VabBuilder::header_programs(std::uint16_t ps) {
    header_programs_ = ps;
    return *this;
}

VabBuilder& VabBuilder::size_entry(std::size_t j, std::uint16_t entry) {
    // j counts from 1 like the sample numbers; vh looks up 1 to the body count and ignores other
    // keys.
    size_entries_[j] = entry;
    return *this;
}

Bytes VabBuilder::vh() const {
    // Programs with tones, in program order, each own a 512-byte tone block.
    std::vector<std::uint8_t> with_tones;
    for (const auto& [number, record] : programs_) {
        // A program without tones keeps its record but gets no block, so later blocks move up:
        // with programs 0, 2 and 5, where 2 has no tones, program 5 owns block 1.
        if (record.tones != 0) with_tones.push_back(number);
    }
    const std::size_t ps = with_tones.size();
    const std::size_t vs = bodies_.size();
    // The size table has one entry more than there are bodies; entry 0 stays zero.
    Bytes out(vab::kToneBlocksOffset + vab::kToneBlockSize * ps + 2 * (vs + 1), 0);
    std::copy_n("pBAV", 4, out.begin());
    bytes::store_le32(out.data() + 4, version_);
    bytes::store_le32(out.data() + 12, static_cast<std::uint32_t>(out.size() + vb().size()));
    // The override changes this field only; the layout still follows the real ps.
    bytes::store_le16(out.data() + 18, header_programs_.value_or(static_cast<std::uint16_t>(ps)));
    bytes::store_le16(out.data() + 20, static_cast<std::uint16_t>(16 * ps));
    bytes::store_le16(out.data() + 22, static_cast<std::uint16_t>(vs));
    out[24] = master_volume_;
    out[25] = master_pan_;
    for (const auto& [number, p] : programs_) {
        // Records are placed by program number, unlike the tone blocks below, which are placed by
        // rank among the programs with tones.
        std::uint8_t* r = out.data() + vab::kProgramsOffset + 16 * number;
        r[0] = p.tones;
        r[1] = p.volume;
        r[2] = p.priority;
        r[3] = p.mode;
        r[4] = p.pan;
        bytes::store_le16(r + 6, p.attributes);
    }
    for (std::size_t k = 0; k < ps; ++k) {
        const auto& tones = tones_.at(with_tones[k]);
        for (std::size_t t = 0; t < 16; ++t) {
            const vab::VabTone& v = tones[t];
            std::uint8_t* r = out.data() + vab::kToneBlocksOffset + vab::kToneBlockSize * k + 32 * t;
            // The array order is the byte order of the record: these 14 bytes fill 0 to 13, and 14
            // and 15 stay zero.
            const std::uint8_t fields[] = {v.priority,        v.mode,         v.volume,           v.pan,
                                           v.centre_note,     v.fine_tune,    v.min_note,         v.max_note,
                                           v.vibrato_width,   v.vibrato_time, v.portamento_width, v.portamento_time,
                                           v.pitch_bend_down, v.pitch_bend_up};
            std::copy(std::begin(fields), std::end(fields), r);
            bytes::store_le16(r + 16, v.adsr1);
            bytes::store_le16(r + 18, v.adsr2);
            bytes::store_le16(r + 20, v.program);
            bytes::store_le16(r + 22, static_cast<std::uint16_t>(v.sample_number));
        }
    }
    std::uint8_t* sizes = out.data() + vab::kToneBlocksOffset + vab::kToneBlockSize * ps;
    for (std::size_t j = 1; j <= vs; ++j) {
        const auto over = size_entries_.find(j);
        const auto entry =
            over != size_entries_.end() ? over->second : static_cast<std::uint16_t>(bodies_[j - 1].size() / 8);
        bytes::store_le16(sizes + 2 * j, entry);
    }
    return out;
}

Bytes VabBuilder::vb() const {
    Bytes out;
    for (const Bytes& b : bodies_) out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes VabBuilder::vhb(const std::optional<Bytes>& seq_table, std::uint32_t word0, std::size_t pad_to) const {
    return build_vhb(vh(), vb(), seq_table, word0, pad_to);
}

Bytes build_vhb(const Bytes& vh, const Bytes& vb, const std::optional<Bytes>& seq_table, std::uint32_t word0,
                std::size_t pad_to) {
    const std::size_t h = word0 & ~3u;
    // At least 8 bytes, so that the two stores below stay in bounds even when word0 is 0.
    Bytes out(std::max<std::size_t>(h, 8), 0);
    bytes::store_le32(out.data(), word0);
    // Where the VB starts: word0 16 and a VH of 100 bytes give 116.
    bytes::store_le32(out.data() + 4, static_cast<std::uint32_t>(h + vh.size()));
    out.insert(out.end(), vh.begin(), vh.end());
    out.insert(out.end(), vb.begin(), vb.end());
    // With a smaller word0 the VH starts before byte 16, and storing words 2 and 3 would overwrite
    // part of it.
    if (word0 >= 16) {
        const std::size_t t0 = out.size();
        if (seq_table) out.insert(out.end(), seq_table->begin(), seq_table->end());
        bytes::store_le32(out.data() + 8, static_cast<std::uint32_t>(t0));
        // Start and end of the area are equal when there is no table. They are stored before the
        // padding, which therefore does not count as part of it.
        bytes::store_le32(out.data() + 12, static_cast<std::uint32_t>(out.size()));
    }
    // Padding only grows the block; one already longer than pad_to keeps its size.
    if (out.size() < pad_to) out.resize(pad_to, 0);
    return out;
}

VabBuilder marked_bank(std::uint8_t marker) {
    VabBuilder b;
    b.master(marker, 64).program(0, {.tones = 1, .volume = 127, .pan = 64});
    b.tone(0, 0,
           {.priority = 1,
            .volume = 100,
            .pan = 64,
            .centre_note = 60,
            .min_note = 0,
            .max_note = 127,
            .adsr1 = 0x00FF,
            .adsr2 = 0x1FC0,
            .sample_number = 1});
    // The builder's first body is sample 1, the number the tone above refers to.
    b.body(constant_adpcm(2, 1, 0));
    return b;
}

vab::SoundData marked_sound_data(std::uint8_t voice_blocks, std::uint8_t battle_sections) {
    vab::SoundData data;
    for (std::uint8_t i = 0; i < voice_blocks; ++i) {
        // Padding each block to the same size puts block i at i * kVoiceBlockSize, provided the
        // bank fits.
        const Bytes block = marked_bank(i).vhb(std::nullopt, 16, vab::kVoiceBlockSize);
        data.vl_all.insert(data.vl_all.end(), block.begin(), block.end());
    }
    for (std::uint8_t i = 0; i < battle_sections; ++i) {
        const Bytes section = marked_bank(static_cast<std::uint8_t>(100 + i)).vhb(std::nullopt, 16, 14336);
        data.vb_all.insert(data.vb_all.end(), section.begin(), section.end());
    }
    for (std::size_t t = 0; t < data.voice_block_table.size(); ++t) {
        // voice_blocks must not be 0 here, nor battle_sections below, because of the remainder.
        // Three blocks give 0, 1, 2, 0 and so on.
        data.voice_block_table[t] = static_cast<std::uint8_t>(t % voice_blocks);
    }
    for (std::size_t t = 0; t < data.battle_section_table.size(); ++t) {
        data.battle_section_table[t] = static_cast<std::uint8_t>(t % battle_sections);
    }
    return data;
}

}  // namespace kq::test
