/*
 * Turns sequenced songs and sound effects into 16-bit stereo. parse_seq flattens a pQES song into
 * timed events; render_stereo runs them as they fall due, and they start, bend and release voices
 * in a pool that mix_block sums block by block. The effects side has no events: a trigger puts
 * voices straight into its own pool, which the same mixer renders. A voice keeps its envelope,
 * position and volumes between blocks. Stretches with a steady level take a fast path that has to
 * give the same numbers as render_frame, so a change to the sample arithmetic belongs in both.
 */
#include "formats/audio/music.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "base/bytes.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The AVX2 routines carry a target attribute, so the rest of the code needs no AVX2 flag; has_avx2
// must therefore be asked at run time before either of them is called.
#define KQ_MUSIC_AVX2 1
#endif

namespace kq::music {

namespace {

// More loop jumps or restarts than this while rendering one output frame can
// only come from a loop or a song that takes no time: such a song ends
// instead of spinning for ever.
constexpr int kMaxJumpsPerFrame = 256;

std::int16_t clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

// Pins a sum to the 32-bit range before it is narrowed; a plain cast would wrap a loud positive
// sum into a negative one.
std::int32_t saturate32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Release and Off are left out so that a second note off does not restart the release of a voice
// that is already dying away.
bool is_sounding_phase(EnvelopePhase p) {
    return p == EnvelopePhase::Attack || p == EnvelopePhase::Decay || p == EnvelopePhase::Sustain;
}

// The level is kept, so the release falls from wherever the envelope stood; the counter restarts
// so that the first release step waits a full period.
void go_to_release(Voice& v) {
    v.phase = EnvelopePhase::Release;
    v.counter = 0;
}

// The pan law: below 64 the right side falls, from 64 on the left side.
void apply_pan(std::int64_t& left, std::int64_t& right, std::uint8_t pan) {
    // Pan 0 silences the right side and 127 the left, while 63 and 64 both leave the two sides as
    // they are (a factor of 63 / 63). Pans applied one after another multiply up.
    if (pan < 64) {
        right = right * pan / 63;
    } else {
        left = left * (127 - static_cast<std::int64_t>(pan)) / 63;
    }
}

// Squares a linear volume on a scale where 16383 is full: 16383 stays 16383, while 8192 becomes
// 4096. The cap guards the narrowing to 32 bits.
std::uint32_t squared_volume(std::int64_t v) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(v * v / 16383, std::numeric_limits<std::uint32_t>::max()));
}

// The distance in semitones from the tone's centre note, plus a fine tune in sixteenths: note 60
// on centre 48 with fine_tune 64 gives 12 + 8 * 0.0625 = 12.5. The cap at 15 keeps the fine part
// below one semitone.
double tone_base_pitch(const vab::VabTone& tone, std::uint8_t note) {
    return std::min(tone.fine_tune >> 3, 15) * 0.0625 + (static_cast<int>(note) - static_cast<int>(tone.centre_note));
}

// A fresh voice for a tone: level 0, attack, at the start of its sample.
Voice tone_voice(const vab::VabTone& tone, const vab::SharedBank& bank, std::uint8_t channel, std::uint8_t note) {
    // Volumes, base_pitch and pitch_step are left for the caller to fill in before the voice goes
    // into a pool.
    Voice v;
    v.adsr1 = tone.adsr1;
    v.adsr2 = tone.adsr2;
    v.level = 0;
    v.counter = 0;
    v.phase = EnvelopePhase::Attack;
    // Sample numbers count from 1. Both callers skip numbers of 0 and below first, since 0 would
    // wrap here to the largest index.
    v.sample_index = static_cast<std::uint32_t>(tone.sample_number - 1);
    v.position = 0;
    v.bank = bank;
    v.state = VoiceState::Playing;
    v.pitch_bend_down = tone.pitch_bend_down;
    v.pitch_bend_up = tone.pitch_bend_up;
    v.channel = channel;
    v.note = note;
    v.priority = tone.priority;
    return v;
}

// The bend runs from -1 to just under 1 and scales the tone's own range in semitones: -0.5 with a
// pitch_bend_down of 2 plays one semitone lower. Starting from base_pitch each time makes
// successive bends replace one another instead of adding up.
std::uint32_t bent_step(const Voice& v, double bend) {
    const double range = bend >= 0 ? v.pitch_bend_up : v.pitch_bend_down;
    return pitch(v.base_pitch + range * bend);
}

}  // namespace

// ---------------------------------------------------------------------------
// Music fonts and tracks

Result<vab::VhbParts> music_font(View fa_all, std::uint32_t font) {
    if (font < 1 || font > kFontCount) return invalid_data("no music font {}", font);
    // Fonts count from 1 and lie back to back, so font 3 needs three whole blocks. The product is
    // taken in 64 bits so that it cannot wrap, and the range check has to come first because font
    // - 1 would wrap for 0.
    if (fa_all.size() < std::uint64_t{font} * kFontBlockSize) return invalid_data("FAALL too short for font {}", font);
    return vab::split_vhb(fa_all.subspan((font - 1) * kFontBlockSize, kFontBlockSize));
}

