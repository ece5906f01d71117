// STR movies: sector classification, frame assembly and frame decoding.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "formats/movie/movie.hpp"
#include "support/counting_bytes.hpp"
#include "support/disc_builder.hpp"
#include "support/str_builder.hpp"

namespace kq::movie {
namespace {

using disc::RawSector;

// A video sector whose chunk bytes all equal `fill`.
RawSector video(std::uint16_t chunk, std::uint16_t count, std::uint32_t frame, std::uint8_t fill,
                std::uint16_t width = 32, std::uint16_t height = 16) {
    const Bytes data(kStrChunkSize, fill);
    return test::make_str_video_sector(0, chunk, count, frame, static_cast<std::uint32_t>(count) * 2016, width, height,
                                       data);
}

RawSector audio(std::uint8_t coding, const Bytes& data) { return test::make_str_audio_sector(0, coding, data); }

Bytes chunk_bytes(std::uint8_t fill) { return Bytes(kStrChunkSize, fill); }

// ---------------------------------------------------------------------------
// Classification

TEST(StrClassify, SortsSectorsByModeSubmodeAndMagic) {
    enum class Kind { Video, Audio, Other };
    struct Case {
        const char* what;
        RawSector sector;
        Kind kind;
    };
    Bytes pcm(kXaSectorDataSize, 0x5a);
    RawSector mode1 = video(0, 1, 1, 1);
    mode1[15] = 1;
    RawSector wrong_magic0 = video(0, 1, 1, 1);
    wrong_magic0[24] = 0x61;
    RawSector wrong_magic1 = video(0, 1, 1, 1);
    wrong_magic1[27] = 0x00;
    RawSector audio_with_magic = video(0, 1, 1, 1);
    audio_with_magic[18] = 0x0c;  // audio and data bits together: audio wins
    const Case cases[] = {
        {"video, submode 0x48", video(0, 1, 1, 1), Kind::Video},
        {"video, data bit alone", test::make_str_video_sector(0, 0, 1, 1, 0, 16, 16, chunk_bytes(1), 0x08),
         Kind::Video},
        {"audio, submode 0x64", audio(0x01, pcm), Kind::Audio},
        {"audio, last sector 0xe4", test::make_str_audio_sector(0, 0x01, pcm, 0xe4), Kind::Audio},
        {"not mode 2", mode1, Kind::Other},
        {"first magic word differs", wrong_magic0, Kind::Other},
        {"second magic word differs", wrong_magic1, Kind::Other},
        {"no data bit", test::make_str_video_sector(0, 0, 1, 1, 0, 16, 16, chunk_bytes(1), 0x40), Kind::Other},
        {"audio and data bits", audio_with_magic, Kind::Audio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StrSector s = classify_sector(c.sector);
        EXPECT_EQ(s.index(), static_cast<std::size_t>(c.kind));
    }
}

TEST(StrClassify, ReadsVideoHeaderAndAudioData) {
    const Bytes chunk = test::counting(kStrChunkSize, 0, 7);
    const RawSector v = test::make_str_video_sector(0, 3, 9, 0x01020304, 15448, 320, 240, chunk);
    const StrSector s = classify_sector(v);
    const auto* vid = std::get_if<StrVideo>(&s);
    ASSERT_NE(vid, nullptr);
    EXPECT_EQ(vid->chunk_number, 3);
    EXPECT_EQ(vid->chunk_count, 9);
    EXPECT_EQ(vid->frame_number, 0x01020304u);
    EXPECT_EQ(vid->width, 320);
    EXPECT_EQ(vid->height, 240);
    EXPECT_EQ(Bytes(vid->data.begin(), vid->data.end()), chunk);

    const Bytes pcm = test::counting(kXaSectorDataSize, 1, 13);
    const RawSector a = test::make_str_audio_sector(0, 0x05, pcm);
    const StrSector t = classify_sector(a);
    const auto* aud = std::get_if<StrAudio>(&t);
    ASSERT_NE(aud, nullptr);
    EXPECT_EQ(aud->coding, 0x05);
    EXPECT_EQ(Bytes(aud->data.begin(), aud->data.end()), pcm);
}

// ---------------------------------------------------------------------------
// Assembly

// The fill byte of each chunk of a frame's bitstream.
std::vector<std::uint8_t> chunk_fills(const StrFrame& f) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < f.bitstream.size(); at += kStrChunkSize) out.push_back(f.bitstream[at]);
    return out;
}

TEST(StrAssembly, FramesAcrossInterleavedSectors) {
    struct Case {
        const char* what;
        std::vector<RawSector> sectors;
        // (frame number, completing sector, chunk fills) of each frame
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::vector<std::uint8_t>>> frames;
    };
    const Bytes pcm(kXaSectorDataSize, 0);
    RawSector other = video(0, 1, 9, 9);
    other[15] = 1;
    const Case cases[] = {
        {"two frames with sound and other sectors between chunks",
         {audio(0x01, pcm), video(0, 2, 1, 10), other, video(1, 2, 1, 11), audio(0x01, pcm), video(0, 2, 2, 20),
          video(1, 2, 2, 21)},
         {{1, 3, {10, 11}}, {2, 6, {20, 21}}}},
        {"a new frame number drops the frame in progress; its late chunk never completes",
         {video(0, 2, 5, 50), video(0, 2, 6, 60), video(1, 2, 6, 61), video(1, 2, 5, 51)},
         {{6, 2, {60, 61}}}},
        {"a new chunk count restarts the frame",
         {video(0, 2, 7, 70), video(1, 3, 7, 71), video(0, 3, 7, 72), video(2, 3, 7, 73)},
         {{7, 3, {72, 71, 73}}}},
        {"chunks out of order are put in chunk order",
         {video(2, 3, 1, 12), video(0, 3, 1, 10), video(1, 3, 1, 11)},
         {{1, 2, {10, 11, 12}}}},
        {"a repeated chunk replaces the earlier copy",
         {video(0, 2, 1, 10), video(0, 2, 1, 99), video(1, 2, 1, 11)},
         {{1, 2, {99, 11}}}},
        {"a chunk number equal to the count is ignored",
         {video(0, 2, 1, 10), video(2, 2, 1, 12), video(1, 2, 1, 11)},
         {{1, 2, {10, 11}}}},
        {"a frame incomplete at the end is dropped", {video(0, 1, 1, 10), video(0, 2, 2, 20)}, {{1, 0, {10}}}},
        {"a count of zero never completes", {video(0, 0, 1, 10), video(1, 0, 1, 11)}, {}},
        {"a hostile count waits for chunks that never come", {video(0, 65535, 1, 10), video(65534, 65535, 1, 11)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto movie = read_str_stream(c.sectors);
        ASSERT_TRUE(movie) << movie.error().message;
        ASSERT_EQ(movie->frames.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const auto& [number, sector, fills] = c.frames[i];
            EXPECT_EQ(movie->frames[i].frame_number, number);
            EXPECT_EQ(movie->frames[i].sector_index, sector);
            EXPECT_EQ(movie->frames[i].bitstream.size(), fills.size() * kStrChunkSize);
            EXPECT_EQ(chunk_fills(movie->frames[i]), fills);
        }
    }
}

TEST(StrAssembly, FrameSizeComesFromItsFirstSector) {
    const std::vector<RawSector> sectors = {video(0, 2, 1, 1, 320, 240), video(1, 2, 1, 2, 16, 16)};
    auto movie = read_str_stream(sectors);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->frames.size(), 1u);
    EXPECT_EQ(movie->frames[0].width, 320);
    EXPECT_EQ(movie->frames[0].height, 240);
}

TEST(StrAssembly, SoundOfAllAudioSectorsWithOneHistory) {
    test::XaEncoder encoder(0x01);
    const auto tone = test::test_tone(37800, 2, 0.25);
    const Bytes first = encoder.encode_sector(std::span(tone).first(test::kXaSamplesPerSector));
    const Bytes second = encoder.encode_sector(std::span(tone).subspan(test::kXaSamplesPerSector));
    // The last audio sector's format is the one returned.
    const std::vector<RawSector> sectors = {audio(0x01, first), video(0, 1, 1, 1), audio(0x05, second)};
    auto movie = read_str_stream(sectors);
    ASSERT_TRUE(movie) << movie.error().message;
    XaHistory history;
    std::vector<std::int16_t> expected;
    decode_xa_adpcm(history, 0x01, first, expected);
    decode_xa_adpcm(history, 0x05, second, expected);
    EXPECT_EQ(movie->samples, expected);
    EXPECT_EQ(movie->sample_rate, 18900u);
    EXPECT_EQ(movie->channels, 2u);
    EXPECT_EQ(movie->frames.size(), 1u);
}

TEST(StrAssembly, SilentMovieAndUnusableSound) {
    auto silent = read_str_stream(std::vector<RawSector>{video(0, 1, 1, 1)});
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->samples.empty());
    EXPECT_EQ(silent->sample_rate, 0u);
    EXPECT_EQ(silent->channels, 0u);

    const Bytes pcm(kXaSectorDataSize, 0);
    auto bad = read_str_stream(std::vector<RawSector>{audio(0x01, pcm), video(0, 1, 1, 1), audio(0x11, pcm)});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "XA coding 0x11: 8-bit samples");

