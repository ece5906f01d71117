/*
 * Turns pictures and sound samples into movie data that a decoder can be tested with. A picture is
 * cut into blocks, transformed, quantised and written as variable-length codes through a bit
 * writer, then gets a frame header. Sound goes through an ADPCM encoder that keeps its history
 * from one sector to the next. The stream builder splits finished frames into sector-sized chunks
 * and interleaves them with sound sectors. The transform, quantiser and AC code tables come from
 * the movie decoder's own data, so the two sides share them.
 */
#include "support/str_builder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/bytes.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {
namespace {

// Length 0 marks a pair that has no code.
struct Code {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;
};

// (run, level) -> code, read back from the decoder's AC code table: the entry
// of a code of length L sits at index code << (16 - L).
const std::array<std::array<Code, 41>, 32>& ac_encoding() {
    static const auto table = [] {
        std::array<std::array<Code, 41>, 32> t{};
        const auto& codes = movie::ac_code_table();
        for (unsigned i = 0; i < codes.size(); ++i) {
            const auto& c = codes[i];
            // A code of length L fills 2^(16 - L) neighbouring entries; only the first has all
            // lower bits zero. For code 011 that is index 0x6000, and 0x6001 to 0x7FFF are
            // skipped.
            if (c.length == 0 || (i & ((1u << (16 - c.length)) - 1)) != 0) continue;
            t[c.run][c.level] = Code{static_cast<std::uint16_t>(i >> (16 - c.length)), c.length};
        }
        return t;
    }();
    return table;
}

// Both DC tables are indexed by the bit count of a DC difference, 0 to 8.
constexpr Code kLumaDc[9] = {{0b100, 3},  {0b00, 2},    {0b01, 2},     {0b101, 3},    {0b110, 3},
                             {0b1110, 4}, {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}};
constexpr Code kChromaDc[9] = {{0b00, 2},    {0b01, 2},     {0b10, 2},      {0b110, 3},     {0b1110, 4},
                               {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}};

int round_int(double v) { return static_cast<int>(std::lround(v)); }

void forward_dct(const double* in, double* out) {
    // The first index of the table is the sample position, the second the frequency; rows of the
    // output hold vertical frequencies.
    const auto& t = movie::idct_table();
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0.0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) sum += t[y][v] * t[x][u] * in[y * 8 + x];
            }
            out[v * 8 + u] = 0.25 * sum;
        }
    }
}

// State of one frame. The predictors and the code count must carry over from block to block and
// start at zero for the next frame, so each frame needs a new encoder.
struct Encoder {
    BitWriter bits;
    int version = 2;
    int qscale = 1;
    int predictor[3] = {0, 0, 0};
    std::uint32_t codes = 0;

    void block(const double* samples, int component) {
        double f[64];
        forward_dct(samples, f);
        if (version == 2) {
            // Ten bits of two's complement, hence the clamp: -3 is written as 0x3FD.
            const int dc = std::clamp(round_int(f[0] / 2.0), -512, 511);
            bits.put(static_cast<std::uint32_t>(dc) & 0x3ff, 10);
        } else {
            const int dc = std::clamp(round_int(f[0] / 8.0), -128, 127);
            // Both values are within -128 to 127, so the difference needs at most 8 bits and the
            // table lookup stays in range. The clamped value becomes the predictor, because that
            // is what a decoder will hold.
            const int diff = dc - predictor[component];
            predictor[component] = dc;
            int size = 0;
            for (int a = std::abs(diff); a; a >>= 1) ++size;
            const Code& c = (component == 2 ? kLumaDc : kChromaDc)[size];
            bits.put(c.bits, c.length);
            // A negative difference is written as itself plus 2^size - 1, so its first bit is 0: 5
            // gives 101 and -5 gives 010.
            if (size > 0) bits.put(static_cast<std::uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
        }
        ++codes;
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            const int natural = movie::kZigZag[static_cast<std::size_t>(k)];
            const double step = qscale * movie::kQuantMatrix[static_cast<std::size_t>(natural)] / 8.0;
            // The clamp keeps the level within the ten bits of the escape code.
            const int level = std::clamp(round_int(f[natural] / step), -511, 511);
            // Zeros are only counted; those after the last nonzero level are never written, since
            // the end code covers them.
            if (level == 0) {
                ++run;
                continue;
            }
            const int magnitude = std::abs(level);
            // The table holds runs 0..31 and levels 0..40; anything longer
            // takes the escape code.
            const Code* c = run < 32 && magnitude <= 40
                                ? &ac_encoding()[static_cast<std::size_t>(run)][static_cast<std::size_t>(magnitude)]
                                : nullptr;
            // A pair within the table's range may still have no code; it is escaped too.
            if (c && c->length) {
                bits.put(c->bits, c->length);
                bits.put(level < 0 ? 1 : 0, 1);
            } else {
                // 22 bits in all; the run is at most 62, which fits its six bits.
                bits.put(0b000001, 6);
                bits.put(static_cast<std::uint32_t>(run), 6);
                bits.put(static_cast<std::uint32_t>(level) & 0x3ff, 10);
            }
            ++codes;
            run = 0;
        }
        bits.put(0b10, 2);
        ++codes;
    }
};

}  // namespace

