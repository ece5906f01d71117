#pragma once
// Small instruments and songs for the synthesiser's tests and benchmarks.

#include <cstdint>

#include "formats/audio/music.hpp"
#include "formats/audio/vab.hpp"
#include "support/vab_builder.hpp"

namespace kq::test {

// One ADPCM block of filter 0, shift 0 that loops on itself: a triangle of
// period 28 whose sample n is tri(n) x 4096, tri = 0..7, 6..-7, -6..-1.
Bytes triangle_adpcm();

// Parses and decodes a built bank, shared as the players hold it.
vab::SharedBank shared_bank(const VabBuilder& builder);

// The instruments of the opening song:
// - program 0: one tone over every note, centre 60, priority 8, volume 127,
//   bend ranges 2 / 2, ADSR1 0x14FF (linear attack of 448 a frame, sustain
//   level 15), ADSR2 0x1F0A (a sustain that holds, linear release of 16 a
//   frame), on the triangle (sample 1);
// - program 1: one tone over every note, centre 48, fine tune 0x40, volume
//   90, pan 80, exponential attack, decay to level 8, falling sustain and an
//   exponential release, on a short sample without a loop (sample 2).
// Master volume 127, pan 64.
VabBuilder opening_bank();

// A song on the opening bank (480 ticks a quarter, 500000 us a quarter):
// at tick 0 channel 1 pans to 32, note 60 starts on channel 0 (velocity 127)
// and note 67 on channel 1 (velocity 100); at tick 1 channel 1 bends to the
// top; at tick 2 note 60 ends. Then bends, program changes, a counted loop,
// a tempo change, running status and chords on program 1 follow, five
// seconds in all.
Bytes opening_song();

// A bank of effects for the slots whose codes are (program << 4) | (note -
// 60) (0, 1 and 8): program 0 answers the notes 60..75, that is the codes
// 0x00..0x0F, with one tone each (tone t on note 60 + t, centre 60, volume
// 100, a linear attack of 448 a frame and a quick release) on a triangle of
// 560 samples without a loop, so an effect sounds for 560 frames at code 0
// and ends by itself. `marker` is the master volume.
VabBuilder effect_bank(std::uint8_t marker);

// A tune on program 0 of the opening bank (480 ticks a quarter, 500000 us a
// quarter): four notes on channel 0 a quarter apart, `first` then a fifth, a
// third and an octave above it, each held for an eighth, and the end on the
// fifth beat (tick 1920): two seconds.
Bytes tune(std::uint8_t first = 60);

// A song that starts `voices` notes at tick 0 on program 0 of the opening
// bank (channels 0..15 in turn) and holds them for an hour.
Bytes chord_song(std::size_t voices);

}  // namespace kq::test