Result<std::vector<View>> sequence_list(const vab::VhbParts& font) {
    std::vector<View> tracks;
    // A font without a table is valid and yields an empty list, not an error.
    if (!font.seq_table) return tracks;
    const View area = *font.seq_table;
    // The first offset is also taken as the length of the offset table in bytes: 12 means three
    // 4-byte entries, with the first track right behind them.
    KQ_TRY(const std::uint32_t word0, vab::read_u32(area, 0));
    KQ_TRY(const auto offsets, vab::read_u32_list(area, 0, word0 / 4));
    tracks.reserve(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint64_t start = offsets[i];
        // A track runs up to the next one's offset, the last one to the end of the area, so
        // offsets must not fall; two equal ones give an empty track. The views borrow the font's
        // bytes and must not outlive them.
        const std::uint64_t end = i + 1 < offsets.size() ? offsets[i + 1] : area.size();
        if (end < start || end > area.size()) return invalid_data("track {} at {:#x} past the table", i, start);
        tracks.push_back(area.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    return tracks;
}

// ---------------------------------------------------------------------------
// SEQ songs

Result<Sequence> parse_seq(View d) {
    if (d.size() < 4 || std::memcmp(d.data(), "pQES", 4) != 0) return invalid_data("not a SEQ (pQES)");
    if (d.size() < 15) return invalid_data("truncated SEQ header");

    Sequence song;
    song.version = bytes::be32(d.data() + 4);
    song.ticks_per_quarter = bytes::be16(d.data() + 8);
    // A 24-bit big-endian count of microseconds per quarter note: the bytes 07 A1 20 give 500000.
    song.initial_tempo = (std::uint32_t{d[10]} << 16) | (std::uint32_t{d[11]} << 8) | d[12];
    song.rhythm = {d[13], d[14]};

    std::size_t at = 15;
    std::uint32_t time = 0;
    std::uint32_t tempo = song.initial_tempo;
    // The last status byte, reused when an event starts with a data byte. 0xFF is kept here too,
    // so a data byte after a tempo event is read as the next meta type.
    std::optional<std::uint8_t> running;
    // Note offs carry the velocity of the last note that sounded.
    std::uint8_t last_velocity = 0;

    const auto ends = [&] { return invalid_data("SEQ ends at {:#x} without an end of track", at); };
    const auto next_byte = [&](std::uint8_t& out) {
        if (at >= d.size()) return false;
        out = d[at++];
        return true;
    };

    for (;;) {
        // A delta has seven bits a byte, and a set high bit means that more follow: 81 48 gives 1
        // * 128 + 72 = 200 ticks. Adding the deltas up turns them into times counted from the
        // start of the song.
        std::uint32_t delta = 0;
        for (;;) {
            std::uint8_t b = 0;
            if (!next_byte(b)) return ends();
            delta = (delta << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        time += delta;

        if (at >= d.size()) return ends();
        const std::size_t status_at = at;
        std::uint8_t status = 0;
        if (d[at] & 0x80) {
            status = d[at++];
            running = status;
        } else if (running) {
            status = *running;
        } else {
            return invalid_data("data byte {:#x} at {:#x} before any status", d[at], at);
        }

        SeqEvent e;
        e.channel = status & 15;
        // The tempo in force when the event was read; a tempo event replaces it with its own new
        // value below.
        e.tempo = tempo;
        e.time = time;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        switch (status >> 4) {
            case 0x8:
                if (!next_byte(a) || !next_byte(b)) return ends();
                e.kind = SeqEventKind::NoteOff;
                e.data1 = a;
                e.data2 = last_velocity;
                break;
            case 0x9:
                if (!next_byte(a) || !next_byte(b)) return ends();
                e.data1 = a;
                // A note on with velocity 0 is the usual MIDI form of a note off, which lets
                // running status go on. It leaves last_velocity alone, or later note offs would
                // carry 0.
                if (b == 0) {
                    e.kind = SeqEventKind::NoteOff;
                    e.data2 = last_velocity;
                } else {
                    e.kind = SeqEventKind::NoteOn;
                    e.data2 = b;
                    last_velocity = b;
                }
                break;
            case 0xB:
                if (!next_byte(a) || !next_byte(b)) return ends();
                e.kind = SeqEventKind::Controller;
                e.data1 = a;
                e.data2 = b;
                break;
            case 0xC:
                if (!next_byte(a)) return ends();
                e.kind = SeqEventKind::ProgramChange;
                e.data1 = a;
                break;
            case 0xE:
                if (!next_byte(a) || !next_byte(b)) return ends();
                e.kind = SeqEventKind::PitchBend;
                // Two 7-bit halves, the low one first, make 0 to 16383 with 8192 in the centre:
                // the bytes 00 40 give 64 << 7 = 8192.
                e.bend = static_cast<std::uint16_t>((a & 0x7F) | ((b & 0x7F) << 7));
                break;
            case 0xF: {
                // Of the 0xF group just the meta status is accepted. No length byte is read: the
                // tempo's three bytes follow the type directly, and the end of track takes one
                // more byte whose value is not looked at.
                if (status != 0xFF) return invalid_data("status {:#x} at {:#x}", status, status_at);
                const std::size_t type_at = at;
                std::uint8_t type = 0;
                if (!next_byte(type)) return ends();
                if (type == 0x2F) {
                    if (!next_byte(a)) return ends();
                    e.kind = SeqEventKind::EndOfTrack;
                    song.events.push_back(e);
                    // The one successful way out: end_offset is the first byte past the song, and
                    // EndOfTrack is the last event in the list.
                    song.end_offset = at;
                    return song;
                }
                if (type != 0x51) return invalid_data("meta event {:#x} at {:#x}", type, type_at);
                std::uint8_t t[3] = {};
                if (!next_byte(t[0]) || !next_byte(t[1]) || !next_byte(t[2])) return ends();
                tempo = (std::uint32_t{t[0]} << 16) | (std::uint32_t{t[1]} << 8) | t[2];
                e.kind = SeqEventKind::Tempo;
                e.tempo = tempo;
                break;
            }
            default: return invalid_data("status {:#x} at {:#x}", status, status_at);
        }
        song.events.push_back(e);
    }
}

// ---------------------------------------------------------------------------
// Voices

std::uint32_t pitch(double semitones) {
    // A step of 4096 advances one sample a frame: 0 semitones give 4096, 12 give 8192, -12 give
    // 2048 and 7 give 6137.
    const double step = std::round(std::exp2(semitones / 12.0) * 4096.0);
    // Written as a negation so that NaN is caught as well. This test and the cap come before the
    // cast, which is undefined for values out of range.
    if (!(step > 0)) return 0;
    if (step >= kMaxPitchStep) return kMaxPitchStep;
    return static_cast<std::uint32_t>(step);
}

namespace {

// The counter increment and level step of one envelope phase, before the
// level-dependent adjustments.
struct EnvelopeRate {
    // f is what the counter gains in a frame, g what the level gains when the counter fills up.
    // rate joins the shift and the step bits into one number up to 127, which picks the slowdown
    // near the top of an exponential rise.
    std::int32_t f = 0;
    std::int32_t g = 0;
    std::int32_t rate = 0;
    bool increase = false;
    bool exponential = false;
    bool off = true;
};

EnvelopeRate envelope_rate(std::uint32_t a1, std::uint32_t a2, EnvelopePhase phase) {
    // a1 holds attack, decay and the sustain level, a2 holds sustain and release. Rising phases
    // use steps of 7 down to 4, a falling sustain -8 up to -5, decay and release a fixed -8.
    int shift = 0;
    int step = 0;
    EnvelopeRate r;
    r.off = false;
    switch (phase) {
        case EnvelopePhase::Attack:
            shift = (a1 >> 10) & 31;
            step = 7 - static_cast<int>((a1 >> 8) & 3);
            r.increase = true;
            r.exponential = a1 & 0x8000;
            r.rate = (a1 >> 8) & 127;
            break;
        case EnvelopePhase::Decay:
            shift = (a1 >> 4) & 15;
            step = -8;
            r.exponential = true;
            r.rate = shift * 4;
            break;
        case EnvelopePhase::Sustain:
            shift = (a2 >> 8) & 31;
            r.rate = (a2 >> 6) & 127;
            r.exponential = a2 & 0x8000;
            r.increase = !(a2 & 0x4000);
            step = r.increase ? 7 - static_cast<int>((a2 >> 6) & 3) : -8 + static_cast<int>((a2 >> 6) & 3);
            break;
        case EnvelopePhase::Release:
            shift = a2 & 31;
            step = -8;
            r.exponential = a2 & 0x20;
            r.rate = shift * 4;
            break;
        case EnvelopePhase::Off: r.off = true; return r;
    }
    // Slow rates space the steps out, fast ones enlarge them. Shift 13 gives f = 0x2000, one step
    // in every fourth frame; shift 5 gives a step in every frame, 64 times as large. From shift 27
    // on f is 0 and the level does not move at all.
    if (shift >= 11) {
        r.f = 0x8000 >> (shift - 11);
        r.g = step;
    } else {
        r.f = 0x8000;
        r.g = step * (1 << (11 - shift));
    }
    return r;
}

// Setting 0 gives 2048 and 14 gives 30720. For 15 the formula would give 32768, above the level's
// ceiling, so it is 32767, and decay then ends at its first check.
std::int32_t sustain_level(std::uint32_t a1) {
    return (a1 & 15) == 15 ? 32767 : static_cast<std::int32_t>((a1 & 15) + 1) * 2048;
}

// The counter increment and level step of a phase at a level: the rate's
// values with the adjustments that depend on the level.
inline std::pair<std::int32_t, std::int32_t> effective_step(const EnvelopeRate& r, std::int32_t level) {
    std::int32_t f = r.f;
    std::int32_t g = r.g;
    // An exponential fall shrinks with the level: a step of -8 becomes -4 at level 16384. The
    // arithmetic shift rounds down, so above level 0 the step is never less than 1 in size and a
    // release does get to 0.
    if (!r.increase && r.exponential) {
        g = (g * level) >> 15;
    } else if (r.increase && r.exponential && level > 0x5FFF) {
        // Above 0x5FFF an exponential rise slows to about a quarter. Fast rates have steps large
        // enough to divide by 4, slow ones stretch the wait instead, and rates 40 to 43, whose
        // steps are just 8 to 14, halve both.
        if (r.rate < 40) {
            g /= 4;
        } else if (r.rate < 44) {
            f /= 2;
            g /= 2;
        } else {
            f /= 4;
        }
    }
    return {f, g};
}

// Whether the phase ends at this level (checked after every step).
inline bool phase_ends(EnvelopePhase phase, std::uint32_t a1, std::int32_t level) {
    // Sustain does not end on its own; go_to_release moves it on. The clamp in envelope_step is
    // why an exact comparison with 0 works for the release.
    switch (phase) {
        case EnvelopePhase::Attack: return level >= 32767;
        case EnvelopePhase::Decay: return level <= sustain_level(a1);
        case EnvelopePhase::Release: return level == 0;
        default: return false;
    }
}

// One envelope step with the phase's rate at hand; true when the phase changed.
inline bool envelope_step(const EnvelopeRate& r, std::uint32_t a1, std::int32_t& level, std::int32_t& counter,
                          EnvelopePhase& phase) {
    if (r.off) return false;
    const auto [f, g] = effective_step(r, level);
    counter += f;
    if (counter >= 0x8000) {
        counter = 0;
        level = std::clamp(level + g, 0, 32767);
    }
    // Tested even when the level did not move, so a voice released at level 0 goes Off in its next
    // frame. One call changes the phase at most once, and after a true result the rate that the
    // caller holds is out of date.
    if (!phase_ends(phase, a1, level)) return false;
    switch (phase) {
        case EnvelopePhase::Attack: phase = EnvelopePhase::Decay; break;
        case EnvelopePhase::Decay: phase = EnvelopePhase::Sustain; break;
        case EnvelopePhase::Release: phase = EnvelopePhase::Off; return true;
        default: return false;
    }
    counter = 0;
    return true;
}

// The working copy of a voice while it renders a run of frames.
struct VoiceRun {
    const std::int16_t* pcm;
    std::uint64_t length;
    bool loops;
    // In whole samples, like length, while position has 12 fraction bits; loop_start is shifted up
    // before the two are combined.
    std::uint64_t loop_start;
    std::int32_t after_last;  // the sample that follows the last one
    std::int64_t left_volume;
    std::int64_t right_volume;
    std::uint32_t adsr1;
    std::uint32_t adsr2;
    std::uint32_t pitch_step;
    std::int32_t level;
    std::int32_t counter;
    EnvelopePhase phase;
    std::uint64_t position;
    EnvelopeRate rate;
    bool idle;
};

// One frame of a voice, every rule checked; false when the voice went idle
// (at the start of the frame, contributing nothing, or at its end).
template <bool kFading>
inline bool render_frame(VoiceRun& r, Voice& v, std::int64_t* sum) {
    // The position counts in 4096ths of a sample: the high bits pick the sample and the low 12
    // blend it with the next. Between 100 and 200 at fraction 0x800, x is 150.
    const std::uint64_t i = r.position >> 12;
    if (r.phase == EnvelopePhase::Off || i >= r.length) {
        r.idle = true;
        return false;
    }
    const std::int32_t s0 = r.pcm[i];
    const std::int32_t s1 = i + 1 < r.length ? r.pcm[i + 1] : r.after_last;
    const std::int32_t x = s0 + (((s1 - s0) * static_cast<std::int32_t>(r.position & 0xFFF)) >> 12);
    // Uses the level from before this frame's envelope step, so a fresh voice, at level 0, is
    // silent in its first frame. With at most 32767 * 32768 the product fits 32 bits.
    std::int32_t out = (r.level * x) >> 15;

    if constexpr (kFading) {
        // With a fade_length of 4 the output is scaled by 4/4, 3/4, 2/4 and 1/4, and the fifth
        // frame finds the countdown at 0 and ends the voice. The test for a zero length also keeps
        // the division valid.
        if (v.fade_countdown == 0 || v.fade_length == 0) {
            r.idle = true;
            return false;
        }
        out = static_cast<std::int32_t>(std::int64_t{v.fade_countdown} * out / v.fade_length);
        --v.fade_countdown;
    }

    // The rate is cached between frames and belongs to one phase, so it has to be fetched again as
    // soon as the phase changes.
    if (envelope_step(r.rate, r.adsr1, r.level, r.counter, r.phase)) {
        r.rate = envelope_rate(r.adsr1, r.adsr2, r.phase);
    }

    r.position += r.pitch_step;
    if ((r.position >> 12) >= r.length) {
        if (r.loops) {
            // The fraction survives the jump, but whole samples of overshoot are dropped: the
            // voice lands in the loop's first sample however far the step went. render_quiet has
            // to do the same.
            r.position = (r.loop_start << 12) + (r.position & 0xFFF);
        } else {
            r.idle = true;
        }
    }
    // Added even when the voice has just gone idle, as this frame still sounds. A volume of 16384
    // would be unity; volumes can take up 32 bits, hence the 64-bit product.
    sum[0] += (std::int64_t{out} * r.left_volume) >> 14;
    sum[1] += (std::int64_t{out} * r.right_volume) >> 14;
    return !r.idle;
}

// How many of the next frames (at most `limit`) keep the envelope quiet: its
// counter stays below the threshold, so the level and the phase hold.
inline std::size_t quiet_frames(const VoiceRun& r, std::size_t limit) {
    // Where the next frame could end the voice or the phase the answer is 0, which leaves the
    // decision to render_frame.
    if (r.rate.off || r.phase == EnvelopePhase::Off) return 0;
    if (phase_ends(r.phase, r.adsr1, r.level)) return 0;
    const std::int32_t f = effective_step(r.rate, r.level).first;
    // A counter that gains nothing never fills up, so just the limit bounds the run.
    if (f <= 0) return limit;
    if (r.counter >= 0x8000) return 0;
    // With counter 0 and f 0x2000 this is 32767 / 8192 = 3: three frames take the counter to
    // 0x6000 and the fourth fills it. With f 0x8000 no frame is quiet.
    return std::min<std::size_t>(limit, static_cast<std::size_t>((0x7FFF - r.counter) / f));
}

#ifdef KQ_MUSIC_AVX2
// The samples at a position and after it as one 32-bit word (the first in
// the low half).
inline std::int32_t pair_at(const std::int16_t* pcm, std::uint64_t position) {
    // Reads two samples at once, so the one after the position must exist; the callers keep the
    // position below the last sample for that. The copy is by memcpy because an odd sample index
    // is not aligned for 32 bits.
    std::int32_t word;
    std::memcpy(&word, pcm + (position >> 12), sizeof word);
    return word;
}

// Adds four 32-bit values, widened, to four 64-bit sums.
__attribute__((target("avx2"))) inline void add4(std::int64_t* at, __m128i values) {
    auto* p = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(p, _mm256_add_epi64(_mm256_loadu_si256(p), _mm256_cvtepi32_epi64(values)));
}

// Eight quiet frames at a time on processors with AVX2: one 32-bit load a
// frame reads its two samples (plain loads beat the gather instruction on
// the processors measured), and the interpolation, the level and the
// volumes are the scalar rule lane by lane in 32 bits (the caller checks
// that every product fits). Renders blocks while all eight frames of a
// block read inside the body (position + 7 step < last) and at most
// `max_blocks`; returns the blocks rendered and moves `position` past them.
__attribute__((target("avx2"))) std::size_t quiet_blocks_avx2(const std::int16_t* pcm, std::uint64_t& position,
                                                              std::uint32_t step, std::uint64_t last,
                                                              std::size_t max_blocks, std::int32_t level,
                                                              std::int32_t lv, std::int32_t rv, std::int64_t* sums) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(step)));
    const __m256i fraction = _mm256_set1_epi32(0xFFF);
    const __m256i vlevel = _mm256_set1_epi32(level);
    const __m256i vleft = _mm256_set1_epi32(lv);
    const __m256i vright = _mm256_set1_epi32(rv);
    std::size_t b = 0;
    // 7 * step is a 32-bit product; the caller's bound on end + 8 * step keeps it and the 32-bit
    // lanes from wrapping. On return the position may lie past last or even past the end, which
    // the caller then handles.
    for (; b < max_blocks && position + 7u * step < last; ++b) {
        const __m256i pos = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(position)), steps);
        const __m256i pair = _mm256_setr_epi32(pair_at(pcm, position), pair_at(pcm, position + step),
                                               pair_at(pcm, position + 2u * step), pair_at(pcm, position + 3u * step),
                                               pair_at(pcm, position + 4u * step), pair_at(pcm, position + 5u * step),
                                               pair_at(pcm, position + 6u * step), pair_at(pcm, position + 7u * step));
        // Shifting left and back sign-extends the low half, the earlier sample; for the high half
        // the arithmetic shift alone is enough.
        const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
        const __m256i s1 = _mm256_srai_epi32(pair, 16);
        const __m256i part = _mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), _mm256_and_si256(pos, fraction));
        const __m256i x = _mm256_add_epi32(s0, _mm256_srai_epi32(part, 12));
        const __m256i out = _mm256_srai_epi32(_mm256_mullo_epi32(x, vlevel), 15);
        // out stays within 32767 either way, so at the largest volume, 65535, the product is
        // 2147385345, just inside a signed 32-bit lane.
        const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(out, vleft), 14);
        const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(out, vright), 14);
        const __m256i low = _mm256_unpacklo_epi32(l, r);   // frames 0, 1 | 4, 5
        const __m256i high = _mm256_unpackhi_epi32(l, r);  // frames 2, 3 | 6, 7
        // A block is 8 frames of 2 sums. The unpacks work within 128-bit halves, so the lower
        // halves hold frames 0 to 3 and the upper ones 4 to 7; the order of the four additions
        // puts the frames back in sequence.
        std::int64_t* at = sums + 16 * b;
        add4(at, _mm256_castsi256_si128(low));
        add4(at + 4, _mm256_castsi256_si128(high));
        add4(at + 8, _mm256_extracti128_si256(low, 1));
        add4(at + 12, _mm256_extracti128_si256(high, 1));
        position += 8u * step;
    }
    return b;
}

