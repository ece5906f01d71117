/*
 * Writes a run's frames and sound into two raw files. record_system numbers each frame when it
 * asks for the screenshot, and the callback later seeks to that number's offset, so pictures may
 * arrive in any order. capture_system keeps a running target of sample frames, mixes the music and
 * effects streams up to it and appends the result. Once a file is open, its failures become trace
 * lines and the run goes on.
 */
#include "game/record/record.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

#include "engine/screenshot.hpp"
#include "engine/time.hpp"

namespace kq::record {

namespace {

void trace(std::string_view message) {
    const std::string line = fmt::format("kq-game: record: {}\n", message);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string system_reason(int error) { return std::strerror(error); }

}  // namespace

void FileCloser::operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
}

Result<std::unique_ptr<std::FILE, FileCloser>> create_file(const std::filesystem::path& path) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return io_error("{}: {}", path.string(), system_reason(errno));
    return std::unique_ptr<std::FILE, FileCloser>(file);
}

std::filesystem::path sound_path(const std::filesystem::path& frame_path) {
    std::filesystem::path out = frame_path;
    out.replace_extension("pcm");
    return out;
}

void FrameFile::write(std::uint64_t index, const Result<RgbaFrame>& frame) {
    if (!frame) {
        trace(fmt::format("frame {}: {}", index, frame.error().message));
        return;
    }
    write(index, frame->width, frame->height, frame->rgba);
}

void FrameFile::write(std::uint64_t index, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> rgba) {
    const std::uint64_t length = std::uint64_t{width} * height * 4;
    if (rgba.size() != length) {
        trace(fmt::format("frame {}: {} bytes for {}x{} RGBA", index, rgba.size(), width, height));
        return;
    }
    // The lock spans seek and write: another thread's seek between them would put these bytes at
    // the wrong offset.
    std::lock_guard lock(mutex_);
    if (!size_) {
        size_ = std::pair{width, height};
    } else if (size_->first != width || size_->second != height) {
        trace(fmt::format("frame {} is {}x{}, the recording is {}x{}; frame left out", index, width, height,
                          size_->first, size_->second));
        return;
    }
    // 64-bit offsets: a long recording passes 2 GiB quickly.
    if (length != 0 && index > static_cast<std::uint64_t>(INT64_MAX) / length) {
        // Dividing the limit finds this case without computing index * length, which could itself
        // wrap around.
        trace(fmt::format("frame {}: offset out of range", index));
        return;
    }
    errno = 0;
    // The offset may lie past the end of the file: with 16-byte frames, index 3 goes to 48 even if
    // frame 2 is still to come.
    if (::fseeko(file_.get(), static_cast<off_t>(index * length), SEEK_SET) != 0) {
        trace(system_reason(errno));
        return;
    }
    errno = 0;
    if (std::fwrite(rgba.data(), 1, rgba.size(), file_.get()) != rgba.size()) trace(system_reason(errno));
}

void FrameFile::flush() {
    std::lock_guard lock(mutex_);
    errno = 0;
    if (std::fflush(file_.get()) != 0) trace(system_reason(errno));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> FrameFile::frame_size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

void PcmFile::append(std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t s : samples) {
        // Through the unsigned type a negative sample keeps its bit pattern: -2 is 0xfffe and is
        // stored as fe ff.
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        // Only the message is limited to the first failure. written_ counts single samples, not
        // stereo pairs, and takes in only calls that wrote everything.
        if (!failed_) trace(system_reason(errno));
        failed_ = true;
        return;
    }
    written_ += samples.size();
}

void PcmFile::flush() {
    errno = 0;
    if (std::fflush(file_.get()) != 0) trace(system_reason(errno));
}

std::int16_t to_i16(float value) {
    if (std::isnan(value)) return 0;
    // 1.0 scales to 32768 and is clamped to 32767, while -1.0 fits as -32768. NaN is caught above
    // because clamp would let it through to a cast that has no defined result.
    const double scaled = std::clamp(static_cast<double>(value) * 32768.0, -32768.0, 32767.0);
    return static_cast<std::int16_t>(scaled);
}

std::size_t SampleStream::read(std::span<float> out) {
    std::size_t n = 0;
    for (; n < out.size(); ++n) {
        const std::optional<float> sample = next();
        // The rest of `out` stays as it was; capture_step counts on that and passes buffers filled
        // with silence.
        if (!sample) break;
        out[n] = *sample;
    }
    return n;
}

double capture_frames_per_step(std::int64_t step_ns) { return kSampleRate * static_cast<double>(step_ns) / 1e9; }

void capture_step(SoundCapture& capture, double frames_per_step) {
    // The target keeps its fraction, so rounding does not add up: at 735.5 per step the first step
    // produces 736 frames and the second 735, 1471 in all.
    capture.sample_target += frames_per_step;
    const double target = std::ceil(capture.sample_target);
    if (target > static_cast<double>(capture.frames_produced)) {
        const auto frames = static_cast<std::size_t>(target - static_cast<double>(capture.frames_produced));
        // Each stream gives its samples for the step; an ended or absent
        // stream gives silence.
        std::vector<float> music(2 * frames, 0.0f);
        std::vector<float> effects(2 * frames, 0.0f);
        if (capture.music) capture.music->read(music);
        if (capture.effects) capture.effects->read(effects);
        std::vector<std::int16_t> produced(2 * frames);
        for (std::size_t i = 0; i < produced.size(); ++i) produced[i] = to_i16(music[i] + effects[i]);
        if (capture.out) capture.out->append(produced);
        capture.frames_produced += frames;
    }
    // Comes after the read, so the music's last step is still recorded before its stream is freed.
    if (!capture.music_current) capture.music.reset();
}

void record_system(engine::World& world) {
    auto recorder = world.resource_mut<Recorder>();
    if (!recorder || !recorder->file) return;
    const std::uint64_t index = recorder->take_index();
    // The callback owns a share of the file, which therefore stays open until the last pending
    // screenshot is done with it.
    engine::request_screenshot(world,
                               [file = recorder->file, index](engine::World&, const engine::ScreenshotImage& shot) {
                                   file->write(index, shot.width, shot.height, shot.rgba);
                               });
}

void capture_system(engine::World& world) {
    auto capture = world.resource_mut<SoundCapture>();
    if (!capture) return;
    const auto time = world.resource<engine::Time>();
    capture_step(*capture, time ? capture_frames_per_step(time->fixed.step.count()) : kCaptureFramesPerStep);
}

}  // namespace kq::record
