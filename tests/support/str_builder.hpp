#pragma once
// Builds STR movies for tests and benchmarks: pictures encoded as MDEC frame
// bitstreams (versions 2 and 3), PCM encoded as XA ADPCM sound groups, and
// both interleaved into raw sectors the way PlayStation movie encoders lay
// them out.

#include <cstdint>
#include <span>
#include <vector>

#include "disc/image.hpp"
#include "formats/movie/movie.hpp"

namespace kq::test {

using Bytes = std::vector<std::uint8_t>;

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct Picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Bytes rgb;
};

// Writes bits most significant first into 16-bit little-endian words, the
// order in which a frame bitstream is read; the last word is zero padded.
class BitWriter {
public:
    void put(std::uint32_t value, int bits);
    Bytes finish();

private:
    void flush_word();
    Bytes out_;
    std::uint16_t word_ = 0;
    int used_ = 0;
};

// A frame bitstream: the 8-byte header (code count, 0x3800, scale, version)
// followed by `stream`.
Bytes mdec_frame(int version, int qscale, std::span<const std::uint8_t> stream, std::uint16_t codes = 0);

// A picture of one colour.
Picture flat_picture(std::uint16_t width, std::uint16_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// A picture with gradients, bars, a disc and some deterministic noise, so that
// its blocks use many different AC codes; `seed` moves the content.
Picture test_picture(std::uint16_t width, std::uint16_t height, unsigned seed);

// The frame bitstream (8-byte header and the coded macroblocks) of `picture`
// at quantisation scale `qscale` (1..63), padded to a multiple of 4 bytes.
Bytes encode_mdec_frame(const Picture& picture, int version, int qscale);

// Encodes 16-bit PCM (interleaved left, right when the coding byte says
// stereo) into XA sound groups, keeping the ADPCM history across calls.
class XaEncoder {
public:
    explicit XaEncoder(std::uint8_t coding) : coding_(coding) {}
    // The 2304 data bytes of one audio sector from up to 4032 samples (short
    // input is padded with silence).
    Bytes encode_sector(std::span<const std::int16_t> pcm);

private:
    std::uint8_t coding_;
    movie::XaHistory history_;
};

inline constexpr std::size_t kXaSamplesPerSector = 18 * 224;

// A sine tone, `seconds` long, on every channel (the right channel a fifth
// above the left one when stereo), with a short rising sweep on top.
std::vector<std::int16_t> test_tone(std::uint32_t rate, int channels, double seconds, double hz = 440.0);

// One video sector of an STR stream holding chunk `chunk_number` of a frame.
disc::RawSector make_str_video_sector(std::uint32_t lba, std::uint16_t chunk_number, std::uint16_t chunk_count,
                                      std::uint32_t frame_number, std::uint32_t frame_size, std::uint16_t width,
                                      std::uint16_t height, std::span<const std::uint8_t> chunk,
                                      std::uint8_t submode = 0x48);
// One audio sector with these 2304 data bytes.
disc::RawSector make_str_audio_sector(std::uint32_t lba, std::uint8_t coding, std::span<const std::uint8_t> data,
                                      std::uint8_t submode = 0x64);

struct StrSpec {
    std::vector<Bytes> frames;  // frame bitstreams, numbered from 1
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::int16_t> pcm;  // encoded with `coding`; empty for a silent movie
    std::uint8_t coding = 0x01;
    unsigned audio_interval = 8;  // one audio sector at the start of each run of this many sectors
    std::uint32_t first_lba = 0;  // written into the sector addresses
};

// The raw sectors of the stream: audio sectors at every `audio_interval`-th
// position while PCM remains, video chunks in between, frame after frame.
std::vector<disc::RawSector> build_str_stream(const StrSpec& spec);

// The sectors as one byte string (an .str file).
Bytes str_file_bytes(std::span<const disc::RawSector> sectors);
// An .str file split back into raw sectors (a partial last sector is dropped).
std::vector<disc::RawSector> str_sectors(std::span<const std::uint8_t> bytes);

}  // namespace kq::test
