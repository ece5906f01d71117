#include "formats/audio/music.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "support/golden_text.hpp"
#include "support/seq_builder.hpp"
#include "support/source_dir.hpp"
#include "support/synth_fixtures.hpp"
#include "support/vab_builder.hpp"

namespace kq::music {
namespace {

using test::Bytes;
using test::SeqBuilder;
using test::VabBuilder;

namespace fs = std::filesystem;
const fs::path kGoldenDir = test::source_dir(__FILE__) / "golden";

template <typename T>
std::string message_of(const Result<T>& r) {
    return r ? std::string("(success)") : r.error().message;
}

Sequence parsed(const Bytes& seq) {
    auto song = parse_seq(seq);
    EXPECT_TRUE(song) << song.error().message;
    return song.value_or(Sequence{});
}

MusicPlayer player_for(const Bytes& seq, const VabBuilder& bank, bool repeat = false) {
    return new_music_player(parsed(seq), test::shared_bank(bank), repeat);
}

std::vector<std::int16_t> render(MusicPlayer& p, std::size_t frames) {
    std::vector<std::int16_t> out(2 * frames);
    render_stereo(p, out);
    return out;
}

std::size_t busy_voices(const VoicePool& pool) {
    return static_cast<std::size_t>(std::count_if(pool.voices.begin(), pool.voices.end(),
                                                  [](const Voice& v) { return v.state != VoiceState::Idle; }));
}

// Renders frame by frame and counts the voices started in each frame.
std::size_t count_note_starts(MusicPlayer& p, std::size_t frames) {
    std::size_t starts = 0;
    std::int16_t frame[2];
    for (std::size_t f = 0; f < frames; ++f) {
        render_stereo(p, frame);
        for (const Voice& v : p.pool.voices) {
            if (v.state != VoiceState::Idle && v.start_time + 1 == p.pool.sample_clock) ++starts;
        }
    }
    return starts;
}

// ---------------------------------------------------------------------------
// Fonts and tracks

TEST(MusicFont, FontsAndTracks) {
    const Bytes one = SeqBuilder().end().build();
    const Bytes two = SeqBuilder().note_on(0, 0, 60, 100).end(10).build();
    const Bytes table = test::build_sequence_table({one, two});
    const Bytes block = test::marked_bank(7).vhb(table);
    const Bytes fa_all = test::build_fa_all({test::marked_bank(1).vhb(std::nullopt, 12), block});

    auto first = music_font(fa_all, 1);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_FALSE(first->seq_table);
    EXPECT_TRUE(sequence_list(*first).value().empty());

    auto second = music_font(fa_all, 2);
    ASSERT_TRUE(second) << second.error().message;
    const auto tracks = sequence_list(*second);
    ASSERT_TRUE(tracks) << tracks.error().message;
    ASSERT_EQ(tracks->size(), 2u);
    EXPECT_EQ(Bytes((*tracks)[0].begin(), (*tracks)[0].end()), one);
    EXPECT_EQ(Bytes((*tracks)[1].begin(), (*tracks)[1].end()), two);

    EXPECT_EQ(message_of(music_font(fa_all, 0)), "no music font 0");
    EXPECT_EQ(message_of(music_font(fa_all, 34)), "no music font 34");
    EXPECT_EQ(message_of(music_font(fa_all, 3)), "FAALL too short for font 3");
    EXPECT_EQ(message_of(music_font(Bytes(kFontBlockSize * 33 - 1), 33)), "FAALL too short for font 33");
}

TEST(MusicFont, DamagedSequenceTables) {
    const auto le32 = [](std::initializer_list<std::uint32_t> words) {
        Bytes out;
        for (std::uint32_t w : words) bytes::put_le32(out, w);
        return out;
    };
    struct Case {
        const char* name;
        Bytes area;
        std::string message;
    };
    const Case cases[] = {
        {"empty area", {}, "truncated at 0x0"},
        {"three bytes", {8, 0, 0}, "truncated at 0x0"},
        {"count beyond the area", le32({16, 16, 16}), "truncated at 0xc"},
        {"descending offsets", le32({12, 8, 12}), "track 0 at 0xc past the table"},
        {"track beyond the area", le32({8, 40}), "track 0 at 0x8 past the table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vab::VhbParts parts;
        parts.seq_table = vab::View(c.area);
        EXPECT_EQ(message_of(sequence_list(parts)), c.message);
    }
    // Word 0 of 9 gives two tracks; an empty track is a valid slice.
    const Bytes area = le32({9, 9, 0});
    vab::VhbParts parts;
    parts.seq_table = vab::View(area);
    const auto tracks = sequence_list(parts);
    ASSERT_TRUE(tracks) << tracks.error().message;
    ASSERT_EQ(tracks->size(), 2u);
    EXPECT_EQ((*tracks)[0].size(), 0u);
    EXPECT_EQ((*tracks)[1].size(), 3u);
}

// ---------------------------------------------------------------------------
// SEQ songs

TEST(ParseSeq, ReadsEveryEventKindAndRunningStatus) {
    const Bytes seq = SeqBuilder(96, 0x07A120, 0x01020304)
                          .note_on(0, 3, 60, 100)
                          .running(0x90, {62, 90})  // two-byte delta, running status
                          .running(1, {60, 0})      // velocity 0 under running status: a note off
                          .note_off(2, 3, 62, 33)
                          .controller(0, 15, 7, 99)
                          .program(5, 2, 17)
                          .running(1, {18})  // one data byte under a program change
                          .pitch_bend(0x3FFF, 1, 0x2345)
                          .tempo(1, 0x0186A0)
                          .note_on(0, 0, 1, 2)
                          .end(7)
                          .build();
    const auto song = parse_seq(seq);
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_EQ(song->version, 0x01020304u);
    EXPECT_EQ(song->ticks_per_quarter, 96);
    EXPECT_EQ(song->initial_tempo, 0x07A120u);
    EXPECT_EQ(song->end_offset, seq.size());

    using K = SeqEventKind;
    struct Want {
        K kind;
        std::uint8_t channel, data1, data2;
        std::uint16_t bend;
        std::uint32_t tempo, time;
    };
    const Want want[] = {
        {K::NoteOn, 3, 60, 100, 0, 0x07A120, 0},
        {K::NoteOn, 3, 62, 90, 0, 0x07A120, 0x90},
        {K::NoteOff, 3, 60, 90, 0, 0x07A120, 0x91},  // keeps the last velocity
        {K::NoteOff, 3, 62, 90, 0, 0x07A120, 0x93},
        {K::Controller, 15, 7, 99, 0, 0x07A120, 0x93},
        {K::ProgramChange, 2, 17, 0, 0, 0x07A120, 0x98},
        {K::ProgramChange, 2, 18, 0, 0, 0x07A120, 0x99},
        {K::PitchBend, 1, 0, 0, 0x2345, 0x07A120, 0x99 + 0x3FFF},
        {K::Tempo, 15, 0, 0, 0, 0x0186A0, 0x99 + 0x3FFF + 1},
        {K::NoteOn, 0, 1, 2, 0, 0x0186A0, 0x99 + 0x3FFF + 1},
        {K::EndOfTrack, 15, 0, 0, 0, 0x0186A0, 0x99 + 0x3FFF + 8},
    };
    ASSERT_EQ(song->events.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const SeqEvent& e = song->events[i];
        EXPECT_EQ(e.kind, want[i].kind);
        EXPECT_EQ(e.channel, want[i].channel);
        EXPECT_EQ(e.data1, want[i].data1);
        EXPECT_EQ(e.data2, want[i].data2);
        EXPECT_EQ(e.bend, want[i].bend);
        EXPECT_EQ(e.tempo, want[i].tempo);
        EXPECT_EQ(e.time, want[i].time);
    }

    // Reading stops at the end of track: what follows is not read.
    Bytes trailing = seq;
    trailing.insert(trailing.end(), {0x00, 0xA0, 0xFF});
    EXPECT_EQ(parse_seq(trailing).value().end_offset, seq.size());
}

TEST(ParseSeq, Failures) {
    const Bytes header = SeqBuilder().build();  // 15 bytes
    const auto with = [&](std::initializer_list<std::uint8_t> tail) {
        Bytes b = header;
        b.insert(b.end(), tail);
        return b;
    };
    struct Case {
        const char* name;
        Bytes seq;
        std::string message;
    };
    const Case cases[] = {
        {"too short for a magic", {'p', 'Q', 'E'}, "not a SEQ (pQES)"},
        {"other magic", {'p', 'B', 'A', 'V', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a SEQ (pQES)"},
        {"short header", Bytes(header.begin(), header.begin() + 14), "truncated SEQ header"},
        {"no events", header, "SEQ ends at 0xf without an end of track"},
        {"delta cut", with({0x81, 0x80}), "SEQ ends at 0x11 without an end of track"},
        {"no status after the delta", with({0x00}), "SEQ ends at 0x10 without an end of track"},
        {"data before any status", with({0x00, 0x3C, 0x40}), "data byte 0x3c at 0x10 before any status"},
        {"missing data byte", with({0x00, 0x90, 0x3C}), "SEQ ends at 0x12 without an end of track"},
        {"missing program", with({0x00, 0xC0}), "SEQ ends at 0x11 without an end of track"},
        {"polyphonic pressure", with({0x00, 0x90, 0x3C, 0x40, 0x00, 0xA0, 1, 2}), "status 0xa0 at 0x14"},
        {"channel pressure", with({0x00, 0xD5, 1}), "status 0xd5 at 0x10"},
        {"system exclusive", with({0x00, 0xF0, 1}), "status 0xf0 at 0x10"},
        {"other meta", with({0x00, 0xFF, 0x01, 0x00}), "meta event 0x1 at 0x11"},
        {"meta type cut", with({0x00, 0xFF}), "SEQ ends at 0x11 without an end of track"},
        {"tempo cut", with({0x00, 0xFF, 0x51, 1, 2}), "SEQ ends at 0x14 without an end of track"},
        {"end of track cut", with({0x00, 0xFF, 0x2F}), "SEQ ends at 0x12 without an end of track"},
        {"no end of track", with({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00}),
         "SEQ ends at 0x16 without an end of track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_of(parse_seq(c.seq)), c.message);
    }
}

// ---------------------------------------------------------------------------
// Pitch and envelopes

TEST(Pitch, TwelveToneStepsRoundedAndClamped) {
    const std::pair<double, std::uint32_t> cases[] = {
        {0, 4096},  {12, 8192},  {-12, 2048}, {-24, 1024}, {7, 6137}, {1, 4340},
        {-1, 3866}, {0.5, 4216}, {24, 16383}, {30, 16383}, {-200, 0}, {12 * 8191 / 8192.0, 8191},
    };
    for (const auto& [semitones, step] : cases) EXPECT_EQ(pitch(semitones), step) << semitones;
}

TEST(StepEnvelope, OneStepOfEachPhase) {
    using P = EnvelopePhase;
    struct Case {
        const char* name;
        std::uint16_t adsr1, adsr2;
        P phase;
        std::int32_t level, counter;
        std::int32_t want_level, want_counter;
        P want_phase;
    };
    const Case cases[] = {
        // Attack, linear, shift 5, step 7: f = 0x8000, g = 7 << 6.
        {"attack linear", 0x1400, 0, P::Attack, 0, 0, 448, 0, P::Attack},
        // Shift 13: f = 0x8000 >> 2; the level moves every fourth step.
        {"attack slow, counting", 0x3400, 0, P::Attack, 100, 0, 100, 0x2000, P::Attack},
        {"attack slow, stepping", 0x3400, 0, P::Attack, 100, 0x6000, 107, 0, P::Attack},
        // Step bits 3: step 4.
        {"attack smallest step", 0x1700, 0, P::Attack, 0, 0, 256, 0, P::Attack},
        // Exponential above 0x5FFF: rate 20 gives g / 4, rate 41 halves f and
        // g, rate 48 quarters f.
        {"attack exponential, rate below 40", 0x9400, 0, P::Attack, 0x6000, 0, 0x6000 + 112, 0, P::Attack},
        {"attack exponential, below 0x6000", 0x9400, 0, P::Attack, 0x5FFF, 0, 0x5FFF + 448, 0, P::Attack},
        {"attack exponential, rate 41", 0xA900, 0, P::Attack, 0x6000, 0x4000, 0x6006, 0, P::Attack},
        {"attack exponential, rate 48", 0xB000, 0, P::Attack, 0x6000, 0, 0x6000, 0x1000, P::Attack},
        {"attack reaches the top", 0x1400, 0, P::Attack, 32700, 0, 32767, 0, P::Decay},
        // Decay shift 4: g = (-8 << 7) x L >> 15; sustain level (7 + 1) x 2048.
        {"decay", 0x0047, 0, P::Decay, 32767, 0, 31743, 0, P::Decay},
        {"decay reaches the sustain level", 0x0047, 0, P::Decay, 16900, 0, 16371, 0, P::Sustain},
        {"sustain level 15 is the top", 0x00FF, 0, P::Decay, 32767, 0, 32767, 0, P::Sustain},
        // Sustain: shift 0 rising linearly; shift 11 falling linearly with
        // step -7 (rate 45); shift 3 falling exponentially.
        {"sustain rising", 0, 0x0000, P::Sustain, 1000, 0, 15336, 0, P::Sustain},
        {"sustain falling linearly", 0, 0x4B40, P::Sustain, 1000, 0, 993, 0, P::Sustain},
        {"sustain falling exponentially", 0, 0xC300, P::Sustain, 16384, 0, 15360, 0, P::Sustain},
        {"sustain never ends", 0, 0x4000, P::Sustain, 5, 0, 0, 0, P::Sustain},
        // Release: shift 10 linear (-16), shift 4 exponential.
        {"release linear", 0, 0x000A, P::Release, 1000, 0, 984, 0, P::Release},
        {"release reaches zero", 0, 0x000A, P::Release, 10, 0, 0, 0, P::Off},
        {"release exponential", 0, 0x0024, P::Release, 8192, 0, 7936, 0, P::Release},
        {"off does nothing", 0xFFFF, 0xFFFF, P::Off, 1234, 5, 1234, 5, P::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Voice v;
        v.adsr1 = c.adsr1;
        v.adsr2 = c.adsr2;
        v.phase = c.phase;
        v.level = c.level;
        v.counter = c.counter;
        step_envelope(v);
        EXPECT_EQ(v.level, c.want_level);
        EXPECT_EQ(v.counter, c.want_counter);
        EXPECT_EQ(v.phase, c.want_phase);
    }
}

// ---------------------------------------------------------------------------
// Mixing

// A pool with one voice at full level in a sustain that holds.
VoicePool pool_with(const vab::SharedBank& bank, std::uint32_t sample, std::uint64_t position, std::uint32_t step) {
    VoicePool pool;
    Voice& v = pool.voices[3];
    v.adsr2 = 0x1F00;  // sustain shift 31: the counter never moves
    v.phase = EnvelopePhase::Sustain;
    v.level = 32767;
    v.sample_index = sample;
    v.position = position;
    v.pitch_step = step;
    v.left_volume = 16384;
    v.right_volume = 8192;
    v.bank = bank;
    v.state = VoiceState::Playing;
    return pool;
}

TEST(MixFrame, InterpolatesLoopsAndEnds) {
    // Sample 1: blocks of 4096, 8192 and 12288, looping from block 1.
    // Sample 2: one block of 4096 without a loop.
    std::vector<test::AdpcmBlock> blocks(3);
    for (std::uint8_t i = 0; i < 3; ++i) blocks[i].nibbles.fill(static_cast<std::uint8_t>(i + 1));
    blocks[1].flags = vab::kAdpcmFlagLoopStart;
    blocks[2].flags = vab::kAdpcmFlagEnd | vab::kAdpcmFlagRepeat;
    VabBuilder b;
    b.body(test::encode_adpcm(blocks)).body(test::constant_adpcm(1, 1, 0));
    const auto bank = test::shared_bank(b);
    ASSERT_EQ(bank->samples[0].loop_start, 28u);

    struct Case {
        const char* name;
        std::uint32_t sample;
        std::uint64_t position;
        std::uint32_t step;
        std::int32_t left;            // level 32767 x x >> 15, at unity
        std::uint64_t next_position;  // after the frame
        bool idle;
    };
    const Case cases[] = {
        {"on a sample", 0, 5 << 12, 4096, 4095, 6 << 12, false},
        {"between two samples", 0, (27 << 12) + 2048, 4096, 6143, (28 << 12) + 2048, false},
        // The last sample of a looping sample interpolates towards the loop start.
        {"last sample of a loop", 0, (83 << 12) + 1024, 4096, 11263, (28 << 12) + 1024, false},
        {"wrapping keeps the fraction", 0, (82 << 12) + 3000, 8192, 12287, (28 << 12) + 3000, false},
        // Without a loop the last sample interpolates towards 0 and the voice ends.
        {"last sample without a loop", 1, (27 << 12) + 1024, 4096, 3071, (28 << 12) + 1024, true},
        {"past the end", 1, 28 << 12, 4096, 0, 28 << 12, true},
        {"no such sample", 2, 0, 4096, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoicePool pool = pool_with(bank, c.sample, c.position, c.step);
        const auto [left, right] = mix_frame(pool);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.left >> 1);
        EXPECT_EQ(pool.sample_clock, 1u);
        EXPECT_EQ(pool.voices[3].position, c.next_position);
        EXPECT_EQ(pool.voices[3].state == VoiceState::Idle, c.idle);
    }
}

// The players mix a block voice by voice, the frames where the envelope
// holds in tight loops; the frame-by-frame mix takes the whole rule every
// frame. Pools of voices in every state (phases, counters, levels, fades,
// loops, the last samples, pitch steps up to the top, volumes past 16 bits)
// give the same samples and leave the same voices either way.
TEST(MixFrame, BlocksGiveTheSamplesOfTheFrameByFrameRule) {
    std::vector<test::AdpcmBlock> looped(3);
    for (std::size_t i = 0; i < looped.size(); ++i) {
        looped[i].filter = static_cast<std::uint8_t>(i + 1);
        looped[i].shift = 3;
        for (std::size_t n = 0; n < 28; ++n) looped[i].nibbles[n] = static_cast<std::uint8_t>((n * 7 + i) & 15);
    }
    looped[1].flags = vab::kAdpcmFlagLoopStart;
    looped[2].flags = vab::kAdpcmFlagEnd | vab::kAdpcmFlagRepeat;
    VabBuilder b;
    b.body(test::triangle_adpcm())
        .body(test::encode_adpcm(looped))
        .body(test::opening_bank().vb())  // one long body without a loop
        .body(test::constant_adpcm(40, 9, 1, 20, vab::kAdpcmFlagEnd | vab::kAdpcmFlagRepeat));
    const auto bank = test::shared_bank(b);

    std::mt19937 random(20240601);
    const auto pick = [&](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        EffectsSynth blocks;
        for (Voice& v : blocks.pool.voices) {
            v.adsr1 = static_cast<std::uint16_t>(random());
            v.adsr2 = static_cast<std::uint16_t>(random());
            v.phase = static_cast<EnvelopePhase>(pick(5));
            v.level = static_cast<std::int32_t>(pick(32768));
            v.counter = static_cast<std::int32_t>(pick(0x8000));
            v.sample_index = pick(5);  // 4 is no sample
            const std::uint64_t length =
                v.sample_index < bank->samples.size() ? bank->samples[v.sample_index].pcm.size() : 1;
            v.position = (std::uint64_t{pick(static_cast<std::uint32_t>(length + 2))} << 12) | pick(4096);
            const std::uint32_t steps[] = {0, 1, 4096, 6137, kMaxPitchStep, pick(kMaxPitchStep + 1)};
            v.pitch_step = steps[pick(6)];
            const std::uint32_t volumes[] = {0, 16384, 65535, 65536, 1717360, pick(20000)};
            v.left_volume = volumes[pick(6)];
            v.right_volume = volumes[pick(6)];
            v.bank = bank;
            v.state = static_cast<VoiceState>(pick(3));
            v.fade_length = kFadeLength;
            v.fade_countdown = pick(kFadeLength + 1);
        }
        EffectsSynth frames = blocks;

        constexpr std::size_t kFrames = 3000;
        std::vector<std::int16_t> mixed(2 * kFrames);
        mix_stereo_i16(blocks, mixed);
        std::vector<std::int16_t> one_by_one;
        for (std::size_t f = 0; f < kFrames; ++f) {
            const auto [left, right] = mix_frame(frames.pool);
            one_by_one.push_back(static_cast<std::int16_t>(std::clamp(left, -32768, 32767)));
            one_by_one.push_back(static_cast<std::int16_t>(std::clamp(right, -32768, 32767)));
        }
        ASSERT_EQ(mixed, one_by_one);
        for (std::size_t i = 0; i < kVoiceCount; ++i) {
            const Voice& x = blocks.pool.voices[i];
            const Voice& y = frames.pool.voices[i];
            EXPECT_EQ(std::tie(x.level, x.counter, x.phase, x.position, x.state, x.fade_countdown),
                      std::tie(y.level, y.counter, y.phase, y.position, y.state, y.fade_countdown))
                << "voice " << i;
        }
    }
}

TEST(MixFrame, AVoiceInOffGoesIdleAndSumsSaturateOnlyWhenStored) {
    VabBuilder b;
    b.body(test::constant_adpcm(2, 7, 0, 0, vab::kAdpcmFlagEnd | vab::kAdpcmFlagRepeat));  // 28672
    const auto bank = test::shared_bank(b);
    VoicePool pool = pool_with(bank, 0, 0, 4096);
    for (std::size_t i = 0; i < 8; ++i) pool.voices[i] = pool.voices[3];
    pool.voices[5].phase = EnvelopePhase::Off;
    const auto [left, right] = mix_frame(pool);
    EXPECT_EQ(left, 7 * 28671);  // seven voices, the sum left unclamped
    EXPECT_EQ(right, 7 * (28671 >> 1));
    EXPECT_EQ(pool.voices[5].state, VoiceState::Idle);

    EffectsSynth synth;
    synth.pool = pool;
    std::int16_t frame[2];
    mix_stereo_i16(synth, frame);
    EXPECT_EQ(frame[0], 32767);
    EXPECT_EQ(frame[1], 32767);
}

// ---------------------------------------------------------------------------
// The opening, sample by sample

TEST(RenderStereo, FirstHundredFramesFollowTheFormulas) {
    MusicPlayer p = player_for(test::opening_song(), test::opening_bank());
    const auto pcm = render(p, 100);

    // Worked out by hand from the formulas. Voice 0: channel 0, note 60 at
    // the centre (step 4096), velocity 127: a = 127 x 16383, b = 16383,
    // vol = 16383 x 80 / 127 = 10320, both sides 10320^2 / 16383 = 6500.
    // Voice 1: channel 1 panned to 32, note 67, velocity 100: a = 100 x 16383,
    // b = 12899, vol = 8125, right = 8125 x 32 / 63 = 4126; volumes 4029 and
    // 1039; step pitch(7) = 6137, from frame 46 (tick 1, 45.9375 frames a
    // tick) pitch(7 + 2 x 8191/8192) = 6889. Both attack by 448 a frame from
    // 0 (the first frame is silent) up to 32767 at frame 74, then hold.
    // Note 60 is released at frame 92 (tick 2): 16 less a frame. The
    // triangle sample is tri(n) x 4096; out = level x x >> 15; each side
    // adds out x volume >> 14.
    EXPECT_EQ(p.pool.voices[0].left_volume, 6500u);
    EXPECT_EQ(p.pool.voices[0].right_volume, 6500u);
    EXPECT_EQ(p.pool.voices[1].left_volume, 4029u);
    EXPECT_EQ(p.pool.voices[1].right_volume, 1039u);
    EXPECT_EQ(p.pool.voices[1].pitch_step, 6889u);
    EXPECT_EQ(p.pool.voices[0].phase, EnvelopePhase::Release);
    EXPECT_EQ(p.pool.voices[0].level, 32767 - 8 * 16);
    const std::int16_t want[200] = {
        0,      0,     42,     27,    170,   109,    384,   246,   685,    440,    //
        1003,   670,   1212,   905,   1426,  1175,   1287,  1123,  1062,   1015,   //
        752,    853,   357,    636,   -125,  363,    -693,  35,    -1346,  -347,   //
        -1476,  -629,  -1599,  -940,  -1727, -1287,  -1856, -1666, -1989,  -2080,  //
        -2126,  -2528, -2265,  -3008, -1430, -2546,  -509,  -2028, -137,   -1619,  //
        -104,   -1264, -67,    -875,  -26,   -452,   18,    4,     64,     494,    //
        114,    1018,  167,    1576,  223,   2167,   685,   2896,  2163,   3921,   //
        3727,   5000,  3775,   4534,  3822,  4035,   3865,  3502,  3905,   2935,   //
        3942,   2335,  3975,   1700,  4007,  1033,   2344,  -105,  513,    -1320,  //
        -1404,  -2589, -3405,  -3912, -5612, -5322,  -7910, -6789, -10298, -8312,  //
        -10556, -7670, -10351, -6874, -8194, -5544,  -5946, -4156, -3608,  -2712,  //
        -1178,  -1211, 1341,   346,   3952,  1958,   6653,  3628,  9445,   5353,   //
        9902,   6510,  10010,  7610,  10115, 8741,   10218, 9905,  7477,   8259,   //
        4644,   6555,  1721,   4796,  -1294, 2979,   -2670, 1553,  -2645,  454,    //
        -2616,  -675,  -2587,  -1839, -2556, -3034,  -2522, -4262, -2457,  -5458,  //
        -2388,  -6646, -3081,  -8030, -6400, -10092, -6469, -8904, -6538,  -7716,  //
        -6607,  -6528, -6676,  -5340, -6745, -4152,  -6814, -2964, -6883,  -1775,  //
        -3901,  199,   -582,   2261,  2737,  4322,   6056,  6384,  8367,   8186,   //
        11687,  10248, 15006,  12310, 15075, 11122,  15140, 9930,  11879,  7882,   //
        8559,   5819,  5241,   3758,  1924,  1698,   -1390, -359,  -4704,  -2416,  //
    };
    for (std::size_t i = 0; i < 200; ++i)
        ASSERT_EQ(pcm[i], want[i]) << "frame " << i / 2 << (i % 2 ? " right" : " left");
}

std::string pcm_sha1(std::span<const std::int16_t> pcm) {
    Bytes le;
    le.reserve(pcm.size() * 2);
    for (std::int16_t s : pcm) bytes::put_le16(le, static_cast<std::uint16_t>(s));
    return exe::sha1_hex(le).value();
}

TEST(RenderStereo, TenSecondsGiveTheSameChecksumInAnyBlockSize) {
    const auto bank = test::shared_bank(test::opening_bank());
    const auto song = std::make_shared<const Sequence>(parsed(test::opening_song()));
    constexpr std::size_t kFrames = 10 * kSampleRate;

    MusicPlayer whole = new_music_player(song, bank, true);
    std::vector<std::int16_t> reference(2 * kFrames);
    for (std::size_t at = 0; at < kFrames; at += kBlockFrames) {
        const std::size_t n = std::min(kBlockFrames, kFrames - at);
        render_stereo(whole, std::span(reference).subspan(2 * at, 2 * n));
    }
    EXPECT_FALSE(is_finished(whole));
    EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](std::int16_t s) { return s != 0; }),
              static_cast<std::ptrdiff_t>(kFrames / 2));

    // Any block size gives the same samples.
    for (std::size_t block : {std::size_t{1}, std::size_t{777}}) {
        MusicPlayer p = new_music_player(song, bank, true);
        std::vector<std::int16_t> pcm(2 * kFrames);
        for (std::size_t at = 0; at < kFrames; at += block) {
            const std::size_t n = std::min(block, kFrames - at);
            render_stereo(p, std::span(pcm).subspan(2 * at, 2 * n));
        }
        ASSERT_EQ(pcm, reference) << "block " << block;
    }

    std::ifstream in(kGoldenDir / "render_10s.txt");
    std::string golden;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') golden = line;
    }
    const std::string actual = pcm_sha1(reference);
    EXPECT_EQ(actual, golden) << "golden/render_10s.txt";
    if (actual != golden)
        ADD_FAILURE() << "the actual digest is in " << test::write_actual("render_10s.actual.txt", actual + "\n");
}

// ---------------------------------------------------------------------------
// The sequencer

TEST(Sequencer, SchedulesEventsToTheOutputFrame) {
    struct Case {
        const char* name;
        std::uint16_t ticks_per_quarter;
        std::uint32_t tempo;
        std::uint32_t ticks;
        double samples;
    };
    const Case cases[] = {
        {"quarter at 120 bpm", 480, 500000, 480, 22050},
        {"one tick", 480, 500000, 1, 45.9375},
        {"ticks per quarter 0 as 1", 0, 1000000, 1, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes seq =
            SeqBuilder(c.ticks_per_quarter, c.tempo).program(0, 0, 1).program(c.ticks, 0, 2).end().build();
        MusicPlayer p = player_for(seq, test::opening_bank());
        EXPECT_EQ(samples_to_next_event(p), 0);
        render(p, 1);
        EXPECT_DOUBLE_EQ(samples_to_next_event(p), c.samples);
        EXPECT_EQ(p.channels[0].program, 1);
    }

    // Two events at the same tick run before the same frame: the program
    // change in front of a note applies to it.
    const Bytes seq = SeqBuilder(480, 500000).program(100, 2, 1).note_on(0, 2, 60, 100).end(480).build();
    MusicPlayer p = player_for(seq, test::opening_bank());
    render(p, 4594);  // 100 ticks are 4593.75 frames
    EXPECT_EQ(busy_voices(p.pool), 0u);
    render(p, 1);
    ASSERT_EQ(busy_voices(p.pool), 1u);
    EXPECT_EQ(p.pool.voices[0].sample_index, 1u);  // program 1's sample
    EXPECT_EQ(p.pool.voices[0].start_time, 4594u);
    EXPECT_EQ(p.pool.voices[0].level, 224);  // one exponential attack step below 0x6000: 7 << 5
}

TEST(Sequencer, NoteOffsAndVelocityZero) {
    // Release shift 13: the counter moves by 0x2000 a frame, so a second
    // release would show as a counter set back to 0.
    VabBuilder bank = test::opening_bank();
    vab::VabTone tone{.priority = 8,
                      .volume = 127,
                      .pan = 64,
                      .centre_note = 60,
                      .min_note = 0,
                      .max_note = 127,
                      .adsr1 = 0x00FF,
                      .adsr2 = 0x1F0D,
                      .sample_number = 1};
    bank.tone(0, 0, tone);
    const Bytes seq = SeqBuilder(480, 500000)
                          .note_on(0, 0, 60, 100)
                          .note_on(0, 1, 60, 100)
                          .note_on(0, 0, 64, 100)
                          .note_on(1, 0, 60, 0)  // releases channel 0's note 60 only
                          .note_off(1, 0, 60)    // finds nothing more to release
                          .end(480)
                          .build();
    MusicPlayer p = player_for(seq, bank);
    render(p, 47);  // to tick 1 and one frame past it
    EXPECT_EQ(p.pool.voices[0].phase, EnvelopePhase::Release);
    EXPECT_EQ(p.pool.voices[0].counter, 0x2000);
    EXPECT_EQ(p.pool.voices[1].phase, EnvelopePhase::Sustain);
    EXPECT_EQ(p.pool.voices[2].phase, EnvelopePhase::Sustain);
    render(p, 46);  // past tick 2
    EXPECT_EQ(p.pool.voices[0].phase, EnvelopePhase::Release);
    // 47 release steps since frame 46; a second release at frame 92 would
    // have left 0x2000.
    EXPECT_EQ(p.pool.voices[0].counter, 3 * 0x2000);
}

TEST(Sequencer, LoopControllers) {
    struct Case {
        const char* name;
        std::uint8_t count;
        std::size_t frames;
        std::size_t notes;
    };
    // Each pass of the loop is one quarter (22050 frames) with one note.
    const Case cases[] = {
        {"count 0 plays once", 0, 10 * 22050, 1 + 1},
        {"count 2 jumps back twice", 2, 10 * 22050, 3 + 1},
        {"count 127 jumps for ever", 127, 30 * 22050 + 1, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes seq = SeqBuilder(480, 500000)
                              .loop_start(0, 5, c.count)
                              .note_on(0, 5, 60, 100)
                              .note_off(10, 5, 60)
                              .loop_end(470, 5)
                              .note_on(0, 5, 72, 100)
                              .end(480)
                              .build();
        MusicPlayer p = player_for(seq, test::opening_bank());
        EXPECT_EQ(count_note_starts(p, c.frames), c.notes);
        EXPECT_EQ(p.ended, c.count != 127);
        EXPECT_EQ(p.loop.set, true);
    }

    // The 30 that closes a loop does nothing before a loop point is set,
    // and a data entry counts only right after a 99 of 20.
    const Bytes unset =
        SeqBuilder(480, 500000).controller(0, 0, 6, 3).note_on(0, 0, 60, 100).loop_end(10, 0).end(10).build();
    MusicPlayer p = player_for(unset, test::opening_bank());
    EXPECT_EQ(count_note_starts(p, 22050), 1u);
    EXPECT_FALSE(p.loop.set);
    EXPECT_TRUE(p.ended);
}

TEST(Sequencer, EndOfTrackWithAndWithoutRepeat) {
    const Bytes seq = SeqBuilder(480, 500000)
                          .tempo(0, 250000)
                          .note_on(0, 0, 60, 100)
                          .note_off(480, 0, 60)  // a quarter at the new tempo: 11025 frames
                          .end(0)
                          .build();
    MusicPlayer once = player_for(seq, test::opening_bank());
    EXPECT_EQ(count_note_starts(once, 11025), 1u);
    EXPECT_FALSE(once.ended);
    render(once, 1);
    EXPECT_TRUE(once.ended);
    EXPECT_FALSE(is_finished(once));  // the note is still releasing
    render(once, 2048);               // 32767 / 16 frames of release
    EXPECT_TRUE(is_finished(once));
    EXPECT_EQ(count_note_starts(once, 44100), 0u);

    // With repeat the song starts again at the initial tempo: the first pass
    // takes 11025 frames at 250000, each later pass too (its tempo event
    // comes first again).
    MusicPlayer again = player_for(seq, test::opening_bank(), true);
    EXPECT_EQ(count_note_starts(again, 4 * 11025 + 1), 5u);
    EXPECT_FALSE(again.ended);
    EXPECT_FALSE(is_finished(again));
    EXPECT_EQ(again.tempo, 250000u);
}

TEST(Sequencer, ASongThatTakesNoTimeCannotHangTheRender) {
    // A loop for ever with nothing between its ends, and a repeating song
    // of zero length.
    const Bytes endless_loop = SeqBuilder(480, 500000).loop_start(0, 0, 127).loop_end(0, 0).end(10).build();
    const Bytes endless_repeat = SeqBuilder(480, 500000).note_on(0, 0, 60, 100).end(0).build();
    for (const Bytes* seq : {&endless_loop, &endless_repeat}) {
        MusicPlayer p = player_for(*seq, test::opening_bank(), seq == &endless_repeat);
        render(p, 100);
        EXPECT_TRUE(p.ended);
        render(p, 5000);
        EXPECT_TRUE(is_finished(p));
    }
}

TEST(Sequencer, PitchBendAtBothEnds) {
    struct Case {
        const char* name;
        std::uint16_t bend;
        std::uint8_t down, up;
        std::uint32_t step;
    };
    const Case cases[] = {
        {"top, up 12", 16383, 2, 12, pitch(12 * 8191 / 8192.0)},  // 8191, not 8192
        {"top, up 2", 16383, 12, 2, pitch(2 * 8191 / 8192.0)},
        {"bottom, down 12", 0, 12, 2, 2048},
        {"bottom, down 2", 0, 2, 12, 3649},
        {"centre", 8192, 12, 12, 4096},
        {"top, no range", 16383, 0, 0, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VabBuilder bank = test::opening_bank();
        bank.tone(0, 0,
                  {.priority = 8,
                   .volume = 127,
                   .pan = 64,
                   .centre_note = 60,
                   .min_note = 0,
                   .max_note = 127,
                   .pitch_bend_down = c.down,
                   .pitch_bend_up = c.up,
                   .adsr1 = 0x14FF,
                   .adsr2 = 0x1F0A,
                   .sample_number = 1});
        // A note bent while it sounds, and a note started under the bend.
        const Bytes seq = SeqBuilder(480, 500000)
                              .note_on(0, 4, 60, 100)
                              .note_on(0, 3, 60, 100)
                              .pitch_bend(1, 4, c.bend)
                              .note_on(1, 4, 60, 100)
                              .end(480)
                              .build();
        MusicPlayer p = player_for(seq, bank);
        render(p, 93);
        EXPECT_EQ(p.pool.voices[0].pitch_step, c.step);
        EXPECT_EQ(p.pool.voices[1].pitch_step, 4096u);  // another channel
        EXPECT_EQ(p.pool.voices[2].pitch_step, c.step);
        EXPECT_EQ(p.pool.voices[2].base_pitch, 0.0);
    }
}

TEST(Sequencer, NoteOnPicksTonesAndComputesVolumes) {
    // Program 5 has three tones: two cover note 60 (one without a sample),
    // and a fourth tone beyond the program's count of 3 would cover it too.
    VabBuilder bank;
    bank.master(100, 64).program(5, {.tones = 3, .volume = 110, .pan = 90});
    const vab::VabTone base{.priority = 3,
                            .volume = 120,
                            .pan = 40,
                            .centre_note = 58,
                            .fine_tune = 0x7F,
                            .min_note = 50,
                            .max_note = 70,
                            .adsr1 = 0x00FF,
                            .adsr2 = 0x1F00,
                            .sample_number = 1};
    vab::VabTone no_sample = base;
    no_sample.sample_number = 0;
    vab::VabTone elsewhere = base;
    elsewhere.min_note = 61;
    bank.tone(5, 0, no_sample).tone(5, 1, elsewhere).tone(5, 2, base).tone(5, 3, base);
    bank.body(test::triangle_adpcm());
    const Bytes seq = SeqBuilder(480, 500000)
                          .program(0, 9, 5)
                          .controller(0, 9, 7, 90)
                          .controller(0, 9, 10, 20)
                          .note_on(0, 9, 60, 77)
                          .program(0, 8, 4)  // program 4 has no tones
                          .note_on(0, 8, 60, 77)
                          .program(0, 7, 200)  // beyond the program records
                          .note_on(0, 7, 60, 77)
                          .end(480)
                          .build();
    MusicPlayer p = player_for(seq, bank);
    render(p, 1);
    ASSERT_EQ(busy_voices(p.pool), 1u);
    const Voice& v = p.pool.voices[0];
    // a = (90 x 77 / 127 = 54) x 16383 = 884682; b = 100 x a / 16129 = 5485;
    // vol = 120 x 110 x 5485 / 16129 x 80 / 127 = 4488 x 80 / 127 = 2827.
    // Pans: tone 40 -> right 2827 x 40 / 63 = 1794; program 90 -> left
    // 2827 x 37 / 63 = 1660; channel 20 -> right 1794 x 20 / 63 = 569.
    EXPECT_EQ(v.left_volume, 1660u * 1660 / 16383);
    EXPECT_EQ(v.right_volume, 569u * 569 / 16383);
    EXPECT_EQ(v.base_pitch, 15 * 0.0625 + 2);  // fine tune 0x7F >> 3 = 15
    EXPECT_EQ(v.pitch_step, pitch(2.9375));
    EXPECT_EQ(v.priority, 3);
    EXPECT_EQ(v.channel, 9);
    EXPECT_EQ(v.note, 60);
    EXPECT_EQ(v.phase, EnvelopePhase::Attack);
}

TEST(Sequencer, AFullPoolDropsOrStealsByPriority) {
    // Program 0 has priority 8; program 1 here priority 4, both on the
    // looping triangle.
    VabBuilder bank = test::opening_bank();
    bank.tone(1, 0,
              {.priority = 4,
               .volume = 90,
               .pan = 64,
               .centre_note = 60,
               .min_note = 0,
               .max_note = 127,
               .adsr1 = 0x14FF,
               .adsr2 = 0x1F0A,
               .sample_number = 1});
    SeqBuilder s(480, 500000);
    s.program(0, 1, 1);
    for (int n = 0; n < 24; ++n) s.note_on(0, n < 12 ? 0 : 1, static_cast<std::uint8_t>(30 + n), 100);
    s.note_on(10, 1, 90, 100);  // priority 4, no higher than any: dropped
    s.note_on(10, 0, 91, 100);  // priority 8: steals a priority 4 voice
    s.end(480);
    MusicPlayer p = player_for(s.build(), bank);
    render(p, 460);
    EXPECT_EQ(busy_voices(p.pool), 24u);
    for (const Voice& v : p.pool.voices) EXPECT_NE(v.note, 90);
    render(p, 460);
    // Voices 12..23 hold priority 4 at the same level: the one that started
    // first wins, and all started together, so the lowest index goes.
    EXPECT_EQ(p.pool.voices[12].note, 91);
    EXPECT_EQ(p.pool.voices[12].start_time, 919u);
    EXPECT_EQ(p.pool.voices[13].note, 43);
}

TEST(PickVictim, LowestPriorityThenLevelThenStartTime) {
    struct V {
        std::uint8_t priority;
        std::int32_t level;
        std::uint64_t start;
    };
    struct Case {
        const char* name;
        std::vector<V> busy;  // voices 0.. in order; the rest idle
        std::uint8_t priority;
        std::optional<std::size_t> victim;
    };
    const Case cases[] = {
        {"lowest priority", {{5, 100, 0}, {2, 900, 5}, {3, 10, 1}}, 6, 1},
        {"then lowest level", {{2, 100, 0}, {2, 90, 5}, {3, 10, 1}}, 6, 1},
        {"then earliest start", {{2, 90, 7}, {2, 90, 5}, {2, 90, 6}}, 6, 1},
        {"then the first voice", {{2, 90, 5}, {2, 90, 5}}, 6, 0},
        {"only strictly lower priorities", {{5, 0, 0}, {6, 0, 0}}, 5, std::nullopt},
        {"none busy", {}, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoicePool pool;
        for (std::size_t i = 0; i < c.busy.size(); ++i) {
            pool.voices[i].state = VoiceState::Playing;
            pool.voices[i].priority = c.busy[i].priority;
            pool.voices[i].level = c.busy[i].level;
            pool.voices[i].start_time = c.busy[i].start;
        }
        EXPECT_EQ(pick_victim(pool, c.priority), c.victim);
    }
}

// ---------------------------------------------------------------------------
// The effects synthesiser

// Three programs, each with tones for a few notes; tone t of program p has
// volume 10 p + t + 1 so that the voices tell which tone started them. The
// envelope holds in sustain and in release.
VabBuilder effects_bank() {
    VabBuilder b;
    b.master(127, 64);
    for (std::uint8_t prog = 0; prog < 3; ++prog) {
        b.program(prog, {.tones = 2, .volume = 127, .pan = 64});
        for (std::uint8_t t = 0; t < 3; ++t) {
            const std::uint8_t note = t == 0 ? 71 : t == 1 ? 43 : 71;
            b.tone(prog, t,
                   {.priority = 1,
                    .volume = static_cast<std::uint8_t>(10 * prog + t + 1),
                    .pan = 64,
                    .centre_note = 60,
                    .min_note = 0,
                    .max_note = note,
                    .adsr1 = 0x00FF,
                    .adsr2 = 0x1F1F,
                    .sample_number = 1});
        }
    }
    b.body(test::triangle_adpcm());
    return b;
}

TEST(EffectsSynth, CodesBySlot) {
    struct Case {
        const char* name;
        std::uint8_t slot, code;
        std::vector<std::uint8_t> volumes;  // tone volumes of the voices started
        std::uint8_t note;
    };
    // play_effect walks all 16 tones of the set, whatever the program's count.
    const Case cases[] = {
        {"0x2B on slot 0: program 2, note 71", 0, 0x2B, {21, 23}, 71},
        {"slot 1 reads codes the same way", 1, 0x0B, {1, 3}, 71},
        {"slot 8 too", 8, 0x1B, {11, 13}, 71},
        {"0x2B on slot 4: program 0, note 43", 4, 0x2B, {2}, 43},
        {"slot 3", 3, 43, {2}, 43},
        {"slot 7", 7, 71, {1, 3}, 71},
        {"slot 2 plays nothing", 2, 0x2B, {}, 0},
        {"slot 9 plays nothing", 9, 0x2B, {}, 0},
        {"a program beyond the tone sets", 0, 0x3B, {}, 0},
        {"no tone for the note", 0, 0x2C, {}, 0},
        {"an empty slot", 5, 71, {}, 0},
    };
    const auto bank = test::shared_bank(effects_bank());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectsSynth synth = new_effects_synth();
        for (std::uint8_t s : {0, 1, 2, 3, 4, 6, 7, 8}) synth.banks[s] = bank;
        const std::uint32_t mask = trigger_effect(synth, c.slot, c.code);
        // Volume = tone volume x 127 x 129 x 127 / 16129 = tone volume x 129,
        // squared / 16383.
        std::vector<std::uint32_t> want;
        for (std::uint32_t v : c.volumes) want.push_back(129 * v * 129 * v / 16383);
        std::vector<std::uint32_t> volumes;
        for (std::size_t v = 0; v < kVoiceCount; ++v) {
            const Voice& voice = synth.pool.voices[v];
            EXPECT_EQ((mask >> v) & 1, voice.state == VoiceState::Playing ? 1u : 0u) << v;
            if (!(mask >> v & 1)) continue;
            EXPECT_EQ(voice.note, c.note);
            EXPECT_EQ(voice.channel, kEffectChannel);
            EXPECT_EQ(voice.left_volume, voice.right_volume);
            EXPECT_EQ(voice.pitch_step, pitch(static_cast<double>(c.note) - 60));
            volumes.push_back(voice.left_volume);
        }
        EXPECT_EQ(volumes, want);
    }
}

TEST(EffectsSynth, EffectsUseOnlyVoicesTenToTwentyThreeInTurn) {
    EffectsSynth synth = new_effects_synth();
    synth.banks[4] = test::shared_bank(effects_bank());
    std::vector<std::size_t> chosen;
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t mask = trigger_effect(synth, 4, 43);
        ASSERT_EQ(std::popcount(mask), 1);
        EXPECT_EQ(mask & 0x3FF, 0u);
        chosen.push_back(static_cast<std::size_t>(std::countr_zero(mask)));
    }
    // Fourteen free voices in turn, then all are busy: voice counter + 10,
    // and the counter moves on.
    const std::vector<std::size_t> want = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                           20, 21, 22, 23, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(chosen, want);
    EXPECT_EQ(synth.rotation, 6u);

    // A voice in release is free again before a later one that is busy.
    synth.pool.voices[19].phase = EnvelopePhase::Release;
    EXPECT_EQ(trigger_effect(synth, 4, 43), 1u << 19);
    EXPECT_EQ(synth.rotation, 10u);
    for (std::size_t v = 0; v < 10; ++v) EXPECT_EQ(synth.pool.voices[v].state, VoiceState::Idle);
}

TEST(EffectsSynth, ReleaseAndFade) {
    EffectsSynth synth = new_effects_synth();
    synth.banks[4] = test::shared_bank(effects_bank());
    const std::uint32_t a = trigger_effect(synth, 4, 43);
    const std::uint32_t b = trigger_effect(synth, 4, 43);
    std::vector<std::int16_t> pcm(2 * 100);
    mix_stereo_i16(synth, pcm);

    fade_voices(synth, a | (1u << 3) | (1u << 31));  // idle voices are left alone
    const Voice& faded = synth.pool.voices[std::countr_zero(a)];
    EXPECT_EQ(faded.state, VoiceState::Fading);
    EXPECT_EQ(faded.phase, EnvelopePhase::Release);
    EXPECT_EQ(faded.fade_countdown, kFadeLength);
    EXPECT_EQ(synth.pool.voices[3].state, VoiceState::Idle);

    // The fade scales the output down over 4410 frames, then the voice is idle.
    std::vector<std::int16_t> fade(2 * kFadeLength);
    mix_stereo_i16(synth, fade);
    EXPECT_EQ(faded.state, VoiceState::Fading);
    EXPECT_EQ(faded.fade_countdown, 0u);
    std::int16_t frame[2];
    mix_stereo_i16(synth, frame);
    EXPECT_EQ(faded.state, VoiceState::Idle);
    EXPECT_EQ(synth.pool.voices[std::countr_zero(b)].state, VoiceState::Playing);

    release_all(synth);
    EXPECT_EQ(synth.pool.voices[std::countr_zero(b)].phase, EnvelopePhase::Release);
    EXPECT_EQ(faded.phase, EnvelopePhase::Release);  // idle voices keep what they had
}

TEST(EffectsSynth, BanksFollowTheBankList) {
    vab::BankList list;
    vab::store_bank(list, 4, test::shared_bank(effects_bank()));
    vab::store_bank(list, 12, test::shared_bank(effects_bank()));  // not a synthesiser slot
    SharedEffectsSynth shared;
    shared.copy_banks(list);
    shared.with_lock([&](EffectsSynth& s) {
        EXPECT_EQ(s.banks[4], list.find(4));
        EXPECT_EQ(std::count(s.banks.begin(), s.banks.end(), nullptr), 8);
    });
    // A bank replaced in the list lives on in the voices that hold it.
    EXPECT_EQ(shared.trigger_effect(4, 43), 1u << 10);
    const std::weak_ptr<const vab::SoundBank> old = list.find(4);
    vab::store_bank(list, 4, test::shared_bank(test::opening_bank()));
    shared.copy_banks(list);
    EXPECT_FALSE(old.expired());
    std::vector<std::int16_t> block(2 * kBlockFrames);
    shared.mix_stereo_i16(block);
}

TEST(EffectsSynth, GameAndAudioThreadsShareTheSynthesiser) {
    SharedEffectsSynth shared;
    vab::BankList list;
    vab::store_bank(list, 4, test::shared_bank(effects_bank()));
    shared.copy_banks(list);
    std::atomic<bool> done = false;
    std::thread audio([&] {
        std::vector<std::int16_t> block(2 * kBlockFrames);
        while (!done) shared.mix_stereo_i16(block);
    });
    std::uint32_t seen = 0;
    for (int i = 0; i < 200; ++i) {
        seen |= shared.trigger_effect(4, 43);
        if (i % 7 == 0) shared.fade_voices(seen);
        if (i % 50 == 0) shared.release_all();
    }
    done = true;
    audio.join();
    EXPECT_EQ(seen & 0x3FF, 0u);
    EXPECT_NE(seen, 0u);
}

}  // namespace
}  // namespace kq::music
