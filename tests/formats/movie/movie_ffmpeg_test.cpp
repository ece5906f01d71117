// The movie reader beside an independent decoder (ffmpeg): a stream made by an
// open-source PlayStation encoder, and streams built here from known pictures
// and a known tone.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/movie/movie.hpp"
#include "support/disc_builder.hpp"
#include "support/ffmpeg_reference.hpp"
#include "support/str_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::movie {
namespace {

const std::string kEncodedMovie = std::string(KQ_TESTDATA_DIR) + "/encoded/testsrc-320x240-15fps-xa37800.str";

#define REQUIRE_FFMPEG()                                                   \
    do {                                                                   \
        if (!test::ffmpeg_available()) GTEST_SKIP() << "ffmpeg not found"; \
    } while (0)

struct Comparison {
    double worst_psnr = 1e9;      // against ffmpeg's YUV with this decoder's colour formula
    double worst_rgb_psnr = 1e9;  // against ffmpeg's own RGB conversion
    int worst_difference = 0;     // largest channel difference against ffmpeg's YUV
    double worst_share = 0;       // largest share of channel values more than 4 apart
    std::size_t frames = 0;
};

// Decodes every frame and compares it with ffmpeg's frame of the same number
// (frames are numbered from 1 in both streams).
Comparison compare_frames(const StrMovie& movie, const test::FfmpegMovie& reference) {
    Comparison c;
    for (const StrFrame& frame : movie.frames) {
        SCOPED_TRACE("frame " + std::to_string(frame.frame_number));
        auto rgba = decode_frame(frame.bitstream, frame.width, frame.height);
        EXPECT_TRUE(rgba) << rgba.error().message;
        if (!rgba) continue;
        const std::size_t index = frame.frame_number - 1;
        EXPECT_LT(index, reference.frames_yuv.size());
        if (index >= reference.frames_yuv.size()) continue;
        const Bytes expected = test::yuv420_to_rgba(reference.frames_yuv[index], frame.width, frame.height);
        c.worst_psnr = std::min(c.worst_psnr, test::psnr(*rgba, expected));
        c.worst_difference = std::max(c.worst_difference, test::max_channel_difference(*rgba, expected));
        c.worst_share = std::max(c.worst_share, test::share_beyond(*rgba, expected, 4));
        c.worst_rgb_psnr = std::min(c.worst_rgb_psnr, test::psnr(*rgba, reference.frames_rgb[index], 3));
        ++c.frames;
    }
    return c;
}

TEST(MovieFfmpeg, EncodedMovieFromADiscMatchesFfmpeg) {
    REQUIRE_FFMPEG();
    const Bytes file = test::read_binary(kEncodedMovie);
    ASSERT_EQ(file.size(), 270 * disc::kRawSectorSize);
    const auto raw = test::str_sectors(file);
    auto disc = test::DiscBuilder().add_raw_file("/MOVIE/TESTSRC.STR", raw, 270 * 2048, 30).build();
    auto image = disc.open();
    ASSERT_TRUE(image);
    auto index = disc::build_index(*image);
    ASSERT_TRUE(index) << index.error().message;
    auto entry = disc::find_file(*index, "/MOVIE/TESTSRC.STR");
    ASSERT_TRUE(entry);
    const auto count = static_cast<std::uint32_t>(disc::sectors_for(entry->size));
    auto sectors = disc::read_raw_sectors(*image, entry->lba, count);
    ASSERT_TRUE(sectors) << sectors.error().message;

    auto movie = read_str_stream(*sectors);
    ASSERT_TRUE(movie) << movie.error().message;
    EXPECT_EQ(movie->sample_rate, 37800u);
    EXPECT_EQ(movie->channels, 2u);

    auto reference = test::ffmpeg_decode_str(file, 320, 240);
    ASSERT_TRUE(reference) << reference.error().message;
    EXPECT_EQ(movie->samples, reference->samples);
    EXPECT_EQ(movie->samples.size(), 68544u * 2);

    // Every one of the sample's 27 frames completes, the last ones too.
    ASSERT_EQ(movie->frames.size(), 27u);
    EXPECT_EQ(reference->frames_yuv.size(), 27u);
    for (std::size_t i = 0; i < movie->frames.size(); ++i) {
        EXPECT_EQ(movie->frames[i].frame_number, i + 1);
        EXPECT_EQ(movie->frames[i].width, 320);
        EXPECT_EQ(movie->frames[i].height, 240);
    }
    const Comparison c = compare_frames(*movie, *reference);
    EXPECT_EQ(c.frames, movie->frames.size());
    EXPECT_GE(c.worst_psnr, 30.0);
    EXPECT_GE(c.worst_rgb_psnr, 30.0);
    std::printf(
        "encoded movie: %zu complete frames of %zu; worst PSNR %.2f dB (largest difference %d, %.2f%% of "
        "values more than 4 apart) against ffmpeg's frames, %.2f dB against ffmpeg's RGB conversion; %zu "
        "samples equal\n",
        c.frames, reference->frames_yuv.size(), c.worst_psnr, c.worst_difference, 100 * c.worst_share, c.worst_rgb_psnr,
        movie->samples.size());
}

TEST(MovieFfmpeg, BuiltStreamsDecodeAsFfmpegDecodesThem) {
    REQUIRE_FFMPEG();
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
        int version;
        int qscale;
        std::uint8_t coding;
        unsigned audio_interval;
    };
    const Case cases[] = {
        {64, 48, 2, 2, 0x01, 8},    // stereo 37,800 Hz
        {48, 32, 3, 4, 0x04, 8},    // mono 18,900 Hz
        {40, 24, 2, 1, 0x05, 4},    // a size that is not a multiple of 16; stereo 18,900 Hz
        {72, 40, 3, 1, 0x00, 16},   // mono 37,800 Hz; fine quantisation, many escapes
        {96, 64, 2, 12, 0x01, 8},   // coarse quantisation, frames of several chunks
        {320, 240, 2, 4, 0x01, 8},  // full size; runs of 32 and more zeros take the escape code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " v" + std::to_string(c.version));
        test::StrSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        for (unsigned f = 0; f < 4; ++f) {
            spec.frames.push_back(
                test::encode_mdec_frame(test::test_picture(c.width, c.height, f), c.version, c.qscale));
        }
        auto format = xa_format(c.coding);
        ASSERT_TRUE(format);
        spec.coding = c.coding;
        spec.audio_interval = c.audio_interval;
        spec.pcm = test::test_tone(format->sample_rate, format->channels, 0.3);
        const auto sectors = test::build_str_stream(spec);

        auto movie = read_str_stream(sectors);
        ASSERT_TRUE(movie) << movie.error().message;
        ASSERT_EQ(movie->frames.size(), 4u);
        EXPECT_EQ(movie->sample_rate, format->sample_rate);
        EXPECT_EQ(movie->channels, format->channels);

        auto reference = test::ffmpeg_decode_str(test::str_file_bytes(sectors), c.width, c.height);
        ASSERT_TRUE(reference) << reference.error().message;
        EXPECT_EQ(reference->frames_yuv.size(), 4u);
        EXPECT_FALSE(movie->samples.empty());
        EXPECT_EQ(movie->samples, reference->samples);

        const Comparison cmp = compare_frames(*movie, *reference);
        EXPECT_EQ(cmp.frames, 4u);
        // The two decoders dequantise and transform with different rounding;
        // the errors of many coefficients add up at block corners, where all
        // cosines peak, so a few values differ by up to a dozen levels.
        EXPECT_GT(cmp.worst_psnr, 40.0);
        EXPECT_LE(cmp.worst_difference, 14);
        EXPECT_LT(cmp.worst_share, 0.03);
        std::printf(
            "%ux%u v%d q%d: worst PSNR %.2f dB, largest difference %d, %.2f%% of values more than 4 apart "
            "(%.2f dB against ffmpeg's RGB)\n",
            c.width, c.height, c.version, c.qscale, cmp.worst_psnr, cmp.worst_difference, 100 * cmp.worst_share,
            cmp.worst_rgb_psnr);
    }
}

}  // namespace
}  // namespace kq::movie