// Four quiet frames the same way, when all four read inside the body.
__attribute__((target("avx2"))) bool quiet_four_avx2(const std::int16_t* pcm, std::uint64_t& position,
                                                     std::uint32_t step, std::uint64_t last, std::int32_t level,
                                                     std::int32_t lv, std::int32_t rv, std::int64_t* sums) {
    // On false nothing has been added or moved, so the caller can go on with single frames from
    // the same position.
    if (position + 3u * step >= last) return false;
    const __m128i steps = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(static_cast<std::int32_t>(step)));
    const __m128i pos = _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(position)), steps);
    const __m128i pair = _mm_setr_epi32(pair_at(pcm, position), pair_at(pcm, position + step),
                                        pair_at(pcm, position + 2u * step), pair_at(pcm, position + 3u * step));
    const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pair, 16), 16);
    const __m128i s1 = _mm_srai_epi32(pair, 16);
    const __m128i part = _mm_mullo_epi32(_mm_sub_epi32(s1, s0), _mm_and_si128(pos, _mm_set1_epi32(0xFFF)));
    const __m128i x = _mm_add_epi32(s0, _mm_srai_epi32(part, 12));
    const __m128i out = _mm_srai_epi32(_mm_mullo_epi32(x, _mm_set1_epi32(level)), 15);
    const __m128i l = _mm_srai_epi32(_mm_mullo_epi32(out, _mm_set1_epi32(lv)), 14);
    const __m128i r = _mm_srai_epi32(_mm_mullo_epi32(out, _mm_set1_epi32(rv)), 14);
    add4(sums, _mm_unpacklo_epi32(l, r));
    add4(sums + 4, _mm_unpackhi_epi32(l, r));
    position += 4u * step;
    return true;
}

