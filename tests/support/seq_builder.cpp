/*
 * Songs are assembled as one growing byte buffer: the constructor writes the header, and every
 * later call appends to its end, so calls must come in playing order. The event methods share one
 * private helper that puts a delta time before the event's bytes. Multi-byte header and tempo
 * values go most significant byte first, while the offset table that joins finished tracks is
 * little-endian. The archive builder works on finished font blocks and shares no state with the
 * songs.
 */
#include "support/seq_builder.hpp"

#include <stdexcept>

#include "base/bytes.hpp"
#include "formats/audio/music.hpp"

namespace kq::test {

Bytes seq_delta(std::uint32_t ticks) {
    // The last byte holds the low seven bits and has its top bit clear; the loop puts each higher
    // group in front with the top bit set. 480 gives 83 60 in hex, and 0 still gives one byte, 00.
    Bytes groups{static_cast<std::uint8_t>(ticks & 0x7F)};
    while (ticks >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (ticks & 0x7F)));
    return groups;
}

SeqBuilder::SeqBuilder(std::uint16_t ticks_per_quarter, std::uint32_t tempo, std::uint32_t version) {
    bytes_ = {'p', 'Q', 'E', 'S'};
    for (int i = 3; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(version >> (8 * i)));
    bytes_.push_back(static_cast<std::uint8_t>(ticks_per_quarter >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(ticks_per_quarter));
    bytes_.push_back(static_cast<std::uint8_t>(tempo >> 16));
    bytes_.push_back(static_cast<std::uint8_t>(tempo >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(tempo));
    bytes_.push_back(4);  // rhythm
    bytes_.push_back(4);
}

SeqBuilder& SeqBuilder::event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    const Bytes d = seq_delta(delta);
    bytes_.insert(bytes_.end(), d.begin(), d.end());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

SeqBuilder& SeqBuilder::note_on(std::uint32_t delta, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    return event(delta, {static_cast<std::uint8_t>(0x90 | channel), note, velocity});
}

SeqBuilder& SeqBuilder::note_off(std::uint32_t delta, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    return event(delta, {static_cast<std::uint8_t>(0x80 | channel), note, velocity});
}

SeqBuilder& SeqBuilder::controller(std::uint32_t delta, std::uint8_t channel, std::uint8_t controller,
                                   std::uint8_t value) {
    return event(delta, {static_cast<std::uint8_t>(0xB0 | channel), controller, value});
}

SeqBuilder& SeqBuilder::program(std::uint32_t delta, std::uint8_t channel, std::uint8_t program) {
    return event(delta, {static_cast<std::uint8_t>(0xC0 | channel), program});
}

SeqBuilder& SeqBuilder::pitch_bend(std::uint32_t delta, std::uint8_t channel, std::uint16_t value) {
    // Fourteen bits go out low seven first: 0x2000 becomes 00 40, and higher bits are dropped.
    return event(delta, {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value & 0x7F),
                         static_cast<std::uint8_t>((value >> 7) & 0x7F)});
}

SeqBuilder& SeqBuilder::tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter) {
    // The three tempo bytes follow the type byte directly, without the length byte of a standard
    // MIDI file.
    return event(delta, {0xFF, 0x51, static_cast<std::uint8_t>(microseconds_per_quarter >> 16),
                         static_cast<std::uint8_t>(microseconds_per_quarter >> 8),
                         static_cast<std::uint8_t>(microseconds_per_quarter)});
}

SeqBuilder& SeqBuilder::end(std::uint32_t delta) { return event(delta, {0xFF, 0x2F, 0x00}); }

SeqBuilder& SeqBuilder::loop_start(std::uint32_t delta, std::uint8_t channel, std::uint8_t count) {
    controller(delta, channel, 99, 20);
    // Delta 0 keeps the count at the same tick as the marker before it.
    return controller(0, channel, 6, count);
}

SeqBuilder& SeqBuilder::loop_end(std::uint32_t delta, std::uint8_t channel) {
    return controller(delta, channel, 99, 30);
}

SeqBuilder& SeqBuilder::running(std::uint32_t delta, std::initializer_list<std::uint8_t> data) {
    return event(delta, data);
}

SeqBuilder& SeqBuilder::raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes build_sequence_table(const std::vector<Bytes>& tracks) {
    Bytes out(4 * tracks.size(), 0);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // The current size is this track's offset, so it must be stored before the track is
        // appended: tracks of 10 and 5 bytes start at 8 and 18.
        bytes::store_le32(out.data() + 4 * i, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), tracks[i].begin(), tracks[i].end());
    }
    return out;
}

Bytes build_fa_all(const std::vector<Bytes>& font_blocks) {
    Bytes out;
    for (const Bytes& block : font_blocks) {
        // A longer block would make the padding size below wrap around.
        if (block.size() > music::kFontBlockSize) throw std::invalid_argument("a font block is 79872 bytes at most");
        out.insert(out.end(), block.begin(), block.end());
        out.resize(out.size() + (music::kFontBlockSize - block.size()), 0);
    }
    return out;
}

}  // namespace kq::test
