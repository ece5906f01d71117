/*
 * Writes frames and sound to raw files in a temporary directory and compares the bytes read back.
 * Pictures reach a FrameFile either directly or through record_system, whose queued screenshot
 * handlers the test answers by hand. Sound goes from small sample streams through a SoundCapture
 * into a PcmFile, advanced by capture_step or, inside an App, by capture_system. The tests flush a
 * file before reading it, because the object that writes it is still alive at that point.
 */
#include "game/record/record.hpp"

#include <deque>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/screenshot.hpp"
#include "engine/world.hpp"
#include "support/temp_dir.hpp"

namespace kq::record {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Four bytes a pixel, all with the same value. The width is widened to size_t first, so the
// product is not computed in 32 bits.
RgbaFrame filled(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
    return RgbaFrame{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, value)};
}

// Converting char to uint8_t wraps modulo 256, so bytes from 0x80 up keep their value even where
// char is signed.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    const std::string text = test::read_text(path);
    return {text.begin(), text.end()};
}

// A 3x2 frame takes 24 bytes, so frame 2, written first, belongs at byte 48. The empty stdout
// shows that out-of-order writes bring no trace line.
TEST(FrameFile, FramesLandWhereTheirIndexSaysInAnyOrder) {
    TempDir dir("record");
    const fs::path path = dir / "run.raw";
    FrameFile file(create_file(path).value());
    testing::internal::CaptureStdout();
    file.write(2, filled(3, 2, 0x22));
    file.write(0, filled(3, 2, 0x10));
    file.write(1, filled(3, 2, 0x11));
    file.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const auto bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 3u * 24u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t expected[] = {0x10, 0x11, 0x22};
        EXPECT_EQ(bytes[i], expected[i / 24]) << i;
    }
}

// The offset is 5 * 640 * 480 * 4 = 6,144,000. Frames 0 to 4 are not written; their room reads as
// zero, up to byte 6,143,999.
TEST(FrameFile, FrameFiveOfA640By480RecordingStartsAt6144000) {
    TempDir dir("record");
    const fs::path path = dir / "run.raw";
    FrameFile file(create_file(path).value());
    file.write(5, filled(640, 480, 0x7f));
    file.flush();
    const auto bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 6144000u + 640u * 480u * 4u);
    EXPECT_EQ(bytes[6143999], 0);
    EXPECT_EQ(bytes[6144000], 0x7f);
}

// The first frame fixes the size at 4x4. An 8x2 frame also has 64 bytes, so the dimensions must be
// compared and not just the length; frame 3 has the right dimensions but 10 bytes instead of 64.
TEST(FrameFile, BadFramesAreTraceLinesAndTheRecordingGoesOn) {
    TempDir dir("record");
    const fs::path path = dir / "run.raw";
    FrameFile file(create_file(path).value());
    testing::internal::CaptureStdout();
    file.write(0, filled(4, 4, 1));
    file.write(1, filled(8, 2, 2));  // same byte length, other size
    file.write(2, make_error(ErrorKind::InvalidData, "unsupported pixel format"));
    file.write(3, RgbaFrame{4, 4, std::vector<std::uint8_t>(10, 3)});
    file.write(4, filled(4, 4, 4));
    file.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kq-game: record: frame 1 is 8x2, the recording is 4x4; frame left out\n"
              "kq-game: record: frame 2: unsupported pixel format\n"
              "kq-game: record: frame 3: 10 bytes for 4x4 RGBA\n");
    const auto size = file.frame_size();
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, std::pair(4u, 4u));
    const auto bytes = read_bytes(path);
    // Frame 4 still lands at 4 * 64 = 256, so the file spans five places although two frames were
    // accepted.
    ASSERT_EQ(bytes.size(), 5u * 64u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[64], 0);  // the refused frames leave their places empty
    EXPECT_EQ(bytes[4 * 64], 4);
}

TEST(RecordSystem, EachRunTagsItsCaptureWithTheNextFrameIndex) {
    // Three runs ask for three captures; the back end answers them late and
    // in reverse order, each with its own picture.
    TempDir dir("record");
    const fs::path path = dir / "run.raw";
    engine::World world;
    world.insert_resource(Recorder{.file = std::make_shared<FrameFile>(create_file(path).value())});
    for (int i = 0; i < 3; ++i) record_system(world);
    // The index advances when a capture is asked for, before a picture has arrived; that lets late
    // answers still find their place.
    EXPECT_EQ(world.expect_resource<Recorder>().next_frame, 3u);

    // The handlers are moved out first, so calling them with the world does not walk a list the
    // world owns.
    std::vector<engine::ScreenshotHandler> pending =
        std::move(world.resource_mut<engine::ScreenshotRequests>()->pending);
    ASSERT_EQ(pending.size(), 3u);
    for (int i = 2; i >= 0; --i) {
        const RgbaFrame frame = filled(2, 2, static_cast<std::uint8_t>(0x40 + i));
        pending[static_cast<std::size_t>(i)](world, engine::ScreenshotImage{frame.width, frame.height, frame.rgba});
    }
    world.expect_resource<Recorder>().file->flush();
    const auto bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 3u * 16u);
    EXPECT_EQ(bytes[0], 0x40);
    EXPECT_EQ(bytes[16], 0x41);
    EXPECT_EQ(bytes[47], 0x42);
}

