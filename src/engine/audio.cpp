#include "engine/audio.hpp"

#include <SDL2/SDL.h>
#include <algorithm>
#include <fmt/format.h>

namespace kq::engine {

void AudioDevice::play(Entity owner, std::unique_ptr<SoundStream> stream) {
    std::lock_guard lock(mutex_);
    // An owner already playing keeps its place when its stream is replaced, so order_ lists each
    // key of streams_ exactly once.
    if (!streams_.contains(owner)) order_.push_back(owner);
    streams_[owner] = std::move(stream);
}

void AudioDevice::stop(Entity owner) {
    std::unique_ptr<SoundStream> dropped;  // destroyed outside the lock
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(owner);
        if (it == streams_.end()) return;
        dropped = std::move(it->second);
        streams_.erase(it);
        order_.erase(std::remove(order_.begin(), order_.end(), owner), order_.end());
    }
}

bool AudioDevice::playing(Entity owner) const {
    std::lock_guard lock(mutex_);
    return streams_.contains(owner);
}

std::vector<Entity> AudioDevice::owners() const {
    std::lock_guard lock(mutex_);
    return order_;
}

std::vector<Entity> AudioDevice::take_finished() {
    // Leaves the queue empty under the same lock, so an ending is neither lost nor handed out
    // twice.
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void AudioDevice::set_muted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

bool AudioDevice::muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

void AudioDevice::mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    // Declared outside the locked block so that ended streams are destroyed after the mutex is
    // released, and other threads don't wait for their destructors.
    std::vector<std::unique_ptr<SoundStream>> ended;
    {
        std::lock_guard lock(mutex_);
        scratch_.resize(out.size());
        for (std::size_t i = 0; i < order_.size();) {
            const Entity owner = order_[i];
            SoundStream& stream = *streams_.at(owner);
            std::fill(scratch_.begin(), scratch_.end(), 0.0f);
            // The clamp keeps the loop below inside both buffers even if a stream reports more
            // samples than it was given room for.
            const std::size_t n = std::min(stream.fill(scratch_), scratch_.size());
            for (std::size_t k = 0; k < n; ++k) out[k] += scratch_[k];
            // A short fill ends the stream, though the samples it did write are already mixed in.
            // The index stays put because erasing moves the next owner into this position.
            if (n < out.size()) {
                ended.push_back(std::move(streams_.at(owner)));
                streams_.erase(owner);
                order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(i));
                finished_.push_back(owner);
            } else {
                ++i;
            }
        }
        // Silencing comes after the pull, so muted streams still advance and can still end.
        if (muted_) std::fill(out.begin(), out.end(), 0.0f);
    }
    // Clamped once on the sum: two streams at 0.7 and 0.6 add up to 1.3 and come out as 1.0.
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

namespace {

class NullAudio final : public AudioDevice {
public:
    std::string_view name() const override { return "null"; }
};

class SdlAudio final : public AudioDevice {
public:
    // Closing the device here stops the callback before the base class's streams and mutex are
    // destroyed. The quit balances the SDL_InitSubSystem call in open_sdl_audio(), also when
    // open() failed and there is no device to close.
    ~SdlAudio() override {
        if (device_) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::string_view name() const override { return "sdl"; }

    Status open() {
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_F32SYS;
        want.channels = kAudioChannels;
        want.samples = kAudioBlockFrames;
        want.callback = &SdlAudio::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to whatever the hardware wants.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return io_error("cannot open the audio device: {}", SDL_GetError());
        // SDL opens devices paused; callbacks start only after this call.
        SDL_PauseAudioDevice(device_, 0);
        return {};
    }

private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto* audio = static_cast<SdlAudio*>(self);
        // SDL counts bytes, mix() counts samples: a block of 1024 stereo frames is 8192 bytes, or
        // 2048 floats.
        audio->mix(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)));
    }
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

Result<std::unique_ptr<AudioDevice>> open_sdl_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return io_error("cannot start SDL audio: {}", SDL_GetError());
    auto audio = std::make_unique<SdlAudio>();
    KQ_CHECK(audio->open());
    return audio;
}

std::unique_ptr<AudioDevice> make_null_audio() { return std::make_unique<NullAudio>(); }

// A failed explicit Sdl choice goes to the app's error handler, while a failed Auto only prints a
// line. Both then fall back to the null device, so AudioOutput starts out with a device in every
// case.
void AudioPlugin::build(App& app) const {
    World& world = app.world();
    std::unique_ptr<AudioDevice> device;
    if (backend != BackendChoice::Null) {
        auto opened = open_sdl_audio();
        if (opened) {
            device = std::move(*opened);
        } else if (backend == BackendChoice::Sdl) {
            app.report_error(opened.error());
        } else {
            fmt::print(stderr, "kq-engine: {}; running without sound\n", opened.error().message);
        }
    }
    if (!device) device = make_null_audio();
    world.insert_resource(AudioOutput{std::move(device)});
    if (!world.has_resource<AudioSettings>()) world.insert_resource(AudioSettings{});
    app.add_system(PostUpdate, [](World& w) {
        auto out = w.resource_mut<AudioOutput>();
        if (!out || !out.get().device) return;
        AudioDevice& device = *out.bypass_change_detection().device;
        if (auto settings = w.resource<AudioSettings>(); settings && settings->muted != device.muted())
            device.set_muted(settings->muted);
        // owners() returns a copy, so stop() can take the lock and edit the order during this
        // loop.
        for (Entity e : device.owners())
            if (!w.alive(e)) device.stop(e);
        for (Entity e : device.take_finished())
            if (auto sink = w.get_mut<AudioSink>(e)) sink->finished = true;
    });
}

}  // namespace kq::engine
