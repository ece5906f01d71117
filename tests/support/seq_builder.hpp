#pragma once
// Builders of SEQ songs for tests, event by event, and of the sequence-table
// areas and FAALL archives that hold them.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/disc_builder.hpp"

namespace kq::test {

// A variable-length delta time: 7 bits a byte, most significant first.
Bytes seq_delta(std::uint32_t ticks);

// A SEQ song. Every event is written with its status byte unless it is added
// with `running`, which writes only the delta and the data bytes.
class SeqBuilder {
public:
    explicit SeqBuilder(std::uint16_t ticks_per_quarter = 480, std::uint32_t tempo = 500000, std::uint32_t version = 1);

    SeqBuilder& note_on(std::uint32_t delta, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
    SeqBuilder& note_off(std::uint32_t delta, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity = 64);
    SeqBuilder& controller(std::uint32_t delta, std::uint8_t channel, std::uint8_t controller, std::uint8_t value);
    SeqBuilder& program(std::uint32_t delta, std::uint8_t channel, std::uint8_t program);
    SeqBuilder& pitch_bend(std::uint32_t delta, std::uint8_t channel, std::uint16_t value);
    SeqBuilder& tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter);
    SeqBuilder& end(std::uint32_t delta = 0);
    // The loop markers: controller 99 = 20 then data entry (6) = count starts
    // a loop after them; controller 99 = 30 jumps back.
    SeqBuilder& loop_start(std::uint32_t delta, std::uint8_t channel, std::uint8_t count);
    SeqBuilder& loop_end(std::uint32_t delta, std::uint8_t channel);
    // Delta and data bytes under the running status.
    SeqBuilder& running(std::uint32_t delta, std::initializer_list<std::uint8_t> data);
    // Bytes as they are.
    SeqBuilder& raw(std::initializer_list<std::uint8_t> bytes);

    Bytes build() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    SeqBuilder& event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes);
    Bytes bytes_;
};

// A sequence-table area: the tracks' u32 start offsets, then the tracks.
Bytes build_sequence_table(const std::vector<Bytes>& tracks);

// A FAALL archive: each font block zero padded to 79872 bytes.
Bytes build_fa_all(const std::vector<Bytes>& font_blocks);

}  // namespace kq::test
