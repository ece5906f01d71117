// XA ADPCM: the coding byte and the decoding of sound groups.
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/movie/movie.hpp"

namespace kq::movie {
namespace {

using Samples = std::vector<std::int16_t>;

// One 128-byte sound group: unit i takes parameter byte params[i] and the
// 4-bit sample nibbles[i] at every position j.
Bytes sound_group(const std::array<std::uint8_t, 8>& params, const std::array<std::uint8_t, 8>& nibbles) {
    // Zero fill matters: bytes 0 to 3 and 12 to 15 are not written below, so they stay 0, and the
    // nibble merge starts from clean bytes.
    Bytes g(kXaGroupSize, 0);
    for (int i = 0; i < 8; ++i) {
        // Parameters sit at bytes 4 to 11, one per unit.
        g[4 + static_cast<std::size_t>(i)] = params[static_cast<std::size_t>(i)];
        for (int j = 0; j < 28; ++j) {
            // The samples form 28 rows of four bytes from offset 16, and units 2k and 2k + 1 share
            // a byte. Unit 5 at j = 3 lands in byte 16 + 12 + 2 = 30; the last byte used is 16 +
            // 108 + 3 = 127.
            std::uint8_t& byte = g[16 + 4 * static_cast<std::size_t>(j) + static_cast<std::size_t>(i / 2)];
            const std::uint8_t n = nibbles[static_cast<std::size_t>(i)] & 0x0f;
            // Even units take the low nibble and odd units the high one. The other half is kept,
            // since the neighbouring unit has its sample there.
            byte = static_cast<std::uint8_t>((i & 1) ? (byte & 0x0f) | (n << 4) : (byte & 0xf0) | n);
        }
    }
    return g;
}

Bytes uniform_group(std::uint8_t param, std::uint8_t nibble) {
    std::array<std::uint8_t, 8> p;
    std::array<std::uint8_t, 8> n;
    p.fill(param);
    n.fill(nibble);
    return sound_group(p, n);
}

// Returns the samples of this call alone, while history is updated in place, so passing the same
// object again continues the stream.
Samples decode(XaHistory& history, std::uint8_t coding, const Bytes& data) {
    Samples out;
    decode_xa_adpcm(history, coding, data, out);
    return out;
}

TEST(XaFormat, CodingByteGivesRateAndChannels) {
    struct Case {
        std::uint8_t coding;
        std::uint32_t rate;
        std::uint16_t channels;
    };
    // The low two bits mean stereo only when they equal 1: 0x02 and 0x03 come out mono. Bit 2
    // selects 18900 Hz, and 0x0c shows that bit 3 does not disturb this. 0xc1 gives the same
    // result as 0x01, so the top two bits have no effect.
    for (const Case c : {Case{0x00, 37800, 1}, Case{0x01, 37800, 2}, Case{0x05, 18900, 2}, Case{0x02, 37800, 1},
                         Case{0x03, 37800, 1}, Case{0x04, 18900, 1}, Case{0x0c, 18900, 1}, Case{0xc1, 37800, 2}}) {
        SCOPED_TRACE(c.coding);
        auto f = xa_format(c.coding);
        ASSERT_TRUE(f) << f.error().message;
        EXPECT_EQ(f->sample_rate, c.rate);
        EXPECT_EQ(f->channels, c.channels);
    }
}

TEST(XaFormat, EightBitSamplesAreRefused) {
    // Either of bits 4 and 5 is enough for refusal: 0x10 sets only bit 4, 0x25 only bit 5 and 0x31
    // both.
    for (const auto& [coding, message] : {std::pair<std::uint8_t, std::string>{0x10, "XA coding 0x10: 8-bit samples"},
                                          {0x25, "XA coding 0x25: 8-bit samples"},
                                          {0x31, "XA coding 0x31: 8-bit samples"}}) {
        auto f = xa_format(coding);
        ASSERT_FALSE(f);
        EXPECT_EQ(f.error().message, message);
    }
}

TEST(XaDecode, FiltersShiftsAndClamping) {
    // Mono, every unit alike, from zero history: the first samples of unit 0.
    struct Case {
        const char* what;
        std::uint8_t param;
        std::uint8_t nibble;
        std::vector<std::int16_t> first;
    };
    // The high nibble's low two bits pick the filter and the low nibble the shift. For 0x1c with
    // nibble 7, each sample adds (60 * s1 + 32) >> 6 to 7: 7, then 7 + 7 = 14, 7 + 13 = 20, 7 + 19
    // = 26. Filters 2 and 3 also use the sample before last. Negative sums round down: in the 0x2c
    // case (115 * -8 + 32) >> 6 is -14, which gives -22.
    const Case cases[] = {
        {"filter 1, shift 12", 0x1c, 7, {7, 14, 20, 26}},
        {"shift 13 acts as 12", 0x1d, 7, {7, 14, 20, 26}},
        {"bits 6-7 are ignored", 0xdc, 7, {7, 14, 20, 26}},
        {"filter 3, shift 15 acts as 12", 0x3f, 7, {7, 18, 29}},
        {"filter 2, shift 12, negative", 0x2c, 0x8, {-8, -22, -41}},
        {"filter 0, shift 0", 0x00, 0x1, {4096, 4096, 4096}},
        {"clamps high, clamped value is history", 0x10, 7, {28672, 32767, 32767}},
        {"clamps low", 0x10, 8, {-32768, -32768, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XaHistory history;
        const Samples out = decode(history, 0x00, uniform_group(c.param, c.nibble));
        // Eight units of 28 samples make 224. The assertion also guards the iterator range taken
        // from the front of out.
        ASSERT_EQ(out.size(), 224u);
        EXPECT_EQ(Samples(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first);
    }
}

TEST(XaDecode, SilenceStaysSilentAndLeavesHistoryAtZero) {
    XaHistory history;
    // 224 is the total over both channels, 112 samples for each.
    const Samples out = decode(history, 0x01, uniform_group(0x00, 0));
    EXPECT_EQ(out, Samples(224, 0));
    EXPECT_EQ(history, XaHistory{});
}

// In stereo, even units feed the left channel and odd units the right, interleaved, so a pair of
// units fills 56 samples. In mono the eight units follow one another in a single channel.
TEST(XaDecode, StereoPairsUnitsAndMonoChainsThem) {
    // Filter 0, shift 12: each unit repeats its own nibble value.
    const std::array<std::uint8_t, 8> params{0x0c, 0x0c, 0x0c, 0x0c, 0x0c, 0x0c, 0x0c, 0x0c};
    const std::array<std::uint8_t, 8> nibbles{0, 1, 2, 3, 4, 5, 6, 7};
    const Bytes group = sound_group(params, nibbles);

    XaHistory stereo;
    const Samples s = decode(stereo, 0x01, group);
    ASSERT_EQ(s.size(), 224u);
    for (std::size_t pair = 0; pair < 4; ++pair) {
        for (std::size_t j = 0; j < 28; ++j) {
            // Pair 2 begins at index 112, where unit 4 gives the left sample 4 and unit 5 the
            // right sample 5 at index 113.
            EXPECT_EQ(s[pair * 56 + 2 * j], static_cast<std::int16_t>(2 * pair)) << pair << " " << j;
            EXPECT_EQ(s[pair * 56 + 2 * j + 1], static_cast<std::int16_t>(2 * pair + 1)) << pair << " " << j;
        }
    }
    EXPECT_EQ(stereo.channel[0], (XaChannelHistory{6, 6}));
    EXPECT_EQ(stereo.channel[1], (XaChannelHistory{7, 7}));

    XaHistory mono;
    const Samples m = decode(mono, 0x00, group);
    ASSERT_EQ(m.size(), 224u);
    for (std::size_t i = 0; i < 224; ++i) EXPECT_EQ(m[i], static_cast<std::int16_t>(i / 28)) << i;
    EXPECT_EQ(mono.channel[0], (XaChannelHistory{7, 7}));
    // Mono decoding leaves the second channel's history untouched.
    EXPECT_EQ(mono.channel[1], XaChannelHistory{});
}

TEST(XaDecode, HistoryCarriesAcrossGroupsAndCalls) {
    // Unit 7 of the first group leaves s1 = s2 = 7; filter 1 in the next
    // group starts from it: 0 + ((60 * 7 + 32) >> 6) = 7.
    XaHistory history;
    decode(history, 0x00, uniform_group(0x0c, 7));
    const Samples next = decode(history, 0x00, uniform_group(0x1c, 0));
    EXPECT_EQ(Samples(next.begin(), next.begin() + 3), (Samples{7, 7, 7}));

    // Stereo keeps a history per channel: left rises, right falls.
    XaHistory both;
    const std::array<std::uint8_t, 8> params{0x0c, 0x0c, 0x0c, 0x0c, 0x0c, 0x0c, 0x0c, 0x0c};
    // Nibble 8 is the signed value -8, so the right channel ends on -8.
    decode(both, 0x01, sound_group(params, {7, 8, 7, 8, 7, 8, 7, 8}));
    EXPECT_EQ(both.channel[0], (XaChannelHistory{7, 7}));
    EXPECT_EQ(both.channel[1], (XaChannelHistory{-8, -8}));
    const Samples carried = decode(both, 0x01, uniform_group(0x1c, 0));
    // The right channel starts at (60 * -8 + 32) >> 6 = -7 and stays there, because (60 * -7 + 32)
    // >> 6 rounds down to -7 again.
    EXPECT_EQ(Samples(carried.begin(), carried.begin() + 4), (Samples{7, -7, 7, -7}));
}

TEST(XaDecode, DecodesOnlyWholeGroupsAndAtMostEighteen) {
    struct Case {
        std::size_t bytes;
        std::size_t groups;
    };
    for (const Case c :
         {Case{7 * 128, 7}, Case{14 * 128, 14}, Case{20 * 128, 18}, Case{7 * 128 + 127, 7}, Case{127, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.bytes);
        Bytes data;
        for (std::size_t g = 0; g < 20; ++g) {
            // Filter 0 makes a group repeat its own number modulo 8, so the last sample tells
            // which group was decoded last.
            const Bytes group = uniform_group(0x0c, static_cast<std::uint8_t>(g % 8));
            data.insert(data.end(), group.begin(), group.end());
        }
        // The buffer holds 20 groups, the largest case, so this only ever cuts. A cut of 7 * 128 +
        // 127 leaves a partial eighth group, which must give no samples.
        data.resize(c.bytes);
        XaHistory history;
        Samples out{-1};  // decoded samples are appended
        decode_xa_adpcm(history, 0x00, data, out);
        ASSERT_EQ(out.size(), 1 + c.groups * 224);
        // With no groups, c.groups - 1 would wrap around, and out holds only its initial -1. For
        // 18 groups the last value is 17 % 8 = 1.
        if (c.groups > 0) {
            EXPECT_EQ(out.back(), static_cast<std::int16_t>((c.groups - 1) % 8));
        }
    }
}

TEST(XaDecode, ParameterCopiesAreNotRead) {
    Bytes group = uniform_group(0x1c, 7);
    const Samples clean = [&] {
        XaHistory h;
        return decode(h, 0x00, group);
    }();
    // 0x3b would select filter 3 and shift 11, so the output would change if any of these bytes
    // were used as a parameter.
    for (std::size_t i : {0u, 1u, 2u, 3u, 12u, 13u, 14u, 15u}) group[i] = 0x3b;
    // A new history is needed here, since one carried over from the first decode would alter the
    // samples by itself.
    XaHistory h;
    EXPECT_EQ(decode(h, 0x00, group), clean);
}

}  // namespace
}  // namespace kq::movie
