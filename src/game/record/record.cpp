#include "game/record/record.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

#include "engine/screenshot.hpp"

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
        trace(fmt::format("frame {}: offset out of range", index));
        return;
    }
    errno = 0;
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
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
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
    const double scaled = std::clamp(static_cast<double>(value) * 32768.0, -32768.0, 32767.0);
    return static_cast<std::int16_t>(scaled);
}

void capture_step(SoundCapture& capture) {
    capture.sample_target += kCaptureFramesPerStep;
    std::vector<std::int16_t> produced;
    const auto next = [](std::unique_ptr<SampleStream>& stream) -> float {
        if (!stream) return 0.0f;
        return stream->next().value_or(0.0f);
    };
    while (capture.sample_target > static_cast<double>(capture.frames_produced)) {
        for (int channel = 0; channel < 2; ++channel) {
            const float music = next(capture.music);
            const float effects = next(capture.effects);
            produced.push_back(to_i16(music + effects));
        }
        ++capture.frames_produced;
    }
    if (capture.out && !produced.empty()) capture.out->append(produced);
    if (!capture.music_current) capture.music.reset();
}

void record_system(engine::World& world) {
    auto recorder = world.resource_mut<Recorder>();
    if (!recorder || !recorder->file) return;
    const std::uint64_t index = recorder->take_index();
    engine::request_screenshot(world,
                               [file = recorder->file, index](engine::World&, const engine::ScreenshotImage& shot) {
                                   file->write(index, shot.width, shot.height, shot.rgba);
                               });
}

void capture_system(engine::World& world) {
    if (auto capture = world.resource_mut<SoundCapture>()) capture_step(*capture);
}

}  // namespace kq::record