bool has_avx2() {
    // The processor is asked once; later calls read the stored answer.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

// Renders up to `n` frames with the envelope quiet: the level is constant,
// so each frame is the interpolation, the level and the two volumes, and the
// frames between two reads of the sample's last sample run in one tight
// loop. The frame that reads the last sample takes the sample after it, and
// a step that meets the end loops or leaves the voice idle, as in the whole
// rule. Returns the frames rendered (fewer than `n` when the voice went idle).
inline std::size_t render_quiet(VoiceRun& r, std::int64_t* sums, std::size_t n) {
    const std::uint64_t end = r.length << 12;
    const std::uint64_t last = (r.length - 1) << 12;  // where the last sample's frames start
    const std::int16_t* pcm = r.pcm;
    const std::int64_t level = r.level;
    const std::int64_t lv = r.left_volume;
    const std::int64_t rv = r.right_volume;
    const std::uint64_t step = r.pitch_step;
    const auto add = [&](std::int64_t* sum, std::int32_t s0, std::int32_t s1, std::uint64_t position) {
        // The arithmetic has to match render_frame to the bit, because a voice switches between
        // the two paths in the middle of a note.
        const std::int32_t x = s0 + (((s1 - s0) * static_cast<std::int32_t>(position & 0xFFF)) >> 12);
        const std::int64_t out = static_cast<std::int32_t>(level * x) >> 15;
        sum[0] += (out * lv) >> 14;
        sum[1] += (out * rv) >> 14;
    };
    std::uint64_t position = r.position;
    // A return of 0 sends render_run on to render_frame, which marks the voice idle. For an empty
    // sample last has wrapped, so it must not be used before this test.
    if (r.length == 0 || position >= end) return 0;
#ifdef KQ_MUSIC_AVX2
    // With 12 fraction bits the bound of 2^31 admits samples of up to about 524288 values; longer
    // ones, and louder volumes, take the scalar loop.
    const bool simd = has_avx2() && level >= 0 && level <= 32767 && lv < 65536 && rv < 65536 &&
                      end + 8 * step < (std::uint64_t{1} << 31);
#endif
    std::size_t k = 0;
    while (k < n) {
        if (position < last) {
#ifdef KQ_MUSIC_AVX2
            // The lanes hold positions in 32 bits and every product fits 32
            // bits: a level of 0..32767 and volumes below 65536.
            if (simd && n - k >= 8) {
                const std::size_t blocks =
                    quiet_blocks_avx2(pcm, position, static_cast<std::uint32_t>(step), last, (n - k) / 8,
                                      static_cast<std::int32_t>(level), static_cast<std::int32_t>(lv),
                                      static_cast<std::int32_t>(rv), sums + 2 * k);
                k += 8 * blocks;
            }
            if (simd && n - k >= 4 &&
                quiet_four_avx2(pcm, position, static_cast<std::uint32_t>(step), last, static_cast<std::int32_t>(level),
                                static_cast<std::int32_t>(lv), static_cast<std::int32_t>(rv), sums + 2 * k)) {
                k += 4;
            }
#endif
            // Takes what the groups left over: the last few frames of the run, or those too close
            // to the last sample for a whole group. Without AVX2 it does all the frames of the
            // body.
            for (; k < n && position < last; ++k) {
                const std::uint64_t i = position >> 12;
                add(sums + 2 * k, pcm[i], pcm[i + 1], position);
                position += step;
            }
        } else {
            add(sums + 2 * k, pcm[position >> 12], r.after_last, position);
            position += step;
            ++k;
        }
        // A step can cross the end from either branch, even straight from the body at a high
        // pitch, so the test stands after both.
        if (position >= end) {
            if (!r.loops) {
                r.idle = true;
                break;
            }
            position = (r.loop_start << 12) + (position & 0xFFF);
        }
    }
    r.position = position;
    // Brings the counter up to date in one go. As n came from quiet_frames, none of the k frames
    // could fill it, so this equals k single envelope steps.
    r.counter += static_cast<std::int32_t>(k) * effective_step(r.rate, r.level).first;
    return k;
}

// Renders up to `frames` frames, adding into the interleaved sums; stops
// early when the voice goes idle. A playing voice renders the frames where
// nothing but the position moves in quiet runs; every other frame (an
// envelope step that moves the level or the phase, the sample's last frame,
// a loop, the end) goes through the whole rule. A fading voice always does,
// and so does every frame without `kQuiet`.
template <bool kFading, bool kQuiet>
void render_run(VoiceRun& r, Voice& v, std::int64_t* sums, std::size_t frames) {
    for (std::size_t f = 0; f < frames;) {
        if constexpr (kQuiet && !kFading) {
            if (const std::size_t n = quiet_frames(r, frames - f); n > 0) {
                if (const std::size_t done = render_quiet(r, sums + 2 * f, n); done > 0) {
                    if (r.idle) return;
                    f += done;
                    continue;
                }
            }
        }
        if (!render_frame<kFading>(r, v, sums + 2 * f)) return;
        ++f;
    }
}

// Renders up to `frames` frames of one voice into the sums.
template <bool kQuiet>
void render_voice(Voice& v, std::int64_t* sums, std::size_t frames) {
    // A voice without a bank, or with an index past its samples, is retired before anything is
    // read.
    if (!v.bank || v.sample_index >= v.bank->samples.size()) {
        v.state = VoiceState::Idle;
        return;
    }
    const vab::DecodedSample& sample = v.bank->samples[v.sample_index];
    VoiceRun r;
    r.pcm = sample.pcm.data();
    r.length = sample.pcm.size();
    // A loop start outside the sample counts as no loop, so the read for after_last and the jump
    // back both stay inside the sample. A sample without a loop blends its last value towards 0.
    r.loops = sample.loop_start && *sample.loop_start < r.length;
    r.loop_start = r.loops ? *sample.loop_start : 0;
    r.after_last = r.loops ? r.pcm[r.loop_start] : 0;
    r.left_volume = v.left_volume;
    r.right_volume = v.right_volume;
    r.adsr1 = v.adsr1;
    r.adsr2 = v.adsr2;
    r.pitch_step = v.pitch_step;
    r.level = v.level;
    r.counter = v.counter;
    r.phase = v.phase;
    r.position = v.position;
    r.rate = envelope_rate(r.adsr1, r.adsr2, r.phase);
    r.idle = false;
    // The state is tested once because nothing in a run changes it. fade_countdown is stepped in v
    // itself; the other moving values live in r and are written back below.
    if (v.state == VoiceState::Fading) {
        render_run<true, kQuiet>(r, v, sums, frames);
    } else {
        render_run<false, kQuiet>(r, v, sums, frames);
    }
    v.level = r.level;
    v.counter = r.counter;
    v.phase = r.phase;
    v.position = r.position;
    if (r.idle) v.state = VoiceState::Idle;
}

// Renders `frames` (at most kBlockFrames) frames of the pool into the sums;
// without `kQuiet` every frame goes through the whole rule.
template <bool kQuiet = true>
void mix_block(VoicePool& pool, std::int64_t* sums, std::size_t frames) {
    std::fill(sums, sums + 2 * frames, 0);
    // The clock counts rendered frames whether or not a voice sounds. New voices are stamped with
    // it, and pick_victim compares the stamps for age.
    pool.sample_clock += frames;
    for (Voice& v : pool.voices) {
        if (v.state != VoiceState::Idle) render_voice<kQuiet>(v, sums, frames);
    }
}

// Stores interleaved sums as 16-bit frames.
void store_clamped(const std::int64_t* sums, std::int16_t* out, std::size_t frames) {
    // Voices add up in 64 bits and are clipped once, here, so voices that cancel each other out
    // cause no clipping on the way.
    for (std::size_t i = 0; i < 2 * frames; ++i) out[i] = clamp16(saturate32(sums[i]));
}

}  // namespace