// An existing extension is replaced and a missing one is added. create_file does not make the
// parent directory; its error joins the path and the system's text.
TEST(RecordFiles, SoundPathAndCreationFailure) {
    EXPECT_EQ(sound_path("out/run.raw"), fs::path("out/run.pcm"));
    EXPECT_EQ(sound_path("run"), fs::path("run.pcm"));
    TempDir dir("record");
    const auto failed = create_file(dir / "missing" / "run.raw");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, (dir / "missing" / "run.raw").string() + ": No such file or directory");
}

// A stream of the given samples, then its end.
class ListStream final : public SampleStream {
public:
    explicit ListStream(std::deque<float> samples, int* pulled = nullptr)
        : samples_(std::move(samples)), pulled_(pulled) {}
    // Samples leave from the front; once the list is empty, further calls keep answering nullopt.
    std::optional<float> next() override {
        if (pulled_) ++*pulled_;
        if (samples_.empty()) return std::nullopt;
        const float s = samples_.front();
        samples_.pop_front();
        return s;
    }

private:
    std::deque<float> samples_;
    int* pulled_;
};

class Constant final : public SampleStream {
public:
    explicit Constant(float value) : value_(value) {}
    std::optional<float> next() override { return value_; }

private:
    float value_;
};

// The scale is 32768: 0.5 gives 16384, while 1.0 gives 32768 and is clamped to 32767. Truncation
// goes toward zero, so 0.00004 * 32768 = 1.31 becomes 1 and its negative becomes -1. NaN becomes
// 0.
TEST(SoundCapture, SamplesConvertByScalingClampingAndTruncating) {
    const std::pair<float, std::int16_t> cases[] = {
        {0.0f, 0},       {0.5f, 16384}, {-0.5f, -16384}, {1.0f, 32767},     {-1.0f, -32768},    {2.5f, 32767},
        {-3.0f, -32768}, {0.00004f, 1}, {-0.00004f, -1}, {0.99999f, 32767}, {std::nanf(""), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(to_i16(value), expected) << value;
}

TEST(SoundCapture, EachStepAddsItsShareOfASecondOfMusicPlusEffects) {
    TempDir dir("record");
    const fs::path path = dir / "run.pcm";
    SoundCapture capture;
    capture.out = std::make_shared<PcmFile>(create_file(path).value());
    // Music: one left/right pair, then the stream ends (0 from then on).
    capture.music = std::make_unique<ListStream>(std::deque<float>{0.25f, -0.25f});
    capture.music_current = true;
    capture.effects = std::make_unique<Constant>(0.125f);

    capture_step(capture);
    EXPECT_EQ(capture.frames_produced, 2646u);
    // A stream that has run dry is kept as long as its song is current; clearing music_current is
    // what drops it.
    ASSERT_TRUE(capture.music);
    capture.music_current = false;  // the song stopped: its stream goes
    capture_step(capture);
    EXPECT_EQ(capture.frames_produced, 2u * 2646u);
    EXPECT_FALSE(capture.music);
    capture.out->flush();

    const auto bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 2u * 2646u * 4u);
    EXPECT_EQ(capture.out->samples_written(), 2u * 2646u * 2u);
    // Joins two little-endian bytes; the cast restores the sign, so 0xF000 reads as -4096. Even
    // indices are left samples, odd ones right.
    const auto sample = [&](std::size_t i) {
        return static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    EXPECT_EQ(sample(0), 12288);  // 0.25 + 0.125
    EXPECT_EQ(sample(1), -4096);  // -0.25 + 0.125
    EXPECT_EQ(sample(2), 4096);   // music ended: effects alone
    EXPECT_EQ(sample(2 * 2646 * 2 - 1), 4096);
}

// Silence must still be written, or the sound would come out shorter than the run: 3 * 2646 frames
// of 4 bytes are 31,752 zero bytes.
TEST(SoundCapture, WithoutStreamsTheRunsSilenceIsWritten) {
    TempDir dir("record");
    const fs::path path = dir / "run.pcm";
    SoundCapture capture;
    capture.out = std::make_shared<PcmFile>(create_file(path).value());
    for (int i = 0; i < 3; ++i) capture_step(capture);
    capture.out->flush();
    const auto bytes = read_bytes(path);
    EXPECT_EQ(bytes.size(), 3u * 2646u * 4u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size()));
}

// The capture adds 44,100 / (the step rate) frames a fixed step: a
// recorded run keeps real time at the title chain's 50 Hz and at the
// field's 50/3 Hz.
TEST(SoundCapture, ARecordedRunKeepsRealTimeAtEveryStepRate) {
    // The argument is the step length in nanoseconds: 0.02 s * 44,100 = 882 frames, and 0.06 s
    // gives 2646.
    EXPECT_EQ(capture_frames_per_step(20'000'000), 882.0);
    EXPECT_EQ(capture_frames_per_step(60'000'000), 2646.0);
    for (const double hz : {50.0, 50.0 / 3.0}) {
        SCOPED_TRACE(hz);
        engine::App app;
        app.set_time_mode(engine::TimeMode::Deterministic);
        app.set_fixed_hz(hz);
        app.insert_resource(SoundCapture{});
        app.add_system(engine::FixedPreUpdate, capture_system);
        for (int frame = 0; frame < 150; ++frame) app.update();  // three seconds of 50 Hz frames
        // At 50 Hz this is 150 steps of 882 frames, at 50/3 Hz 50 steps of 2646; both make
        // 132,300.
        EXPECT_EQ(app.world().resource<SoundCapture>()->frames_produced, 3u * 44100u);
    }
}

}  // namespace
}  // namespace kq::record