// Bits go in from the highest of the given count down, and value bits above that count are
// ignored. The first bit written lands in bit 15 of a word.
void BitWriter::put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        word_ = static_cast<std::uint16_t>((word_ << 1) | ((value >> i) & 1));
        if (++used_ == 16) flush_word();
    }
}

Bytes BitWriter::finish() {
    if (used_ > 0) {
        // Pads the last word with zero bits below: two bits 10 alone give 0x8000, stored as bytes
        // 00 80.
        word_ = static_cast<std::uint16_t>(word_ << (16 - used_));
        flush_word();
    }
    // The buffer is moved out, so a writer is used for one stream.
    return std::move(out_);
}

void BitWriter::flush_word() {
    bytes::put_le16(out_, word_);
    word_ = 0;
    used_ = 0;
}

Bytes mdec_frame(int version, int qscale, std::span<const std::uint8_t> stream, std::uint16_t codes) {
    Bytes out;
    bytes::put_le16(out, codes);
    bytes::put_le16(out, movie::kMdecMagic);
    bytes::put_le16(out, static_cast<std::uint16_t>(qscale));
    bytes::put_le16(out, static_cast<std::uint16_t>(version));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Picture flat_picture(std::uint16_t width, std::uint16_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Picture p{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

Picture test_picture(std::uint16_t width, std::uint16_t height, unsigned seed) {
    Picture p{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    // The noise is plain seeded arithmetic: the same size and seed give the same picture on each
    // run.
    std::uint32_t noise = 0x9e3779b9u * (seed + 1);
    const double cx = width * (0.3 + 0.1 * (seed % 4));
    const double cy = height * 0.5;
    const double radius = std::min(width, height) * 0.3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Noise from -16 to 15, added to red and green but taken from blue, so it changes the
            // hue as well as the brightness.
            const int n = static_cast<int>((noise >> 16) & 31) - 16;
            // The maximum avoids a division by zero for a picture one pixel wide.
            int r = x * 255 / std::max(1, width - 1);
            int g = y * 255 / std::max(1, height - 1);
            int b = ((x + static_cast<int>(seed) * 4) / 8 % 2) ? 220 : 40;
            if (std::hypot(x - cx, y - cy) < radius) {
                r = 250;
                g = 200;
                b = 30;
            }
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            p.rgb[i] = static_cast<std::uint8_t>(std::clamp(r + n, 0, 255));
            p.rgb[i + 1] = static_cast<std::uint8_t>(std::clamp(g + n, 0, 255));
            p.rgb[i + 2] = static_cast<std::uint8_t>(std::clamp(b - n, 0, 255));
        }
    }
    return p;
}

Bytes encode_mdec_frame(const Picture& picture, int version, int qscale) {
    Encoder enc;
    enc.version = version;
    enc.qscale = qscale;
    const int w = picture.width;
    const int h = picture.height;
    auto pixel = [&](int x, int y, int c) {
        // Pixels past the right or bottom edge repeat the last column or row, which fills
        // macroblocks that hang over: width 330 needs 21 macroblocks, 336 pixels.
        x = std::min(x, w - 1);
        y = std::min(y, h - 1);
        return static_cast<double>(picture.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c]);
    };
    auto luma = [&](int x, int y) { return 0.299 * pixel(x, y, 0) + 0.587 * pixel(x, y, 1) + 0.114 * pixel(x, y, 2); };
    // Macroblocks run down each column before moving right.
    for (int mx = 0; mx < (w + 15) / 16; ++mx) {
        for (int my = 0; my < (h + 15) / 16; ++my) {
            double cr[64], cb[64], y[4][64];
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) {
                    double sr = 0, sb = 0;
                    // Each chroma sample is the mean of a 2 by 2 pixel square, so 8 by 8 samples
                    // cover the whole macroblock.
                    for (int d = 0; d < 4; ++d) {
                        const int px = mx * 16 + i * 2 + (d & 1);
                        const int py = my * 16 + j * 2 + (d >> 1);
                        const double l = luma(px, py);
                        sr += (pixel(px, py, 0) - l) / 1.402;
                        sb += (pixel(px, py, 2) - l) / 1.772;
                    }
                    cr[j * 8 + i] = sr / 4;
                    cb[j * 8 + i] = sb / 4;
                }
            }
            for (int b = 0; b < 4; ++b) {
                for (int j = 0; j < 8; ++j) {
                    for (int i = 0; i < 8; ++i) {
                        y[b][j * 8 + i] = luma(mx * 16 + (b & 1) * 8 + i, my * 16 + (b >> 1) * 8 + j) - 128.0;
                    }
                }
            }
            // Cr, Cb, then the four luma blocks is the order the MDEC expects.
            enc.block(cr, 0);
            enc.block(cb, 1);
            for (auto& block : y) enc.block(block, 2);
        }
    }
    const Bytes stream = enc.bits.finish();
    // The header counts pairs of codes, rounded up: 7 codes give 4.
    Bytes out = mdec_frame(version, qscale, stream,
                           static_cast<std::uint16_t>(std::min<std::uint32_t>((enc.codes + 1) / 2, 0xffff)));
    while (out.size() % 4) out.push_back(0);
    return out;
}

