/*
 * Builds small ADPCM sound banks and sequences entirely from constants and arguments. The banks
 * come back as VabBuilder objects, so a caller can still choose between separate header and body,
 * one joined file, or the decoded form that shared_bank makes. The songs are written for
 * particular programs: tune and chord_song rely on program 0 of opening_bank, opening_song on its
 * programs 0 and 1. Event calls on SeqBuilder are order dependent, as the first argument of each
 * is the number of ticks since the event before it.
 */
#include "support/synth_fixtures.hpp"

#include <stdexcept>

#include "support/seq_builder.hpp"

namespace kq::test {

namespace {

// One block of the triangle tri(n) x 4096 (filter 0, shift 0), no flags.
AdpcmBlock triangle_block() {
    // Traced over the 28 steps, v is 0 at n = 0, 7 at n = 7, -7 at n = 21 and -1 at n = 27. The
    // next value would be 0 again, so repeats of the block join without a jump.
    AdpcmBlock block;
    int v = 0;
    int dir = 1;
    for (std::size_t n = 0; n < 28; ++n) {
        // The mask keeps the low four bits of the two's complement value: -7 is stored as 9, -1 as
        // 15.
        block.nibbles[n] = static_cast<std::uint8_t>(v & 15);
        // The turn is tested after the value is stored, so each peak occurs once and is not held
        // for two samples.
        if (v == 7) dir = -1;
        if (v == -7) dir = 1;
        v += dir;
    }
    return block;
}

}  // namespace

Bytes triangle_adpcm() {
    AdpcmBlock block = triangle_block();
    // The block is both the start and the end of its loop. triangle_block leaves the flags clear
    // so that effect_bank can chain copies that do not loop.
    block.flags = vab::kAdpcmFlagLoopStart | vab::kAdpcmFlagEnd | vab::kAdpcmFlagRepeat;
    const AdpcmBlock blocks[] = {block};
    return encode_adpcm(blocks);
}

vab::SharedBank shared_bank(const VabBuilder& builder) {
    const Bytes vh = builder.vh();
    const Bytes vb = builder.vb();
    auto parsed = vab::parse_vab(vh, vb);
    // A malformed fixture stops the test here with the parser's own message.
    if (!parsed) throw std::runtime_error(parsed.error().message);
    return std::make_shared<const vab::SoundBank>(vab::decode_bank(std::move(*parsed)));
}

VabBuilder opening_bank() {
    VabBuilder b;
    b.master(127, 64);
    b.program(0, {.tones = 1, .volume = 127, .priority = 0, .pan = 64});
    b.tone(0, 0,
           {.priority = 8,
            .volume = 127,
            .pan = 64,
            .centre_note = 60,
            .min_note = 0,
            .max_note = 127,
            .pitch_bend_down = 2,
            .pitch_bend_up = 2,
            .adsr1 = 0x14FF,
            .adsr2 = 0x1F0A,
            .sample_number = 1});
    b.program(1, {.tones = 1, .volume = 120, .priority = 0, .pan = 64});
    // Attack: exponential, shift 6; decay shift 6 down to 9 x 2048; sustain
    // falling exponentially with shift 14; exponential release with shift 8.
    b.tone(1, 0,
           {.priority = 4,
            .volume = 90,
            .pan = 80,
            .centre_note = 48,
            .fine_tune = 0x40,
            .min_note = 0,
            .max_note = 127,
            .pitch_bend_down = 12,
            .pitch_bend_up = 1,
            .adsr1 = 0x9868,
            .adsr2 = 0xCE28,
            .sample_number = 2});
    // Samples are numbered from 1 in the order of the body calls, so this one has to come before
    // the body for sample 2.
    b.body(triangle_adpcm());
    std::vector<AdpcmBlock> blocks(12);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Twelve blocks pair the five filters with the shifts 2..5, no pair twice: block 6 has
        // filter 1 and shift 4.
        blocks[i].filter = static_cast<std::uint8_t>(i % 5);
        blocks[i].shift = static_cast<std::uint8_t>(2 + i % 4);
        for (std::size_t n = 0; n < 28; ++n) blocks[i].nibbles[n] = static_cast<std::uint8_t>((n * 5 + i * 3) & 15);
    }
    // End without repeat: the sample stops after 336 samples.
    blocks.back().flags = vab::kAdpcmFlagEnd;
    b.body(encode_adpcm(blocks));
    return b;
}