void step_envelope(Voice& v) {
    // Moves the envelope by one frame just as render_frame does, but leaves position and fade
    // alone. The rate is worked out anew on each call, so a phase change needs no further care.
    const EnvelopeRate rate = envelope_rate(v.adsr1, v.adsr2, v.phase);
    envelope_step(rate, v.adsr1, v.level, v.counter, v.phase);
}

std::optional<std::size_t> pick_victim(const VoicePool& pool, std::uint8_t priority) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < pool.voices.size(); ++i) {
        const Voice& v = pool.voices[i];
        // Voices of equal priority are not taken from each other; a victim must be strictly lower.
        if (v.state == VoiceState::Idle || v.priority >= priority) continue;
        if (!best) {
            best = i;
            continue;
        }
        const Voice& b = pool.voices[*best];
        // The lowest priority goes first, then the lowest level, then the earliest start. Of two
        // voices with priority 2 at levels 9000 and 500 the second is taken; on a complete tie the
        // lower slot stays chosen.
        if (std::tie(v.priority, v.level, v.start_time) < std::tie(b.priority, b.level, b.start_time)) best = i;
    }
    return best;
}

std::optional<std::size_t> start_voice(VoicePool& pool, Voice voice) {
    std::optional<std::size_t> slot;
    for (std::size_t i = 0; i < pool.voices.size(); ++i) {
        if (pool.voices[i].state == VoiceState::Idle) {
            slot = i;
            break;
        }
    }
    if (!slot) slot = pick_victim(pool, voice.priority);
    // An empty result means that the pool was full of voices at least as important, and the new
    // one is dropped.
    if (!slot) return std::nullopt;
    // Replaces whatever start time the caller set. A voice that loses its slot is overwritten at
    // once, with no release.
    voice.start_time = pool.sample_clock;
    pool.voices[*slot] = std::move(voice);
    return slot;
}