Bytes XaEncoder::encode_sector(std::span<const std::int16_t> pcm) {
    static constexpr int kFilters[4][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}};
    const bool stereo = (coding_ & 3) == 1;
    Bytes out(movie::kXaSectorDataSize, 0);
    auto sample = [&](std::size_t i) -> int { return i < pcm.size() ? pcm[i] : 0; };
    for (std::size_t g = 0; g < movie::kXaGroupsPerSector; ++g) {
        std::uint8_t* group = out.data() + g * movie::kXaGroupSize;
        for (int unit = 0; unit < 8; ++unit) {
            const int channel = stereo ? unit & 1 : 0;
            int target[28];
            for (int j = 0; j < 28; ++j) {
                const std::size_t base = g * 224;
                // Stereo samples alternate, so two units share 56 of them: unit 3 takes offsets
                // 57, 59 and so on to 111 of its group.
                target[j] = stereo ? sample(base + static_cast<std::size_t>((unit / 2) * 56 + j * 2 + channel))
                                   : sample(base + static_cast<std::size_t>(unit * 28 + j));
            }
            // A reference to the encoder's own history: it runs on across units, groups and calls,
            // so sectors must be encoded in playing order.
            auto& hist = history_.channel[static_cast<std::size_t>(channel)];
            // Try every filter and shift; keep the one closest to the input.
            double best_error = -1;
            int best_filter = 0, best_shift = 0;
            std::uint8_t best_nibbles[28] = {};
            movie::XaChannelHistory best_hist{};
            for (int f = 0; f < 4; ++f) {
                for (int s = 0; s <= 12; ++s) {
                    int s1 = hist.s1, s2 = hist.s2;
                    double error = 0;
                    std::uint8_t nibbles[28];
                    for (int j = 0; j < 28; ++j) {
                        const int pred = (kFilters[f][0] * s1 + kFilters[f][1] * s2 + 32) >> 6;
                        const double scale = std::ldexp(1.0, 12 - s);
                        const int nibble = std::clamp(round_int((target[j] - pred) / scale), -8, 7);
                        // Repeats the decoder's arithmetic: with shift 8 a difference of 50 gives
                        // nibble 3, which decodes to 0x3000 >> 8 = 48.
                        const int n = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> s;
                        const int v = std::clamp(n + pred, -32768, 32767);
                        error += static_cast<double>(v - target[j]) * (v - target[j]);
                        nibbles[j] = static_cast<std::uint8_t>(nibble & 15);
                        // The history takes the decoded value, not the input, so the next
                        // prediction matches the one a decoder makes.
                        s2 = s1;
                        s1 = v;
                    }
                    // Strictly less, so a tie keeps the lower filter and shift; silence from a
                    // zero history ends up with 0 and 0.
                    if (best_error < 0 || error < best_error) {
                        best_error = error;
                        best_filter = f;
                        best_shift = s;
                        std::memcpy(best_nibbles, nibbles, sizeof nibbles);
                        best_hist = {static_cast<std::int16_t>(s1), static_cast<std::int16_t>(s2)};
                    }
                }
            }
            hist = best_hist;
            const auto param = static_cast<std::uint8_t>((best_filter << 4) | best_shift);
            // Each parameter is stored twice: units 0 to 3 in bytes 4 to 7 and 0 to 3, units 4 to
            // 7 in bytes 8 to 11 and 12 to 15.
            group[4 + unit] = param;
            if (unit < 4)
                group[unit] = param;
            else
                group[12 + unit - 4] = param;
            for (int j = 0; j < 28; ++j) {
                // Two units share a byte, the even one in the low half: sample 2 of unit 5 is the
                // high half of byte 26.
                std::uint8_t& byte = group[16 + 4 * j + unit / 2];
                byte = static_cast<std::uint8_t>((unit & 1) ? (byte & 0x0f) | (best_nibbles[j] << 4)
                                                            : (byte & 0xf0) | best_nibbles[j]);
            }
        }
    }
    return out;
}

