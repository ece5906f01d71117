/*
 * Checks audio playback on two devices: the SDL device, which pulls samples on its own thread in
 * real time, and the null device, which advances only when a test calls mix. Small test streams
 * supply known samples, and app.update() is the step that starts streams for player entities,
 * stops those of despawned ones and marks the finished ones. The SDL test shares a PullLog with
 * the audio thread and accepts wide timing margins, while the null tests can compare exact
 * samples.
 */
#include "engine/audio.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace kq::engine {
namespace {

using Clock = std::chrono::steady_clock;

// What the audio thread asked of a source.
struct PullLog {
    // Guards the block sizes and both time points, which the audio thread writes while the test
    // reads them. `destroyed` is atomic and is read without the lock.
    std::mutex mutex;
    std::vector<std::size_t> block_sizes;
    // Meaningful only once block_sizes has an entry.
    Clock::time_point first, last;
    std::atomic<bool> destroyed{false};
};

// Holds the log through a shared pointer, so the destructor can still write to it when the device
// drops the stream late, and the test can read it afterwards.
class SineStream final : public SoundStream {
public:
    SineStream(std::shared_ptr<PullLog> log, double hz, std::size_t frames_left)
        : log_(std::move(log)), hz_(hz), frames_left_(frames_left) {}
    ~SineStream() override { log_->destroyed = true; }
    std::size_t fill(std::span<float> out) override {
        {
            // The lock covers the bookkeeping only, so the test thread does not wait while samples
            // are computed.
            std::lock_guard lock(log_->mutex);
            const auto now = Clock::now();
            if (log_->block_sizes.empty()) log_->first = now;
            log_->last = now;
            log_->block_sizes.push_back(out.size());
        }
        std::size_t written = 0;
        // `written` counts samples, two to a frame, and the bound keeps the right channel inside
        // the span. With 3 frames left and room for 2048 samples it returns 6, and a count below
        // the request marks the end of the stream.
        for (; written + 1 < out.size() && frames_left_ > 0; written += 2, --frames_left_, ++frame_) {
            const float v = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * hz_ * frame_ / kAudioRate));
            out[written] = v;
            out[written + 1] = v;
        }
        return written;
    }

private:
    std::shared_ptr<PullLog> log_;
    double hz_;
    std::size_t frames_left_;
    std::uint64_t frame_ = 0;
};

// The asset type behind AudioPlayer<Sine>. Copies share one log, so the copy in the asset store
// reports to the log the test kept.
struct Sine {
    std::shared_ptr<PullLog> log = std::make_shared<PullLog>();
    double hz = 440;
    std::size_t frames = std::size_t{1} << 40;  // practically endless
    std::unique_ptr<SoundStream> make_stream() const { return std::make_unique<SineStream>(log, hz, frames); }
};

// A constant value on both channels, for the mixer's sums.
class ConstStream final : public SoundStream {
public:
    ConstStream(float value, std::size_t samples) : value_(value), samples_(samples) {}
    // Counts single samples, not frames: with 6 left and 8 asked for it fills 6 and returns 6,
    // leaving the rest of the span untouched.
    std::size_t fill(std::span<float> out) override {
        const std::size_t n = std::min(out.size(), samples_);
        std::fill_n(out.begin(), n, value_);
        samples_ -= n;
        return n;
    }

private:
    float value_;
    std::size_t samples_;
};

