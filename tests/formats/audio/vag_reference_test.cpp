// The SPU ADPCM block decoder against an independent decoder (ffmpeg's
// adpcm_psx) on two real VAG files made by a homebrew SDK. ffmpeg adds the
// filter term as (k1 s1 + k2 s2) / 64, truncated toward zero, where the SPU
// adds 32 and shifts right by 6. With ffmpeg's rounding the block decoder must
// give ffmpeg's output sample for sample (checked against the digests in
// golden/vag_ffmpeg.txt, made once with ffmpeg, and against ffmpeg run on the
// files when it is installed); with the SPU's rule it must stay within the
// error that the rounding explains.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "base/bytes.hpp"
#include "formats/audio/vab.hpp"
#include "formats/psx/exe.hpp"
#include "support/ffmpeg_reference.hpp"
#include "support/golden_text.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace kq::vab {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = test::source_dir(__FILE__) / "golden";

struct Reference {
    std::string file;
    std::size_t samples = 0;
    std::string sha1;
};

std::vector<Reference> references() {
    std::ifstream in(kGoldenDir / "vag_ffmpeg.txt");
    std::vector<Reference> refs;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Reference r;
        fields >> r.file >> r.samples >> r.sha1;
        refs.push_back(r);
    }
    return refs;
}

// Every block of the body, with the given filter term, ignoring the flags
// (as ffmpeg does).
template <typename Term>
std::vector<std::int16_t> decode_all_blocks(View body, Term term) {
    std::vector<std::int16_t> pcm(body.size() / kAdpcmBlockSize * kAdpcmBlockSamples);
    AdpcmHistory history;
    for (std::size_t b = 0; b < body.size() / kAdpcmBlockSize; ++b) {
        decode_adpcm_block(body.subspan(b * kAdpcmBlockSize).first<kAdpcmBlockSize>(), history,
                           std::span(pcm).subspan(b * kAdpcmBlockSamples).template first<kAdpcmBlockSamples>(), term);
    }
    return pcm;
}

std::string pcm_sha1(const std::vector<std::int16_t>& pcm) {
    Bytes le;
    le.reserve(pcm.size() * 2);
    for (std::int16_t s : pcm) bytes::put_le16(le, static_cast<std::uint16_t>(s));
    return exe::sha1_hex(le).value();
}

Bytes vag_file(const std::string& name) { return test::read_binary(fs::path(KQ_TESTDATA_DIR) / "homebrew" / name); }

View vag_body(const Bytes& vag) { return View(vag).subspan(48); }

// The game's rule against the rounding variant: within what the rounding
// explains.
void expect_close_to(const std::vector<std::int16_t>& reference, View body) {
    const DecodedSample spu = decode_adpcm(body);
    ASSERT_GT(spu.pcm.size(), reference.size() * 99 / 100);
    ASSERT_LE(spu.pcm.size(), reference.size());
    EXPECT_EQ(decode_all_blocks(body, spu_filter_term).size(), reference.size());
    double signal = 0;
    double error = 0;
    int worst = 0;
    for (std::size_t i = 0; i < spu.pcm.size(); ++i) {
        const double d = static_cast<double>(spu.pcm[i]) - reference[i];
        signal += static_cast<double>(reference[i]) * reference[i];
        error += d * d;
        worst = std::max(worst, static_cast<int>(std::abs(d)));
    }
    const double snr = 10 * std::log10(signal / error);
    EXPECT_GT(snr, 40.0);
    EXPECT_LE(worst, 80);
    EXPECT_FALSE(spu.loop_start);  // the end block has no repeat flag
}

TEST(VagReference, BlockDecoderMatchesAnIndependentDecoder) {
    const auto refs = references();
    ASSERT_EQ(refs.size(), 2u) << "golden/vag_ffmpeg.txt unreadable";
    std::string actual;
    for (const Reference& ref : refs) {
        SCOPED_TRACE(ref.file);
        const Bytes vag = vag_file(ref.file);
        ASSERT_GT(vag.size(), 48u);
        ASSERT_EQ(std::string(vag.begin(), vag.begin() + 4), "VAGp");
        const View body = vag_body(vag);

        // ffmpeg's rounding: the same block decoder, truncating division.
        const auto ffmpeg_like = decode_all_blocks(body, [](std::int32_t sum) { return sum / 64; });
        const std::string digest = pcm_sha1(ffmpeg_like);
        actual += fmt::format("{} {} {}\n", ref.file, ffmpeg_like.size(), digest);
        EXPECT_EQ(ffmpeg_like.size(), ref.samples);
        EXPECT_EQ(digest, ref.sha1);
        expect_close_to(ffmpeg_like, body);
    }
    if (HasFailure()) {
        ADD_FAILURE() << "the actual digests are in " << test::write_actual("vag_ffmpeg.actual.txt", actual);
    }
}

// The same against ffmpeg itself, run on the files now.
TEST(VagReference, AgreesWithFfmpegRunNow) {
    if (!test::ffmpeg_available()) GTEST_SKIP() << "ffmpeg not found";
    for (const char* name : {"3dfx.vag", "proyt.vag"}) {
        SCOPED_TRACE(name);
        const Bytes vag = vag_file(name);
        ASSERT_GT(vag.size(), 48u);
        const auto ffmpeg = test::ffmpeg_decode_vag(vag);
        ASSERT_TRUE(ffmpeg) << ffmpeg.error().message;
        const View body = vag_body(vag);
        const auto ffmpeg_like = decode_all_blocks(body, [](std::int32_t sum) { return sum / 64; });
        ASSERT_EQ(ffmpeg->size(), ffmpeg_like.size());
        for (std::size_t i = 0; i < ffmpeg_like.size(); ++i) {
            ASSERT_EQ((*ffmpeg)[i], ffmpeg_like[i]) << "sample " << i;
        }
        expect_close_to(*ffmpeg, body);
    }
}

}  // namespace
}  // namespace kq::vab
