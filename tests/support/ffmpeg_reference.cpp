/*
 * Runs the ffmpeg program on test data and reads its output back as frames, samples or a time, and
 * compares images by their colour channels. Each decoding call makes its own TempDir, writes the
 * input there, starts ffmpeg through run, and loads the raw file or the log before the directory
 * is removed on return. Failures to write, decode or read come back as error results, with
 * ffmpeg's log as the message when the program itself failed. The image functions at the end are
 * plain arithmetic and need no ffmpeg.
 */
#include "support/ffmpeg_reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; run passes it on so that the child inherits the
// environment of the tests.
extern char** environ;

namespace kq::test {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with its
// files when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kq-ffmpeg-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string. An
        // empty path_ marks failure, which ok() reports and the destructor uses to skip the
        // removal.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would remove the directory while the first object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool ok() const { return !path_.empty(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Runs `args` (args[0] looked up on PATH) with standard output and error sent
// to `log`; returns the exit status, or -1 when it could not start.
int run(const std::vector<std::string>& args, const fs::path& log) {
    // The pointers borrow the strings in args, which outlive the spawn. The list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 becomes a duplicate of 1, so both streams share one file offset and don't
    // overwrite each other. The order matters, since 1 must already be the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and also gives -1, so callers can treat
    // everything but 0 as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Result<Bytes> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return io_error("cannot read {}", path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Result<void> write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return io_error("cannot write {}", path.string());
    return {};
}

std::string text_of(const fs::path& path) {
    auto bytes = read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::vector<Bytes> split(const Bytes& all, std::size_t frame_size) {
    std::vector<Bytes> out;
    // A frame_size of 0 gives no frames instead of an endless loop, and an incomplete last frame
    // is dropped: 10 bytes with a frame size of 4 give two frames.
    for (std::size_t at = 0; frame_size > 0 && at + frame_size <= all.size(); at += frame_size) {
        out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                         all.begin() + static_cast<std::ptrdiff_t>(at + frame_size));
    }
    return out;
}

// Clamping comes before the cast because converting a double outside the range of the integer type
// is undefined.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

}  // namespace

bool ffmpeg_available() {
    TempDir dir;
    return dir.ok() && run({"ffmpeg", "-hide_banner", "-version"}, dir / "log") == 0;
}

Result<FfmpegMovie> ffmpeg_decode_str(std::span<const std::uint8_t> file, std::uint16_t width, std::uint16_t height) {
    TempDir dir;
    if (!dir.ok()) return io_error("no temporary directory");
    const fs::path input = dir / "movie.str";
    KQ_CHECK(write_file(input, file));
    const std::string in = input.string();
    // Each output needs its own name within the directory: with -nostdin ffmpeg can't ask about
    // overwriting and fails if the file exists. The log is truncated by each run, so the error
    // text belongs to the run that failed.
    auto decode = [&](std::vector<std::string> output, const std::string& name) -> Result<Bytes> {
        std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-threads",
                                         "1",      "-f",           "psxstr",   "-i", in};
        args.insert(args.end(), output.begin(), output.end());
        args.push_back((dir / name).string());
        if (run(args, dir / "log") != 0) return io_error("ffmpeg failed: {}", text_of(dir / "log"));
        return read_file(dir / name);
    };
    FfmpegMovie movie;
    const std::size_t cw = (width + 1u) / 2;
    const std::size_t ch = (height + 1u) / 2;
    KQ_TRY(const Bytes yuv, decode({"-map", "0:v", "-f", "rawvideo", "-pix_fmt", "yuvj420p"}, "video.yuv"));
    // One luma plane plus two chroma planes, halved with odd sizes rounded up: 320 x 240 gives
    // 76800 + 2 * 160 * 120 = 115200 bytes a frame.
    movie.frames_yuv = split(yuv, static_cast<std::size_t>(width) * height + 2 * cw * ch);
    KQ_TRY(const Bytes rgb, decode({"-map", "0:v", "-f", "rawvideo", "-pix_fmt", "rgb24"}, "video.rgb"));
    movie.frames_rgb = split(rgb, static_cast<std::size_t>(width) * height * 3);
    // A movie without sound has no audio stream for ffmpeg to map.
    const bool has_audio = [&] {
        std::vector<std::string> args = {"ffmpeg",   "-hide_banner",
                                         "-nostdin", "-v",
                                         "error",    "-f",
                                         "psxstr",   "-i",
                                         in,         "-map",
                                         "0:a",      "-f",
                                         "s16le",    (dir / "audio.raw").string()};
        return run(args, dir / "log") == 0;
    }();
    // A failed audio run leaves samples empty and the call still succeeds with the frames.
    if (has_audio) {
        KQ_TRY(const Bytes pcm, read_file(dir / "audio.raw"));
        movie.samples.resize(pcm.size() / 2);
        for (std::size_t i = 0; i < movie.samples.size(); ++i) {
            // Joins little-endian pairs independently of the host's byte order; the cast restores
            // the sign, so ff ff becomes 65535 and then -1.
            movie.samples[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
        }
    }
    return movie;
}