Bytes opening_song() {
    SeqBuilder s(480, 500000);
    // The opening, worked out by hand in the tests.
    s.controller(0, 1, 10, 32);
    s.note_on(0, 0, 60, 127);
    s.note_on(0, 1, 67, 100);
    s.pitch_bend(1, 1, 16383);
    s.note_off(1, 0, 60);
    // Channel 1 bends to the bottom and back; channel 2 takes program 1.
    s.pitch_bend(478, 1, 0);
    s.pitch_bend(240, 1, 8192);
    s.program(0, 2, 1);
    s.controller(0, 2, 7, 100);
    s.note_off(0, 1, 67);
    // A loop played three times: a note, its release by velocity 0 under
    // running status, and a second note.
    s.loop_start(240, 2, 2);
    s.note_on(0, 2, 55, 110);
    // Running status reuses the status byte of the event before, here the note on for channel 2.
    // An event put between them would change what these data bytes mean.
    s.running(120, {55, 0});
    s.running(120, {62, 90});
    s.note_off(240, 2, 62);
    s.loop_end(0, 2);
    // Faster, and a chord on program 1 beside a held note on program 0.
    s.tempo(0, 400000);
    s.controller(0, 3, 10, 100);
    s.program(0, 3, 1);
    s.note_on(0, 3, 48, 100);
    s.running(0, {52, 100});
    s.running(0, {55, 100});
    s.note_on(0, 0, 72, 80);
    s.pitch_bend(480, 0, 12000);
    s.note_off(480, 3, 48);
    // Velocity 0 ends the note under either a note-on or a note-off status.
    s.running(0, {52, 0});
    s.running(0, {55, 0});
    s.note_off(480, 0, 72);
    s.end(960);
    return s.build();
}

VabBuilder effect_bank(std::uint8_t marker) {
    VabBuilder b;
    b.master(marker, 64).program(0, {.tones = 16, .volume = 127, .pan = 64});
    for (std::uint8_t t = 0; t < 16; ++t) {
        b.tone(0, t,
               {.priority = 1,
                .volume = 100,
                .pan = 64,
                .centre_note = 60,
                .min_note = static_cast<std::uint8_t>(60 + t),
                .max_note = static_cast<std::uint8_t>(60 + t),
                .adsr1 = 0x14FF,
                .adsr2 = 0x1F0A,
                .sample_number = 1});
    }
    // 20 blocks of 28 samples make 560. The copies carry no flags, so playback runs through to the
    // last block.
    std::vector<AdpcmBlock> blocks(20, triangle_block());
    blocks.back().flags = vab::kAdpcmFlagEnd;
    b.body(encode_adpcm(blocks));
    return b;
}

Bytes tune(std::uint8_t first) {
    SeqBuilder s(480, 500000);
    const std::uint8_t notes[] = {first, static_cast<std::uint8_t>(first + 7), static_cast<std::uint8_t>(first + 4),
                                  static_cast<std::uint8_t>(first + 12)};
    for (std::size_t i = 0; i < 4; ++i) {
        // The first note starts at once, later ones 240 ticks after the release before: ticks 0,
        // 480, 960 and 1440. `first` may be at most 115 for the octave to stay within 127.
        s.note_on(i == 0 ? 0 : 240, 0, notes[i], 100);
        s.note_off(240, 0, notes[i]);
    }
    s.end(240);
    return s.build();
}

Bytes chord_song(std::size_t voices) {
    SeqBuilder s(480, 500000);
    for (std::size_t v = 0; v < voices; ++v) {
        // Voice 16 is back on channel 0, but with note 56, so no key is struck twice. Notes pass
        // 127 beyond 88 voices.
        s.note_on(0, static_cast<std::uint8_t>(v % 16), static_cast<std::uint8_t>(40 + v), 100);
    }
    // Two quarters a second for 3600 seconds, 3456000 ticks, with no note off before the end.
    s.end(480u * 2 * 3600);
    return s.build();
}

}  // namespace kq::test