    auto empty = read_str_stream({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->frames.empty());
}

// ---------------------------------------------------------------------------
// Frame decoding

using Rgb = std::array<std::uint8_t, 3>;

Rgb pixel(const Bytes& rgba, std::uint16_t width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// Version 2 DC-only blocks: coefficient 0 = 2 d, so the block's value is d / 4.
void v2_dc_block(test::BitWriter& w, int d) {
    w.put(static_cast<std::uint32_t>(d) & 0x3ff, 10);
    w.put(0b10, 2);
}

// One version 2 macroblock whose blocks are flat: Cr, Cb and the four Y.
void v2_flat_macroblock(test::BitWriter& w, int cr, int cb, std::array<int, 4> y) {
    v2_dc_block(w, cr * 4);
    v2_dc_block(w, cb * 4);
    for (int v : y) v2_dc_block(w, v * 4);
}

TEST(StrDecode, FlatBlocksGiveFlatColours) {
    // Y 25, Cr 10, Cb -6: Y' = 153; red 153 + 14.02, green 153 + 2.06 - 7.14,
    // blue 153 - 10.63.
    test::BitWriter w;
    v2_flat_macroblock(w, 10, -6, {25, 25, 25, 25});
    const Bytes frame = test::mdec_frame(2, 1, w.finish());
    auto rgba = decode_frame(frame, 16, 16);
    ASSERT_TRUE(rgba) << rgba.error().message;
    ASSERT_EQ(rgba->size(), 16u * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(pixel(*rgba, 16, x, y), (Rgb{167, 148, 142})) << x << "," << y;
            EXPECT_EQ((*rgba)[(static_cast<std::size_t>(y) * 16 + static_cast<std::size_t>(x)) * 4 + 3], 255);
        }
    }
}

TEST(StrDecode, MacroblocksRunDownColumnsAndAreCroppedAtTheEdges) {
    // A 24 x 20 frame: two columns of two macroblocks, each of its own grey;
    // in each, Y1..Y4 cover the quadrants top left, top right, bottom left,
    // bottom right.
    test::BitWriter w;
    v2_flat_macroblock(w, 0, 0, {-100, -90, -80, -70});  // column 0, top
    v2_flat_macroblock(w, 0, 0, {-60, -50, -40, -30});   // column 0, bottom
    v2_flat_macroblock(w, 0, 0, {0, 10, 20, 30});        // column 1, top
    v2_flat_macroblock(w, 0, 0, {40, 50, 60, 127});      // column 1, bottom
    const Bytes frame = test::mdec_frame(2, 1, w.finish());
    auto rgba = decode_frame(frame, 24, 20);
    ASSERT_TRUE(rgba) << rgba.error().message;
    ASSERT_EQ(rgba->size(), 24u * 20 * 4);
    auto grey = [&](int x, int y) {
        const Rgb p = pixel(*rgba, 24, x, y);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        return p[0] - 128;
    };
    EXPECT_EQ(grey(0, 0), -100);
    EXPECT_EQ(grey(8, 7), -90);
    EXPECT_EQ(grey(7, 8), -80);
    EXPECT_EQ(grey(15, 15), -70);
    EXPECT_EQ(grey(0, 16), -60);
    EXPECT_EQ(grey(8, 19), -50);
    // Column 1 shows only its left 8 pixels: Y1 and Y3.
    EXPECT_EQ(grey(16, 0), 0);
    EXPECT_EQ(grey(23, 7), 0);
    EXPECT_EQ(grey(23, 8), 20);
    EXPECT_EQ(grey(16, 15), 20);
    EXPECT_EQ(grey(23, 16), 40);
    EXPECT_EQ(grey(16, 19), 40);
}

TEST(StrDecode, ChromaSamplesCoverTwoByTwoPixels) {
    // Cr with one AC coefficient at scan position 1 (natural (0, 1)), level
    // 40 by escape: (40 * 1 * 16 + 4) / 8 = 80, a horizontal cosine of
    // amplitude 14 across the chroma block; Cb and Y flat at 0.
    test::BitWriter w;
    w.put(0, 10);
    w.put(0b000001, 6);
    w.put(0, 6);
    w.put(40, 10);
    w.put(0b10, 2);
    for (int i = 0; i < 5; ++i) v2_dc_block(w, 0);
    auto rgba = decode_frame(test::mdec_frame(2, 1, w.finish()), 16, 16);
    ASSERT_TRUE(rgba) << rgba.error().message;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(pixel(*rgba, 16, x, y), pixel(*rgba, 16, x ^ 1, y)) << x << "," << y;
            EXPECT_EQ(pixel(*rgba, 16, x, y), pixel(*rgba, 16, x, 0)) << x << "," << y;
        }
    }
    // Cr 14 at the left: red round(128 + 19.63), green round(128 - 10.0).
    EXPECT_EQ(pixel(*rgba, 16, 0, 0), (Rgb{148, 118, 128}));
    EXPECT_EQ(pixel(*rgba, 16, 15, 0), (Rgb{108, 138, 128}));
}