Result<std::vector<std::int16_t>> ffmpeg_decode_vag(std::span<const std::uint8_t> file) {
    TempDir dir;
    if (!dir.ok()) return io_error("no temporary directory");
    const fs::path input = dir / "sound.vag";
    KQ_CHECK(write_file(input, file));
    const std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-v",    "error",   "-f",        "vag",
        "-i",     input.string(), "-f",       "s16le", "-acodec", "pcm_s16le", (dir / "sound.raw").string()};
    if (run(args, dir / "log") != 0) return io_error("ffmpeg failed: {}", text_of(dir / "log"));
    KQ_TRY(const Bytes pcm, read_file(dir / "sound.raw"));
    std::vector<std::int16_t> samples(pcm.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    }
    return samples;
}

Result<double> ffmpeg_decode_seconds(std::span<const std::uint8_t> file, const std::string& map) {
    TempDir dir;
    if (!dir.ok()) return io_error("no temporary directory");
    const fs::path input = dir / "movie.str";
    KQ_CHECK(write_file(input, file));
    // Unlike the other runs this one doesn't pass "-v error", because the timing line is printed
    // at the info level and would be suppressed.
    const std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-benchmark",   "-threads", "1",
                                           "-f",     "psxstr",       "-i",       input.string(), "-map",     map,
                                           "-f",     "null",         "-"};
    if (run(args, dir / "log") != 0) return io_error("ffmpeg failed: {}", text_of(dir / "log"));
    // "bench: utime=0.123s stime=0.004s rtime=0.130s"
    const std::string log = text_of(dir / "log");
    const auto at = log.find("utime=");
    if (at == std::string::npos) return invalid_data("no timing in ffmpeg's output");
    // The 6 skips "utime=", and strtod stops at the unit, so "0.123s" gives 0.123.
    return std::strtod(log.c_str() + at + 6, nullptr);
}

// The planes lie back to back, so yuv must hold width * height + 2 * cw * ch bytes. With luma 100,
// cb 128 and cr 228, the centred chroma is 0 and 100, which gives red 240, green 29 and blue 100.
Bytes yuv420_to_rgba(std::span<const std::uint8_t> yuv, std::uint16_t width, std::uint16_t height) {
    const std::size_t cw = (width + 1u) / 2;
    const std::size_t ch = (height + 1u) / 2;
    const std::uint8_t* y_plane = yuv.data();
    const std::uint8_t* cb_plane = y_plane + static_cast<std::size_t>(width) * height;
    const std::uint8_t* cr_plane = cb_plane + cw * ch;
    Bytes out(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const double yp = y_plane[y * width + x];
            const double cb = cb_plane[(y / 2) * cw + x / 2] - 128.0;
            const double cr = cr_plane[(y / 2) * cw + x / 2] - 128.0;
            std::uint8_t* p = out.data() + (y * width + x) * 4;
            p[0] = to_byte(yp + 1.402 * cr);
            p[1] = to_byte((yp - 0.3437 * cb) - 0.7143 * cr);
            p[2] = to_byte(yp + 1.772 * cb);
            p[3] = 255;
        }
    }
    return out;
}

double psnr(std::span<const std::uint8_t> a_rgba, std::span<const std::uint8_t> b, int b_channels) {
    const std::size_t pixels = a_rgba.size() / 4;
    // Empty or differently sized images give 0, the lowest value the formula can reach, so they
    // fail a minimum-quality check.
    if (pixels == 0 || b.size() / static_cast<std::size_t>(b_channels) != pixels) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double d = static_cast<double>(a_rgba[i * 4 + c]) - b[i * static_cast<std::size_t>(b_channels) + c];
            sum += d * d;
        }
    }
    if (sum == 0.0) return std::numeric_limits<double>::infinity();
    // The mean runs over three channels per pixel, without alpha. If all of them differ by 1, the
    // mean square is 1 and the result about 48.13 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(pixels * 3)));
}

int max_channel_difference(std::span<const std::uint8_t> a_rgba, std::span<const std::uint8_t> b, int b_channels) {
    // Compares the pixels both images have, so unlike in psnr a size mismatch doesn't show in the
    // result; with no common pixels it is 0.
    const std::size_t pixels = std::min(a_rgba.size() / 4, b.size() / static_cast<std::size_t>(b_channels));
    int worst = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(a_rgba[i * 4 + c] - b[i * static_cast<std::size_t>(b_channels) + c]));
        }
    }
    return worst;
}

double share_beyond(std::span<const std::uint8_t> a_rgba, std::span<const std::uint8_t> b, int tolerance,
                    int b_channels) {
    const std::size_t pixels = std::min(a_rgba.size() / 4, b.size() / static_cast<std::size_t>(b_channels));
    std::size_t beyond = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Counts channels, not pixels, and a difference equal to the tolerance is still within
            // it. One channel beyond it in two pixels gives 1 / 6.
            beyond += std::abs(a_rgba[i * 4 + c] - b[i * static_cast<std::size_t>(b_channels) + c]) > tolerance;
        }
    }
    return pixels == 0 ? 0.0 : static_cast<double>(beyond) / static_cast<double>(pixels * 3);
}

}  // namespace kq::test