std::pair<std::int32_t, std::int32_t> mix_frame(VoicePool& pool) {
    std::int64_t sums[2];
    // Sends the frame through the whole rule, with no quiet path. The result is pinned to 32 bits
    // but not clipped to 16.
    mix_block<false>(pool, sums, 1);
    return {saturate32(sums[0]), saturate32(sums[1])};
}

void release_all(VoicePool& pool) {
    for (Voice& v : pool.voices) {
        // A voice in Off is left out, since it would otherwise be given another phase to run.
        if (v.state != VoiceState::Idle && v.phase != EnvelopePhase::Off) go_to_release(v);
    }
}

// ---------------------------------------------------------------------------
// The music player

namespace {

void note_on(MusicPlayer& p, const SeqEvent& e) {
    const Channel& ch = p.channels[e.channel];
    const std::uint8_t program = ch.program;
    // The program number comes straight from the song, so it is checked before it is used as an
    // index.
    if (!p.bank || program >= vab::kProgramCount) return;
    const vab::SoundBank& bank = *p.bank;
    const vab::VabProgram& prog = bank.programs[program];
    const vab::VabToneSet* set = nullptr;
    for (const auto& s : bank.tone_sets) {
        if (s.program == program) {
            set = &s;
            break;
        }
    }
    // Several tones may answer one note, and each gets its own voice. When the pool has no room
    // for one of them, the rest still get their try.
    for (const vab::VabTone* tone : vab::tones_for_note(set, prog.tones, e.data1)) {
        if (tone->sample_number <= 0) continue;
        // Volumes multiply on a scale where 127 * 129 = 16383 is full. Channel volume 100 and
        // velocity 64 give 6400 / 127 = 50; with the other volumes at 127, vol is 50 * 129 = 6450,
        // which squared_volume turns into 2539. Each division truncates, so reordering them
        // changes the result.
        const std::int64_t a = std::int64_t{static_cast<std::uint8_t>(ch.volume * e.data2 / 127)} * 16383;
        const std::int64_t b = bank.master_volume * a / 16129;
        const std::int64_t vol = std::int64_t{tone->volume} * prog.volume * b / 16129 * p.master_volume / 127;
        std::int64_t left = vol;
        std::int64_t right = vol;
        apply_pan(left, right, tone->pan);
        apply_pan(left, right, prog.pan);
        apply_pan(left, right, ch.pan);

        Voice v = tone_voice(*tone, p.bank, e.channel, e.data1);
        v.left_volume = squared_volume(left);
        v.right_volume = squared_volume(right);
        v.base_pitch = tone_base_pitch(*tone, e.data1);
        // Starts from the channel's current bend, so a note that begins during a bend matches
        // those already sounding.
        v.pitch_step = bent_step(v, ch.pitch_bend);
        start_voice(p.pool, std::move(v));
    }
}

// A player made without a song has no events.
const std::vector<SeqEvent>& events_of(const MusicPlayer& p) {
    static const std::vector<SeqEvent> none;
    return p.song ? p.song->events : none;
}

void jump_to_loop(MusicPlayer& p) {
    // The tick has to go back together with the index. Left at the later tick, the events of the
    // loop would lie in the past and all count as due at once.
    p.next_event = p.loop.event_index;
    p.current_tick = p.loop.tick;
}

// Runs one event; true when it moved the song back (a loop jump or a restart).
bool run_event(MusicPlayer& p, const SeqEvent& e) {
    switch (e.kind) {
        case SeqEventKind::NoteOn: note_on(p, e); return false;
        case SeqEventKind::NoteOff:
            for (Voice& v : p.pool.voices) {
                // One note on may have started several voices, so the search does not stop at the
                // first match.
                if (v.state != VoiceState::Idle && v.channel == e.channel && v.note == e.data1 &&
                    is_sounding_phase(v.phase)) {
                    go_to_release(v);
                }
            }
            return false;
        case SeqEventKind::ProgramChange: p.channels[e.channel].program = e.data1; return false;
        case SeqEventKind::Controller:
            switch (e.data1) {
                case 6:
                    // A loop starts with controller 99 at 20, then controller 6 with the count.
                    // next_event already points past this event, so the loop body begins right
                    // after it. A count of 127 means endless.
                    if (p.last_controller_99 == 20) {
                        p.loop = {.set = true, .event_index = p.next_event, .tick = e.time};
                        p.loop_count = e.data2;
                        p.loop_counted = e.data2 != 127;
                    }
                    return false;
                case 7: p.channels[e.channel].volume = e.data2; return false;
                case 10: p.channels[e.channel].pan = e.data2; return false;
                case 99:
                    p.last_controller_99 = e.data2;
                    // The value 30 closes the loop. A count of 2 jumps back twice, so the body is
                    // heard three times; at 0 the song runs on. With no loop start noted it does
                    // nothing.
                    if (e.data2 == 30 && p.loop.set) {
                        if (!p.loop_counted) {
                            jump_to_loop(p);
                            return true;
                        }
                        if (p.loop_count > 0) {
                            --p.loop_count;
                            jump_to_loop(p);
                            return true;
                        }
                    }
                    return false;
                default: return false;
            }
        case SeqEventKind::PitchBend: {
            // Maps 0 to -1, 8192 to 0 and 16383 to just under 1. The bend is stored for later
            // notes and also applied to the channel's current voices, those in release included.
            const double bend = (static_cast<double>(e.bend) - 8192.0) / 8192.0;
            p.channels[e.channel].pitch_bend = bend;
            for (Voice& v : p.pool.voices) {
                if (v.state != VoiceState::Idle && v.channel == e.channel) v.pitch_step = bent_step(v, bend);
            }
            return false;
        }
        case SeqEventKind::Tempo: p.tempo = e.tempo; return false;
        case SeqEventKind::EndOfTrack:
            // The voices are not cut off here: they play on, and is_finished waits until they are
            // idle.
            if (!p.repeat) {
                p.ended = true;
                return false;
            }
            // A restart resets the position, the tempo and the loop. Channel programs, volumes,
            // pans and bends carry over, and voices still sounding play on.
            p.next_event = 0;
            p.current_tick = 0;
            p.tempo = p.initial_tempo;
            p.loop = {};
            p.loop_counted = false;
            return true;
    }
    return false;
}

void run_due_events(MusicPlayer& p) {
    int jumps = 0;
    // Events on the same tick have a wait of 0 between them, so one call can run a whole chord.
    while (p.sample_countdown <= 0 && !p.ended) {
        const std::vector<SeqEvent>& events = events_of(p);
        if (p.next_event >= events.size()) {
            p.ended = true;
            break;
        }
        // The index moves on and the tick is set before the event runs, because a loop jump or a
        // restart overwrites both.
        const SeqEvent e = events[p.next_event++];
        p.current_tick = e.time;
        if (run_event(p, e) && ++jumps > kMaxJumpsPerFrame) {
            p.ended = true;
            release_all(p.pool);
            break;
        }
        // Added, not assigned: with -0.4 left over and a wait of 100.5 the countdown becomes
        // 100.1, so the rounding to whole frames does not build up. Being worked out after the
        // event, the wait already follows a new tempo or a jump.
        p.sample_countdown += samples_to_next_event(p);
    }
}

}  // namespace