TEST(StrDecode, Version3DcPredictorsCarryOver) {
    // Chroma size 0 (00) keeps Cr = Cb = 0. Luminance: size 3 with 100 adds
    // 4, size 0 (100) keeps, size 3 with 011 subtracts 4; the value of a flat
    // block is the predictor (coefficient 0 = 8 p).
    test::BitWriter w;
    auto chroma_zero = [&] {
        w.put(0b00, 2);
        w.put(0b10, 2);
    };
    auto luma = [&](std::uint32_t code, int length) {
        w.put(code, length);
        w.put(0b10, 2);
    };
    // Macroblock 1 (top): +4, keep, -4, +4 +... predictor 4, 4, 0, 4.
    chroma_zero();
    chroma_zero();
    luma(0b101'100, 6);
    luma(0b100, 3);
    luma(0b101'011, 6);
    luma(0b101'100, 6);
    // Macroblock 2 (below): the Y predictor goes on from 4; size 1 (00) with
    // bit 1 adds 1, with bit 0 subtracts 1; size 2 (01) with 10 adds 2.
    chroma_zero();
    chroma_zero();
    luma(0b00'1, 3);   // 5
    luma(0b00'0, 3);   // 4
    luma(0b01'10, 4);  // 6
    luma(0b01'01, 4);  // 6 - 2 = 4
    const Bytes frame = test::mdec_frame(3, 1, w.finish());
    auto rgba = decode_frame(frame, 16, 32);
    ASSERT_TRUE(rgba) << rgba.error().message;
    auto grey = [&](int x, int y) { return pixel(*rgba, 16, x, y)[0] - 128; };
    EXPECT_EQ(grey(0, 0), 4);
    EXPECT_EQ(grey(8, 0), 4);
    EXPECT_EQ(grey(0, 8), 0);
    EXPECT_EQ(grey(8, 8), 4);
    EXPECT_EQ(grey(0, 16), 5);
    EXPECT_EQ(grey(8, 16), 4);
    EXPECT_EQ(grey(0, 24), 6);
    EXPECT_EQ(grey(8, 24), 4);
}

TEST(StrDecode, LuminanceAndColoursClamp) {
    // Version 3 reaches values a 10-bit DC cannot: Cr 255 (chroma size 8),
    // Y 255, 0, -255, -255 (luminance size 8 codes and a size 0).
    test::BitWriter w;
    w.put(0b11111110, 8);
    w.put(0xff, 8);
    w.put(0b10, 2);
    w.put(0b00, 2);  // Cb size 0
    w.put(0b10, 2);
    for (const std::uint32_t v : {0xffu, 0x00u, 0x00u}) {
        w.put(0b1111110, 7);
        w.put(v, 8);
        w.put(0b10, 2);
    }
    w.put(0b100, 3);
    w.put(0b10, 2);
    auto rgba = decode_frame(test::mdec_frame(3, 1, w.finish()), 16, 16);
    ASSERT_TRUE(rgba) << rgba.error().message;
    // Y 255 counts as 127 (Y' 255): green 255 - 0.7143 * 255 = 72.85; Y -255
    // as -128 (Y' 0): red 0 + 1.402 * 255 clamps to 255.
    EXPECT_EQ(pixel(*rgba, 16, 0, 0), (Rgb{255, 73, 255}));
    EXPECT_EQ(pixel(*rgba, 16, 8, 0), (Rgb{255, 0, 128}));
    EXPECT_EQ(pixel(*rgba, 16, 0, 8), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(*rgba, 16, 15, 15), (Rgb{255, 0, 0}));
}

// A version 3 DC difference: the size code of its table, then its bits.
void v3_dc(test::BitWriter& w, bool luma, int diff) {
    static constexpr std::pair<std::uint32_t, int> kLuma[9] = {{0b100, 3},   {0b00, 2},     {0b01, 2},
                                                               {0b101, 3},   {0b110, 3},    {0b1110, 4},
                                                               {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}};
    static constexpr std::pair<std::uint32_t, int> kChroma[9] = {{0b00, 2},     {0b01, 2},      {0b10, 2},
                                                                 {0b110, 3},    {0b1110, 4},    {0b11110, 5},
                                                                 {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}};
    int size = 0;
    for (int a = std::abs(diff); a != 0; a >>= 1) ++size;
    const auto [code, length] = (luma ? kLuma : kChroma)[size];
    w.put(code, length);
    if (size > 0) w.put(static_cast<std::uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
    w.put(0b10, 2);
}

TEST(StrDecode, ColoursFollowTheFormulaNearHalves) {
    // Flat macroblocks down one column with these Cr, Cb and Y; the chroma
    // terms 1.772 * 125 = 221.5 and 0.3437 * 16 + 0.7143 * 56 = 45.5 lie on
    // halves, where rounding the sum and rounding the term may part.
    struct Case {
        int cr, cb, y;
    };
    // In an order whose steps fit the size codes (at most 255).
    const Case cases[] = {{0, 125, -108}, {0, -125, 100}, {56, 16, 0},     {-56, -16, -50}, {97, 117, -30},
                          {250, 0, -128}, {15, -85, 11},  {-97, -117, 60}, {-250, 0, 127},  {-33, -47, -71}};
    test::BitWriter w;
    int cr = 0, cb = 0, luma = 0;
    for (const Case& c : cases) {
        v3_dc(w, false, c.cr - cr);
        v3_dc(w, false, c.cb - cb);
        v3_dc(w, true, c.y - luma);
        for (int i = 0; i < 3; ++i) v3_dc(w, true, 0);
        cr = c.cr;
        cb = c.cb;
        luma = c.y;
    }
    const auto height = static_cast<std::uint16_t>(16 * std::size(cases));
    auto rgba = decode_frame(test::mdec_frame(3, 1, w.finish()), 16, height);
    ASSERT_TRUE(rgba) << rgba.error().message;
    auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const double yp = c.y + 128;
        const Rgb expected{channel(yp + 1.402 * c.cr), channel((yp - 0.3437 * c.cb) - 0.7143 * c.cr),
                           channel(yp + 1.772 * c.cb)};
        SCOPED_TRACE(i);
        EXPECT_EQ(pixel(*rgba, 16, 0, static_cast<int>(16 * i)), expected);
        EXPECT_EQ(pixel(*rgba, 16, 15, static_cast<int>(16 * i + 15)), expected);
    }
}

TEST(StrDecode, ExtremeScaleAndLevelsSaturate) {
    // Header scale 65535 and an escaped level of 511 in Cr at (0, 1): the
    // coefficient (511 * 65535 * 16 + 4) / 8 is far past 16 bits, and the
    // colours saturate: red high on the left, low on the right.
    test::BitWriter w;
    w.put(0, 10);
    w.put(0b000001, 6);
    w.put(0, 6);
    w.put(511, 10);
    w.put(0b10, 2);
    for (int i = 0; i < 5; ++i) v2_dc_block(w, 0);
    auto rgba = decode_frame(test::mdec_frame(2, 0xffff, w.finish()), 16, 16);
    ASSERT_TRUE(rgba) << rgba.error().message;
    EXPECT_EQ(pixel(*rgba, 16, 0, 0), (Rgb{255, 0, 128}));
    EXPECT_EQ(pixel(*rgba, 16, 15, 15), (Rgb{0, 255, 128}));
}

TEST(StrDecode, DamagedFramesFailWithTheirPlace) {
    struct Case {
        const char* what;
        Bytes frame;
        std::uint16_t width;
        std::uint16_t height;
        std::string message;
    };
    auto stream = [](auto&& write) {
        test::BitWriter w;
        write(w);
        return w.finish();
    };
    const Bytes ok_stream = stream([](test::BitWriter& w) { v2_flat_macroblock(w, 0, 0, {0, 0, 0, 0}); });
    Bytes no_magic = test::mdec_frame(2, 1, ok_stream);
    no_magic[3] = 0x39;
    // Escape with run 63 after the DC: k = 64 right after the 22-bit code.
    const Bytes past_63_escape = stream([](test::BitWriter& w) {
        w.put(0, 10);
        w.put(0b000001, 6);
        w.put(63, 6);
        w.put(1, 10);
        w.put(0, 32);
        w.put(0, 32);
    });
    // 64 codes "11s" (run 0, level 1) after the DC: the 64th passes 63.
    const Bytes past_63_codes = stream([](test::BitWriter& w) {
        w.put(0, 10);
        for (int i = 0; i < 64; ++i) w.put(0b110, 3);
    });
    // After the DC the data ends: zero bits match no AC code.
    const Bytes runs_out = stream([](test::BitWriter& w) {
        w.put(0, 10);
        w.put(0, 32);
        w.put(0, 32);
        w.put(0, 6);
    });
    // 80 bits whose last is the 1 of the final end-of-block code: three "110"
    // codes in the first block place it at bit 79.
    Bytes ends_in_eob = stream([](test::BitWriter& w) {
        w.put(0, 10);
        for (int i = 0; i < 3; ++i) w.put(0b110, 3);
        w.put(0b10, 2);
        for (int i = 0; i < 5; ++i) v2_dc_block(w, 0);
    });
    ends_in_eob.resize(10);
    const Bytes no_dc_size = stream([](test::BitWriter& w) {
        w.put(0b111111111, 9);
        w.put(0, 32);
    });
    const Case cases[] = {
        {"shorter than the header", Bytes{0, 0, 0, 0x38, 1, 0, 2}, 16, 16, "not an MDEC frame (no 0x3800)"},
        {"no 0x3800", no_magic, 16, 16, "not an MDEC frame (no 0x3800)"},
        {"version 1", test::mdec_frame(1, 1, ok_stream), 16, 16, "STR version 1"},
        {"version 4", test::mdec_frame(4, 1, ok_stream), 16, 16, "STR version 4"},
        {"escape past 63", test::mdec_frame(2, 1, past_63_escape), 16, 16, "coefficient past 63 at bit 32"},
        {"codes past 63", test::mdec_frame(2, 1, past_63_codes), 16, 16, "coefficient past 63 at bit 202"},
        {"data runs out inside a block", test::mdec_frame(2, 1, runs_out), 16, 16, "no AC code at bit 10"},
        {"last bit is an end-of-block 1", test::mdec_frame(2, 1, ends_in_eob), 16, 16,
         "bitstream ended inside a macroblock"},
        {"no DC size code", test::mdec_frame(3, 1, no_dc_size), 16, 16, "no DC size code at bit 0"},
        {"too little data for the frame size", test::mdec_frame(2, 1, ok_stream), 65535, 65535,
         "bitstream too short for a 65535x65535 frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rgba = decode_frame(c.frame, c.width, c.height);
        ASSERT_FALSE(rgba);
        EXPECT_EQ(rgba.error().message, c.message);
    }
    // The frame that ends exactly with its last end-of-block code decodes.
    EXPECT_TRUE(decode_frame(test::mdec_frame(2, 1, ok_stream), 16, 16));
}

TEST(StrTables, ThreadsDecodingAtOnceShareTheTablesBuiltOnce) {
    // Each test runs in a process of its own, so the tables are first built
    // here, by whichever thread comes first.
    const Bytes frame = test::encode_mdec_frame(test::test_picture(48, 32, 2), 3, 2);
    std::vector<Bytes> results(8);
    std::vector<const AcCodeTable*> tables(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i] {
                tables[i] = &ac_code_table();
                auto rgba = decode_frame(frame, 48, 32);
                if (rgba) results[i] = std::move(*rgba);
            });
        }
    }
    ASSERT_EQ(results[0].size(), 48u * 32 * 4);
    for (std::size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i], results[0]) << i;
        EXPECT_EQ(tables[i], tables[0]) << i;
    }
}

TEST(StrTables, CosineAndCodeTables) {
    const IdctTable& t = idct_table();
    EXPECT_DOUBLE_EQ(t[0][0], std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(t[3][0], std::sqrt(0.5));
    EXPECT_NEAR(t[0][1], std::cos(std::acos(-1.0) / 16), 1e-15);
    EXPECT_NEAR(t[7][4], std::cos(15 * 4 * std::acos(-1.0) / 16), 1e-15);
    EXPECT_EQ(&idct_table(), &t);

    const AcCodeTable& codes = ac_code_table();
    EXPECT_EQ(&ac_code_table(), &codes);
    struct Case {
        std::uint16_t bits;  // the next 16 bits
        AcCode code;
    };
    for (const Case c :
         {Case{0xc000, {2, 0, 1}}, Case{0xffff, {2, 0, 1}}, Case{0x6000, {3, 1, 1}}, Case{0x0c00, {7, 0, 4}},
          Case{0x2600, {8, 0, 5}}, Case{0x21ff, {8, 0, 6}}, Case{0x0280, {10, 0, 7}}, Case{0x0010, {16, 1, 18}},
          Case{0x001f, {16, 27, 1}}, Case{0x0020, {15, 0, 40}}, Case{0x003e, {15, 1, 8}}, Case{0x0130, {12, 0, 10}}}) {
        SCOPED_TRACE(c.bits);
        const AcCode got = codes[c.bits];
        EXPECT_EQ(got.length, c.code.length);
        EXPECT_EQ(got.run, c.code.run);
        EXPECT_EQ(got.level, c.code.level);
    }
    // No code begins with eight zero bits followed by less than 0x10 >> ...:
    // the 16-bit prefixes below 0x0010 are empty.
    for (unsigned i = 0; i < 0x10; ++i) EXPECT_EQ(codes[i].length, 0) << i;
    // The escape (000001...) and end-of-block (10...) prefixes hold no code.
    EXPECT_EQ(codes[0x0400].length, 0);
    EXPECT_EQ(codes[0x8000].length, 0);
    // The codes, end of block and escape make a complete prefix code but for
    // the sixteen prefixes below 0x0010: every other 16-bit prefix holds a
    // code, 65536 - 16384 (end of block, 2 bits) - 1024 (escape, 6 bits) - 16
    // of them. A code of length n fills all 2^(16 - n) prefixes that begin
    // with it, and no two codes share one.
    int filled = 0;
    for (const AcCode& c : codes) filled += c.length != 0;
    EXPECT_EQ(filled, 65536 - 16384 - 1024 - 16);
    for (std::uint32_t i = 0; i < codes.size(); ++i) {
        const AcCode& c = codes[i];
        if (c.length == 0) continue;
        ASSERT_LE(c.length, 16) << i;
        const std::uint32_t first = i >> (16 - c.length) << (16 - c.length);
        const AcCode& head = codes[first];
        ASSERT_TRUE(head.length == c.length && head.run == c.run && head.level == c.level)
            << "prefix " << i << " and the first of its block " << first;
    }
}

// ---------------------------------------------------------------------------
// Streaming

// A movie of fifty 96 x 64 frames of two or three chunks each, with stereo
// sound in every eighth sector: some 170 sectors, so the pass over the whole
// movie reads it in several batches.
struct StreamFixture {
    static constexpr unsigned kFrames = 50;
    test::StrSpec spec;
    std::vector<RawSector> sectors;

    StreamFixture() {
        spec.width = 96;
        spec.height = 64;
        for (unsigned f = 0; f < kFrames; ++f) {
            spec.frames.push_back(f < 10 ? test::encode_mdec_frame(test::test_picture(96, 64, f), 2, 1)
                                         : spec.frames[f % 10]);
        }
        spec.coding = 0x01;
        spec.pcm = test::test_tone(37800, 2, 2.5);
        sectors = test::build_str_stream(spec);
    }

    // The chunks of frame i as the sectors carry them: its bitstream padded
    // with zeros to whole chunks.
    Bytes chunked(std::size_t i) const {
        Bytes b = spec.frames[i];
        b.resize((b.size() + kStrChunkSize - 1) / kStrChunkSize * kStrChunkSize);
        return b;
    }
};

TEST(StrStreaming, EachFrameIsReadFromItsOwnChunkSectors) {
    const StreamFixture m;
    ASSERT_GT(m.sectors.size(), 150u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    const SectorReader inner = span_sector_reader(m.sectors);
    const SectorReader read = [&](std::uint32_t first, std::uint32_t count) {
        calls.emplace_back(first, count);
        return inner(first, count);
    };
    auto index = index_str_stream(read, static_cast<std::uint32_t>(m.sectors.size()));
    ASSERT_TRUE(index) << index.error().message;
    // The pass reads every sector once, in order.
    std::uint64_t next = 0;
    for (const auto& [first, count] : calls) {
        EXPECT_EQ(first, next);
        next += count;
    }
    EXPECT_EQ(next, m.sectors.size());
    ASSERT_EQ(index->frames.size(), StreamFixture::kFrames);
    EXPECT_EQ(index->sample_rate, 37800u);
    EXPECT_EQ(index->channels, 2u);

    StrFrame frame;
    for (std::size_t i = 0; i < StreamFixture::kFrames; ++i) {
        SCOPED_TRACE(i);
        calls.clear();
        ASSERT_TRUE(read_str_frame(read, *index, i, frame));
        EXPECT_EQ(frame.frame_number, i + 1);
        EXPECT_EQ(frame.width, 96);
        EXPECT_EQ(frame.height, 64);
        EXPECT_EQ(frame.bitstream, m.chunked(i));
        // Only the frame's own video sectors, each once.
        std::size_t read_count = 0;
        for (const auto& [first, count] : calls) {
            for (std::uint32_t s = first; s < first + count; ++s) {
                const StrSector sector = classify_sector(m.sectors[s]);
                const auto* video = std::get_if<StrVideo>(&sector);
                ASSERT_NE(video, nullptr) << s;
                EXPECT_EQ(video->frame_number, i + 1) << s;
            }
            read_count += count;
        }
        EXPECT_EQ(read_count, m.chunked(i).size() / kStrChunkSize);
    }

    // The sound: every audio sector's groups with one history, as many
    // values as the index announced.
    XaHistory history;
    std::vector<std::int16_t> expected;
    for (const RawSector& raw : m.sectors) {
        const StrSector sector = classify_sector(raw);
        if (const auto* audio = std::get_if<StrAudio>(&sector)) decode_xa_adpcm(history, 0x01, audio->data, expected);
    }
    calls.clear();
    auto sound = read_str_sound(read, *index);
    ASSERT_TRUE(sound) << sound.error().message;
    EXPECT_EQ(*sound, expected);
    EXPECT_EQ(index->sample_count(), expected.size());
    // Only the audio sectors, each once.
    std::size_t audio_read = 0;
    for (const auto& [first, count] : calls) {
        for (std::uint32_t s = first; s < first + count; ++s) {
            EXPECT_TRUE(std::holds_alternative<StrAudio>(classify_sector(m.sectors[s]))) << s;
        }
        audio_read += count;
    }
    EXPECT_EQ(audio_read, index->audio_sectors.size());
}

TEST(StrStreaming, FromTheSectorsOfADiscImage) {
    const StreamFixture m;
    const auto count = static_cast<std::uint32_t>(m.sectors.size());
    auto disc = test::DiscBuilder().add_raw_file("/MOVIE/M.STR", m.sectors, count * 2048, 40).build();
    auto image = disc.open();
    ASSERT_TRUE(image);
    const SectorReader read = disc_sector_reader(*image, 40, count);
    auto index = index_str_stream(read, count);
    ASSERT_TRUE(index) << index.error().message;
    ASSERT_EQ(index->frames.size(), StreamFixture::kFrames);
    StrFrame frame;
    for (std::size_t i = 0; i < StreamFixture::kFrames; ++i) {
        ASSERT_TRUE(read_str_frame(read, *index, i, frame)) << i;
        EXPECT_EQ(frame.bitstream, m.chunked(i)) << i;
    }
    auto sound = read_str_sound(read, *index);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->size(), index->sample_count());
    // The reader keeps to the movie's own sectors.
    auto past = read(count - 2, 3);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message,
              fmt::format("movie sectors {}..{} outside its {} sectors", count - 2, count + 1, count));
}

TEST(StrStreaming, ReadFailuresAndChangedSectors) {
    const StreamFixture m;
    const auto count = static_cast<std::uint32_t>(m.sectors.size());
    const SectorReader good = span_sector_reader(m.sectors);
    auto index = index_str_stream(good, count);
    ASSERT_TRUE(index);
    StrFrame frame;

    // A reader's error passes through; a short answer is refused.
    const SectorReader failing = [](std::uint32_t first, std::uint32_t) -> Result<std::vector<RawSector>> {
        return invalid_data("sector {} unreadable", first + 100);
    };
    EXPECT_EQ(index_str_stream(failing, count).error().message, "sector 100 unreadable");
    EXPECT_EQ(read_str_sound(failing, *index).error().message,
              fmt::format("sector {} unreadable", index->audio_sectors[0] + 100));
    const SectorReader short_reader = [&](std::uint32_t first, std::uint32_t n) {
        auto sectors = good(first, n);
        sectors->pop_back();
        return sectors;
    };
    EXPECT_EQ(index_str_stream(short_reader, count).error().message, "movie read of 64 sectors at sector 0 gave 63");

    // Frames past the index.
    EXPECT_EQ(read_str_frame(good, *index, 50, frame).error().message, "movie frame 50 of 50");

    // A chunk sector that no longer holds its chunk.
    const std::uint32_t chunk_at = index->chunk_sectors[index->frames[3].first_chunk + 1];
    std::vector<RawSector> changed = m.sectors;
    changed[chunk_at] = changed[index->audio_sectors[0]];
    EXPECT_EQ(read_str_frame(span_sector_reader(changed), *index, 3, frame).error().message,
              fmt::format("movie sector {} no longer holds chunk 1 of frame 4", chunk_at));
    changed = m.sectors;
    changed[index->audio_sectors[2]] = changed[chunk_at];
    EXPECT_EQ(read_str_sound(span_sector_reader(changed), *index).error().message,
              fmt::format("movie sector {} is no longer an audio sector", index->audio_sectors[2]));
    // The good sectors still read.
    EXPECT_TRUE(read_str_frame(good, *index, 3, frame));
    EXPECT_EQ(frame.bitstream, m.chunked(3));
}

}  // namespace
}  // namespace kq::movie
