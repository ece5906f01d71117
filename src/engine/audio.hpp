#pragma once
// Audio output: one device at 44,100 Hz, stereo, 32-bit float samples,
// pulling from the sounds that play on its own thread.
//
// The game defines its sounds: an asset type S with
//     std::unique_ptr<SoundStream> make_stream() const;
// registered with add_audio_source<S>(app). Spawning an entity with
// AudioPlayer<S>{handle} starts a stream made from that asset (the entity
// gets an AudioSink); despawning the entity stops it. A stream that ends by
// itself leaves its entity in place, with AudioSink::finished set.
//
// Back ends, chosen at start-up: Sdl (the SDL2 audio device; tests use
// SDL_AUDIODRIVER=dummy, which pulls at the real rate and plays nothing) and
// Null (nothing pulls; streams wait forever). Auto takes Sdl, or Null with a
// trace line when no device opens.
//
// The AudioSettings resource holds the muted state: while muted the device
// still pulls every stream (so they keep their pace) but plays silence.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/window.hpp"
#include "engine/world.hpp"

namespace kq::engine {

inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;
// Stereo frames the device asks for at a time.
inline constexpr int kAudioBlockFrames = 1024;

class SoundStream {
public:
    virtual ~SoundStream() = default;
    // Fills `out` with interleaved stereo samples (left first, -1..1) and
    // returns how many it wrote; fewer than out.size() ends the stream (the
    // rest is silence). Runs on the audio thread.
    virtual std::size_t fill(std::span<float> out) = 0;
};

template <typename S>
concept AudioSource = requires(const S& s) {
    { s.make_stream() } -> std::convertible_to<std::unique_ptr<SoundStream>>;
};

template <typename S>
struct AudioPlayer {
    Handle<S> source;
};

// Put on a player entity when its stream starts.
struct AudioSink {
    bool finished = false;
};

struct AudioSettings {
    bool muted = false;
};

// The mixer and its device.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string_view name() const = 0;

    void play(Entity owner, std::unique_ptr<SoundStream> stream);
    void stop(Entity owner);
    bool playing(Entity owner) const;
    // Owners whose stream is playing, and those whose stream has ended since
    // the last call (each reported once).
    std::vector<Entity> owners() const;
    std::vector<Entity> take_finished();
    void set_muted(bool muted);
    bool muted() const;

    // Pulls one block from every stream and mixes it into `out` (what the
    // device thread does; public for back ends and tests).
    void mix(std::span<float> out);

private:
    mutable std::mutex mutex_;
    std::unordered_map<Entity, std::unique_ptr<SoundStream>> streams_;
    std::vector<Entity> order_;  // play order, so mixing is deterministic
    std::vector<Entity> finished_;
    std::vector<float> scratch_;
    bool muted_ = false;
};

Result<std::unique_ptr<AudioDevice>> open_sdl_audio();
std::unique_ptr<AudioDevice> make_null_audio();

struct AudioOutput {
    std::unique_ptr<AudioDevice> device;
};

// Opens the device; stops streams of despawned players and marks ended ones;
// follows AudioSettings::muted.
struct AudioPlugin {
    BackendChoice backend = BackendChoice::Auto;
    void build(App& app) const;
};

// Starts the players of one source type (a system in PostUpdate).
template <AudioSource S>
void add_audio_source(App& app) {
    assets<S>(app.world());
    app.add_system(PostUpdate, [](World& world) {
        auto out = world.resource_mut<AudioOutput>();
        const auto* store = world.resource<Assets<S>>().ptr();
        if (!out || !out.get().device || !store) return;
        AudioDevice& device = *out.bypass_change_detection().device;
        Commands commands = world.commands();
        for (auto [e, player] : world.query<Entity, const AudioPlayer<S>, Without<AudioSink>>()) {
            const S* source = store->get(player.source);
            if (!source) continue;  // not loaded yet: try again next frame
            if (auto stream = source->make_stream()) device.play(e, std::move(stream));
            commands.insert(e, AudioSink{});
        }
    });
}

}  // namespace kq::engine