std::vector<std::int16_t> test_tone(std::uint32_t rate, int channels, double seconds, double hz) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> out;
    out.reserve(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            const double f = c == 0 ? hz : hz * 1.5;
            // The quiet second tone rises in pitch; both together stay within 0.75 * 12000 = 9000.
            const double sweep = 0.15 * std::sin(2 * std::numbers::pi * (200.0 + 4000.0 * t) * t);
            const double tone = 0.6 * std::sin(2 * std::numbers::pi * f * t);
            out.push_back(static_cast<std::int16_t>(std::lround(12000.0 * (tone + sweep))));
        }
    }
    return out;
}

disc::RawSector make_str_video_sector(std::uint32_t lba, std::uint16_t chunk_number, std::uint16_t chunk_count,
                                      std::uint32_t frame_number, std::uint32_t frame_size, std::uint16_t width,
                                      std::uint16_t height, std::span<const std::uint8_t> chunk, std::uint8_t submode) {
    std::uint8_t data[2048] = {};
    bytes::store_le16(data + 0, movie::kStrMagic0);
    bytes::store_le16(data + 2, movie::kStrMagic1);
    bytes::store_le16(data + 4, chunk_number);
    bytes::store_le16(data + 6, chunk_count);
    bytes::store_le32(data + 8, frame_number);
    bytes::store_le32(data + 12, frame_size);
    bytes::store_le16(data + 16, width);
    bytes::store_le16(data + 18, height);
    // The zeroed buffer pads a short chunk, and the minimum cuts a long one.
    std::memcpy(data + 32, chunk.data(), std::min(chunk.size(), movie::kStrChunkSize));
    return make_form1_sector(lba, data, sizeof data, submode);
}

disc::RawSector make_str_audio_sector(std::uint32_t lba, std::uint8_t coding, std::span<const std::uint8_t> data,
                                      std::uint8_t submode) {
    return make_form2_sector(lba, data.data(), std::min(data.size(), movie::kXaSectorDataSize), 0, 0, submode, coding);
}

std::vector<disc::RawSector> build_str_stream(const StrSpec& spec) {
    std::vector<disc::RawSector> out;
    XaEncoder xa(spec.coding);
    std::size_t pcm_at = 0;
    std::size_t frame = 0;
    std::size_t chunk = 0;
    // An interval of 0 would divide by zero below.
    const unsigned interval = std::max(1u, spec.audio_interval);
    for (;;) {
        const auto lba = spec.first_lba + static_cast<std::uint32_t>(out.size());
        const bool audio_left = pcm_at < spec.pcm.size();
        const bool video_left = frame < spec.frames.size();
        if (!audio_left && !video_left) break;
        // Sound takes sectors 0, 8, 16 and so on at interval 8 while both kinds remain; once one
        // kind runs out, the other fills the sectors.
        if (audio_left && (!video_left || out.size() % interval == 0)) {
            const std::size_t n = std::min(kXaSamplesPerSector, spec.pcm.size() - pcm_at);
            const Bytes data = xa.encode_sector(std::span(spec.pcm).subspan(pcm_at, n));
            pcm_at += n;
            out.push_back(make_str_audio_sector(lba, spec.coding, data));
            continue;
        }
        const Bytes& bits = spec.frames[frame];
        // At least one chunk, so an empty frame still takes a sector and the loop moves on.
        const std::size_t count =
            std::max<std::size_t>(1, (bits.size() + movie::kStrChunkSize - 1) / movie::kStrChunkSize);
        const std::size_t offset = chunk * movie::kStrChunkSize;
        const std::size_t n = offset < bits.size() ? std::min(movie::kStrChunkSize, bits.size() - offset) : 0;
        // Chunks count from 0, frames from 1.
        out.push_back(make_str_video_sector(lba, static_cast<std::uint16_t>(chunk), static_cast<std::uint16_t>(count),
                                            static_cast<std::uint32_t>(frame + 1),
                                            static_cast<std::uint32_t>(bits.size()), spec.width, spec.height,
                                            std::span(bits).subspan(offset, n)));
        if (++chunk == count) {
            chunk = 0;
            ++frame;
        }
    }
    return out;
}

Bytes str_file_bytes(std::span<const disc::RawSector> sectors) {
    Bytes out;
    out.reserve(sectors.size() * disc::kRawSectorSize);
    for (const auto& s : sectors) out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::vector<disc::RawSector> str_sectors(std::span<const std::uint8_t> bytes) {
    // Bytes after the last whole sector are dropped.
    std::vector<disc::RawSector> out(bytes.size() / disc::kRawSectorSize);
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::memcpy(out[i].data(), bytes.data() + i * disc::kRawSectorSize, disc::kRawSectorSize);
    }
    return out;
}

}  // namespace kq::test