MusicPlayer new_music_player(SharedSequence song, vab::SharedBank bank, bool repeat) {
    MusicPlayer p;
    if (!song) song = std::make_shared<const Sequence>();
    p.initial_tempo = song->initial_tempo;
    p.ticks_per_quarter = song->ticks_per_quarter;
    p.tempo = song->initial_tempo;
    p.song = std::move(song);
    p.bank = std::move(bank);
    p.repeat = repeat;
    // Has to come last, as it reads the song, the tempo and the ticks per quarter set above.
    p.sample_countdown = samples_to_next_event(p);
    return p;
}

MusicPlayer new_music_player(Sequence song, vab::SharedBank bank, bool repeat) {
    return new_music_player(std::make_shared<const Sequence>(std::move(song)), std::move(bank), repeat);
}

double samples_to_next_event(const MusicPlayer& p) {
    const std::vector<SeqEvent>& events = events_of(p);
    // With no event left the wait is infinite, so the countdown no longer limits a run.
    if (p.next_event >= events.size()) return std::numeric_limits<double>::infinity();
    // The tempo is in microseconds per quarter note: 500000 with 480 ticks makes a tick 1/960 of a
    // second. Zero ticks per quarter count as 1 to keep the division valid.
    const double per_tick =
        static_cast<double>(p.tempo) * kSampleRate / 1'000'000.0 / std::max<std::uint16_t>(p.ticks_per_quarter, 1);
    // The subtraction is done in 64 bits, so an event earlier than the current tick is due at once
    // instead of wrapping into a huge wait.
    const std::int64_t ticks =
        std::max<std::int64_t>(0, std::int64_t{events[p.next_event].time} - std::int64_t{p.current_tick});
    return per_tick * static_cast<double>(ticks);
}

void render_stereo(MusicPlayer& p, std::span<std::int16_t> frames) {
    // An odd value at the end of the span is not written.
    const std::size_t n = frames.size() / 2;
    std::int64_t sums[2 * kBlockFrames];
    for (std::size_t f = 0; f < n;) {
        run_due_events(p);
        // The countdown falls by one a frame; the next event runs before the
        // first frame that starts with the countdown at or below 0. Until
        // then the voices render without interruption.
        std::size_t run = std::min(n - f, kBlockFrames);
        if (!p.ended && p.sample_countdown < static_cast<double>(run)) {
            // A countdown of 2.3 gives a run of 3 and leaves -0.7, so the event runs before the
            // fourth frame. The floor of 1 makes sure that the loop moves on.
            run = static_cast<std::size_t>(std::max(1.0, std::ceil(p.sample_countdown)));
        }
        mix_block(p.pool, sums, run);
        store_clamped(sums, frames.data() + 2 * f, run);
        p.sample_countdown -= static_cast<double>(run);
        f += run;
    }
}

