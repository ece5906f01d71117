#pragma once
// Decodes STR files with ffmpeg (Debian's package: demuxer psxstr, decoders
// mdec and adpcm_xa), the independent reference for the movie reader in tests
// and benchmarks, and VAG files (adpcm_psx) for the sound banks' decoder.
// ffmpeg is started directly, without a shell, on files in a private
// temporary directory.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kq::test {

using Bytes = std::vector<std::uint8_t>;

// Whether an ffmpeg program can be started.
bool ffmpeg_available();

struct FfmpegMovie {
    std::vector<Bytes> frames_yuv;      // each frame as ffmpeg decodes it: yuvj420p planes
    std::vector<Bytes> frames_rgb;      // the same frames through ffmpeg's own conversion to rgb24
    std::vector<std::int16_t> samples;  // interleaved as the stream's channels
};

// Decodes an .str file (raw 2352-byte sectors) whose frames are width x height.
Result<FfmpegMovie> ffmpeg_decode_str(std::span<const std::uint8_t> file, std::uint16_t width, std::uint16_t height);

// Decodes a VAG file (SPU ADPCM with a 48-byte header) with ffmpeg's
// adpcm_psx decoder into 16-bit mono samples.
Result<std::vector<std::int16_t>> ffmpeg_decode_vag(std::span<const std::uint8_t> file);

// CPU seconds (user time) that ffmpeg, with one thread, takes to demux the
// .str file and decode the streams `map` chooses ("0:v", "0:a", "0") to
// nothing (ffmpeg's -benchmark); the time includes ffmpeg's start.
Result<double> ffmpeg_decode_seconds(std::span<const std::uint8_t> file, const std::string& map = "0");

// A yuv420 frame turned into RGBA with the movie decoder's colour formula and
// the chroma sample of each 2 x 2 pixels, so that a comparison with the
// decoder's frames shows only the differences of the decoding itself.
Bytes yuv420_to_rgba(std::span<const std::uint8_t> yuv, std::uint16_t width, std::uint16_t height);

// Peak signal-to-noise ratio in dB over the red, green and blue channels of
// two RGBA images (`b` may also be RGB when `b_channels` is 3); infinite when
// equal.
double psnr(std::span<const std::uint8_t> a_rgba, std::span<const std::uint8_t> b, int b_channels = 4);

// The largest difference of one colour channel between two images (as psnr).
int max_channel_difference(std::span<const std::uint8_t> a_rgba, std::span<const std::uint8_t> b, int b_channels = 4);

// The share (0..1) of colour channel values that differ by more than
// `tolerance` between two images (as psnr).
double share_beyond(std::span<const std::uint8_t> a_rgba, std::span<const std::uint8_t> b, int tolerance,
                    int b_channels = 4);

}  // namespace kq::test
