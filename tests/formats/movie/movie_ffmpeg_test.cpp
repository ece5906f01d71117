// The movie reader beside an independent decoder (ffmpeg): a stream made by an
// open-source PlayStation encoder, and streams built here from known pictures
// and a known tone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/movie/movie.hpp"
#include "support/disc_builder.hpp"
#include "support/ffmpeg_reference.hpp"
#include "support/str_builder.hpp"

namespace kq::movie {
namespace {

const std::string kEncodedMovie = std::string(KQ_TESTDATA_DIR) + "/encoded/testsrc-320x240-15fps-xa37800.str";

Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

#define REQUIRE_FFMPEG()                                                   \
    do {                                                                   \
        if (!test::ffmpeg_available()) GTEST_SKIP() << "ffmpeg not found"; \
    } while (0)

struct Comparison {
    double worst_psnr = 1e9;       // against ffmpeg's YUV with this decoder's colour formula
    double worst_rgb_psnr = 1e9;   // against ffmpeg's own RGB conversion
    int worst_difference = 0;      // largest channel difference against ffmpeg's YUV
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
        c.worst_rgb_psnr = std::min(c.worst_rgb_psnr, test::psnr(*rgba, reference.frames_rgb[index], 3));
        ++c.frames;
    }
    return c;
}

TEST(MovieFfmpeg, EncodedMovieFromADiscMatchesFfmpeg) {
    REQUIRE_FFMPEG();
    const Bytes file = read_all(kEncodedMovie);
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

    // The last frames are cut short at the end of the file and never complete.
    ASSERT_FALSE(movie->frames.empty());
    for (std::size_t i = 0; i < movie->frames.size(); ++i) {
        EXPECT_EQ(movie->frames[i].frame_number, i + 1);
        EXPECT_EQ(movie->frames[i].width, 320);
        EXPECT_EQ(movie->frames[i].height, 240);
    }
    const Comparison c = compare_frames(*movie, *reference);
    EXPECT_GE(c.worst_psnr, 30.0);
    std::printf("encoded movie: %zu complete frames of %zu; worst PSNR %.2f dB (largest difference %d) against "
                "ffmpeg's frames, %.2f dB against ffmpeg's RGB conversion; %zu samples equal\n",
                c.frames, reference->frames_yuv.size(), c.worst_psnr, c.worst_difference, c.worst_rgb_psnr,
                movie->samples.size());
}

}  // namespace
}  // namespace kq::movie