TEST(Audio, DummyDevicePullsASineInBlocksAt44100Hz) {
    App app;
    app.add_plugin(AudioPlugin{BackendChoice::Sdl});
    add_audio_source<Sine>(app);
    ASSERT_EQ(app.world().resource<AudioOutput>()->device->name(), "sdl");
    Sine sine;
    const auto log = sine.log;
    const Entity player = app.world().spawn(AudioPlayer<Sine>{assets<Sine>(app.world()).add(sine)});
    app.update();
    EXPECT_TRUE(app.world().has<AudioSink>(player));
    EXPECT_TRUE(app.world().resource<AudioOutput>()->device->playing(player));

    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::size_t blocks = 0;
    double rate = 0;
    {
        std::lock_guard lock(log->mutex);
        blocks = log->block_sizes.size();
        for (std::size_t size : log->block_sizes) EXPECT_EQ(size, std::size_t{kAudioBlockFrames} * kAudioChannels);
        if (blocks > 2) {
            const double secs = std::chrono::duration<double>(log->last - log->first).count();
            // n blocks have n - 1 intervals between the first and the last pull. With two blocks
            // or fewer the rate stays 0 and fails the check below.
            rate = static_cast<double>((blocks - 1) * kAudioBlockFrames) / secs;
        }
    }
    // Measured, because a sleep may last longer than asked for and the device goes on pulling
    // meanwhile.
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    // 0.2 s at 44,100 Hz is about 8.6 blocks of 1024 frames; the device may
    // fill a buffer or two ahead.
    EXPECT_GE(blocks, 5u);
    EXPECT_LE(static_cast<double>(blocks), waited * kAudioRate / kAudioBlockFrames + 4);
    EXPECT_NEAR(rate, kAudioRate, kAudioRate * 0.25) << blocks << " blocks";

    // Despawning the player stops its stream.
    app.world().despawn(player);
    // The device learns of the despawn during this update, not at the despawn itself.
    app.update();
    EXPECT_FALSE(app.world().resource<AudioOutput>()->device->playing(player));
    EXPECT_TRUE(log->destroyed);
}

TEST(Audio, MixerSumsClampsMutesAndDropsEndedStreams) {
    auto device = make_null_audio();
    World world;
    const Entity a = world.spawn_empty(), b = world.spawn_empty();
    device->play(a, std::make_unique<ConstStream>(0.25f, 6));  // ends within the first block
    device->play(b, std::make_unique<ConstStream>(0.9f, 100));
    std::vector<float> out(8);
    device->mix(out);
    EXPECT_EQ(out, (std::vector<float>{1, 1, 1, 1, 1, 1, 0.9f, 0.9f}));  // 1.15 clamped
    EXPECT_FALSE(device->playing(a));
    EXPECT_EQ(device->take_finished(), std::vector<Entity>{a});
    // Taking the list empties it, so each ended stream is reported once.
    EXPECT_TRUE(device->take_finished().empty());
    device->set_muted(true);
    device->mix(out);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    device->set_muted(false);
    device->mix(out);
    // Muted blocks were still pulled: 100 - 8 - 8 - 8 samples are left.
    EXPECT_EQ(out, std::vector<float>(8, 0.9f));
    EXPECT_EQ(device->owners(), std::vector<Entity>{b});
}

TEST(Audio, PlayersStartOnceWaitForTheirAssetAndFollowTheMutedState) {
    App app;
    app.add_plugin(AudioPlugin{BackendChoice::Null});
    add_audio_source<Sine>(app);
    World& world = app.world();
    // Reaches the device without marking AudioOutput as changed, so the test does not set off
    // change detection itself.
    AudioDevice& device = *world.resource_mut<AudioOutput>().bypass_change_detection().device;
    EXPECT_EQ(device.name(), "null");

    // A handle whose asset is gone starts nothing and is retried.
    const Handle<Sine> gone = assets<Sine>(world).add(Sine{});
    assets<Sine>(world).remove(gone);
    const Entity waiting = world.spawn(AudioPlayer<Sine>{gone});
    Sine ends;
    // 3 frames are 6 samples, far fewer than the 2048 mixed below, so a single mix call ends the
    // stream.
    ends.frames = 3;
    const Entity short_player = world.spawn(AudioPlayer<Sine>{assets<Sine>(world).add(ends)});
    app.update();
    EXPECT_FALSE(world.has<AudioSink>(waiting));
    EXPECT_TRUE(device.playing(short_player));
    app.update();
    EXPECT_EQ(device.owners().size(), 1u);  // not started twice

    std::vector<float> block(2048);
    device.mix(block);  // the short stream ends
    app.update();
    ASSERT_TRUE(world.has<AudioSink>(short_player));
    // The end is recorded on the sink by the update after the mix. The entity stays alive, so
    // despawning it is left to its owner.
    EXPECT_TRUE(world.get<AudioSink>(short_player)->finished);
    EXPECT_TRUE(world.alive(short_player));

    world.resource_mut<AudioSettings>()->muted = true;
    app.update();
    EXPECT_TRUE(device.muted());
}

}  // namespace
}  // namespace kq::engine