bool is_finished(const MusicPlayer& p) {
    return p.ended && std::all_of(p.pool.voices.begin(), p.pool.voices.end(),
                                  [](const Voice& v) { return v.state == VoiceState::Idle; });
}

// ---------------------------------------------------------------------------
// The effects synthesiser

EffectsSynth new_effects_synth() { return EffectsSynth{}; }

std::uint32_t trigger_effect(EffectsSynth& synth, std::uint8_t slot, std::uint8_t code) {
    // Slots 0, 1 and 8 split the code: 0x25 is program 2 and note 5 + 60 = 65. Slots 3 to 7 use
    // program 0 and take the whole code as the note. Other slots start nothing and return an empty
    // mask.
    switch (slot) {
        case 0:
        case 1:
        case 8: return play_effect(synth, slot, (code >> 4) & 15, static_cast<std::uint8_t>((code & 15) + 60));
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: return play_effect(synth, slot, 0, code);
        default: return 0;
    }
}

std::uint32_t play_effect(EffectsSynth& synth, std::uint8_t slot, std::uint32_t program, std::uint8_t note) {
    if (slot >= kBankSlotCount || !synth.banks[slot]) return 0;
    const vab::SharedBank& bank = synth.banks[slot];
    if (program >= bank->tone_sets.size() || program >= vab::kProgramCount) return 0;
    const vab::VabToneSet& set = bank->tone_sets[program];
    const vab::VabProgram& prog = bank->programs[program];

    std::uint32_t mask = 0;
    for (const vab::VabTone& tone : set.tones) {
        // An effect tone answers to exactly one note, its max_note, and not to a range. Tones that
        // share it start together.
        if (tone.max_note != note || tone.sample_number <= 0) continue;

        // The search goes round from rotation and takes the first voice that is idle, releasing or
        // off. If all are busy, the one at rotation is overwritten whatever its priority.
        std::size_t chosen = synth.rotation + kFirstEffectVoice;
        for (std::size_t k = 0; k < kEffectVoiceCount; ++k) {
            const std::size_t i = (synth.rotation + k) % kEffectVoiceCount + kFirstEffectVoice;
            const Voice& v = synth.pool.voices[i];
            if (v.state == VoiceState::Idle || v.phase == EnvelopePhase::Release || v.phase == EnvelopePhase::Off) {
                chosen = i;
                break;
            }
        }
        synth.rotation = static_cast<std::uint32_t>((chosen - 9) % kEffectVoiceCount);

        // The same scale as in note_on, with velocity and channel volume at full: with each volume
        // at 127 this is 127 * 129 = 16383. There is no channel pan here.
        const std::int64_t vol = std::int64_t{tone.volume} * prog.volume * 129 * bank->master_volume / 16129;
        std::int64_t left = vol;
        std::int64_t right = vol;
        apply_pan(left, right, tone.pan);
        apply_pan(left, right, prog.pan);

        Voice v = tone_voice(tone, bank, kEffectChannel, note);
        v.left_volume = squared_volume(left);
        v.right_volume = squared_volume(right);
        v.base_pitch = tone_base_pitch(tone, note);
        v.pitch_step = pitch(v.base_pitch);
        // Stamped by hand, because the voice goes straight into its slot and not through
        // start_voice.
        v.start_time = synth.pool.sample_clock;
        synth.pool.voices[chosen] = std::move(v);
        mask |= std::uint32_t{1} << chosen;
    }
    return mask;
}

void release_all(EffectsSynth& synth) { release_all(synth.pool); }

void fade_voices(EffectsSynth& synth, std::uint32_t mask) {
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        Voice& v = synth.pool.voices[i];
        // Bit i stands for voice i, as in the mask from play_effect. The bits name slots, not
        // effects: a slot that another effect has taken since is faded as well.
        if (!(mask & (std::uint32_t{1} << i)) || v.state == VoiceState::Idle) continue;
        // Fade and release run side by side, and whichever ends first silences the voice. Fading a
        // voice again restarts its countdown.
        v.state = VoiceState::Fading;
        v.fade_countdown = kFadeLength;
        v.fade_length = kFadeLength;
        if (v.phase != EnvelopePhase::Off) go_to_release(v);
    }
}

void mix_stereo_i16(EffectsSynth& synth, std::span<std::int16_t> frames) {
    const std::size_t n = frames.size() / 2;
    std::int64_t sums[2 * kBlockFrames];
    for (std::size_t f = 0; f < n;) {
        // The run is capped at the size of sums. With no events to wait for, nothing else splits
        // it.
        const std::size_t run = std::min(n - f, kBlockFrames);
        mix_block(synth.pool, sums, run);
        store_clamped(sums, frames.data() + 2 * f, run);
        f += run;
    }
}

void copy_banks(EffectsSynth& synth, const vab::BankList& list) {
    for (const auto& [slot, bank] : list.entries) {
        // Slots missing from the list keep their bank, and numbers out of range are skipped. A
        // playing voice reads the bank noted in the voice itself, so a new one affects just the
        // effects triggered later.
        if (slot < kBankSlotCount) synth.banks[slot] = bank;
    }
}

std::uint32_t SharedEffectsSynth::trigger_effect(std::uint8_t slot, std::uint8_t code) {
    // Held for the whole call, so a trigger waits for a running mix instead of changing the pool
    // in the middle of it. The music:: prefix below is needed because the member hides the free
    // function of the same name.
    std::lock_guard lock(mutex_);
    return music::trigger_effect(synth_, slot, code);
}

void SharedEffectsSynth::release_all() {
    std::lock_guard lock(mutex_);
    music::release_all(synth_);
}

void SharedEffectsSynth::fade_voices(std::uint32_t mask) {
    std::lock_guard lock(mutex_);
    music::fade_voices(synth_, mask);
}

void SharedEffectsSynth::copy_banks(const vab::BankList& list) {
    std::lock_guard lock(mutex_);
    music::copy_banks(synth_, list);
}

void SharedEffectsSynth::mix_stereo_i16(std::span<std::int16_t> frames) {
    std::lock_guard lock(mutex_);
    music::mix_stereo_i16(synth_, frames);
}

}  // namespace kq::music
