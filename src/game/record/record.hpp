#pragma once
// Recording of a run (--record FILE): every rendered frame into FILE as raw
// RGBA, and the run's sound into FILE with the extension .pcm as 16-bit
// stereo samples at 44,100 Hz.
//
// Frame file: 8-bit RGBA frames, no header; frame i lies at byte offset
// i x (width x height x 4). The first frame that arrives fixes the size for
// the whole recording; a frame of another size is left out with a trace line,
// so that no frame is ever written at an offset of the wrong size.
//
// Sound file: interleaved stereo i16, little-endian, left first, written as
// it is produced and flushed at the end of the run.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::record {

// An 8-bit RGBA image, rows top to bottom.
struct RgbaFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

struct FileCloser {
    void operator()(std::FILE* file) const;
};

// Creates or truncates `path` for writing; a failure gives "{path}: {reason}".
Result<std::unique_ptr<std::FILE, FileCloser>> create_file(const std::filesystem::path& path);

// FILE with its extension replaced by "pcm".
std::filesystem::path sound_path(const std::filesystem::path& frame_path);

// The recording file, shared by the frame handlers that may complete out of
// order (and on another thread) behind one mutex.
class FrameFile {
public:
    explicit FrameFile(std::unique_ptr<std::FILE, FileCloser> file) : file_(std::move(file)) {}

    // The frame writer: stores the delivered image of frame `index`. Every
    // failure is a trace line "kq-game: record: {}" and the recording goes
    // on: a frame that could not be converted, a frame whose size differs
    // from the recording's, a failed seek or write.
    void write(std::uint64_t index, const Result<RgbaFrame>& frame);
    void write(std::uint64_t index, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

    // Flushes what was written; a failure is a trace line.
    void flush();

    // The frame size fixed by the first stored frame.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_size() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size_;
};

// The recorder resource: the file and the index the next requested frame gets.
struct Recorder {
    std::shared_ptr<FrameFile> file;
    std::uint64_t next_frame = 0;

    // The index for this frame's capture (then index + 1).
    std::uint64_t take_index() { return next_frame++; }
};

// The sound file: samples are appended as they are produced.
class PcmFile {
public:
    explicit PcmFile(std::unique_ptr<std::FILE, FileCloser> file) : file_(std::move(file)) {}

    // Appends the samples little-endian. The first failure prints a trace
    // line "kq-game: record: {}"; later samples are still tried.
    void append(std::span<const std::int16_t> samples);
    // Flushes the file; a failure is a trace line.
    void flush();
    std::uint64_t samples_written() const { return written_; }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

// A stream of float samples in -1..1, interleaved stereo, left first, as the
// audio sources yield them. `next` gives nothing once the stream has ended.
class SampleStream {
public:
    virtual ~SampleStream() = default;
    virtual std::optional<float> next() = 0;
    // The next out.size() samples, or as many as there are before the end:
    // how many were written. Streams that render in blocks give them at once.
    virtual std::size_t read(std::span<float> out);
};

inline constexpr double kSampleRate = 44100.0;
// Sample frames one capture step adds to its target at the field's 50/3 Hz:
// a sixteen-and-two-thirds part of a second.
inline constexpr double kCaptureFramesPerStep = 2646.0;
// The frames of one fixed step of `step_ns` nanoseconds: 44,100 over the
// step rate (882 at 50 Hz, 2646 at 50/3 Hz).
double capture_frames_per_step(std::int64_t step_ns);

// The sound capture of a recorded run. The audio module gives it the music
// stream while a song is current (and clears `music_current` when none is)
// and the effects stream of the run's synthesiser.
struct SoundCapture {
    std::unique_ptr<SampleStream> music;
    bool music_current = false;
    std::unique_ptr<SampleStream> effects;
    std::shared_ptr<PcmFile> out;
    double sample_target = 0.0;
    std::uint64_t frames_produced = 0;
};

// A float sample as the recorder stores it: x 32768, clamped to the i16 range
// and truncated toward zero.
std::int16_t to_i16(float value);

// One capture step (each fixed step while recording): raises the target by
// `frames_per_step` and produces stereo frames of music + effects until it
// is reached, appending them to `out`. The music stream is dropped when no
// music is current.
void capture_step(SoundCapture& capture, double frames_per_step = kCaptureFramesPerStep);

// The record system: asks for a screenshot of the primary window each run,
// tagged with the Recorder's next index, and hands it to the frame writer.
void record_system(engine::World& world);
// The capture system: one capture step while the SoundCapture exists, of
// the frames of the app's fixed step (so a recording keeps real time at any
// step rate).
void capture_system(engine::World& world);

}  // namespace kq::record
