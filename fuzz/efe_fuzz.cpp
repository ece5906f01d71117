// Feeds arbitrary bytes to the effect record reader as one block and, when it
// reads, starts the record in two slots and runs its scripts under the step
// cap with an empty native table: the init script, then a few other
// instructions as entry points with a base register inside the segment, then
// the UV-animation step, the tracked sounds and kill_instance. Then, with the
// engine's own natives on a small battle field (four fighters, a map camera),
// it starts the record, runs its init script for a use of the effect, and
// runs up to four frames of the tick and the drawing pass with every built-in
// effect started. Traps when a stack outgrows its depth, a run leaves the
// program counter running, or an output list outgrows its bound.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/effects/efe.hpp"
#include "formats/effects/efe_engine.hpp"

namespace {

using namespace kq;

// A field of fighters 1..4 standing apart, each one bone, with a map camera.
class FuzzHost : public efe_engine::EfeHost {
public:
    FuzzHost() {
        for (std::uint32_t k = 1; k <= 4; ++k) {
            model::BonePose root;
            root.translation = {static_cast<std::int32_t>(k) * 300 - 750, 0, static_cast<std::int32_t>(k % 2) * 400};
            poses[k] = {root};
        }
        auto camera = map::ViewCamera::look_at({0, -1000, -3000}, {0, 0, 0}, 300);
        if (camera) {
            camera->width = 320;
            camera->height = 240;
            view = efe_engine::MapView{*camera, {8, 4}};
        }
    }

    std::uint32_t cell = 0x1234;
    std::array<std::uint32_t, 2> pair{5, 6};
    std::array<bool, efe_engine::kFighterCount> hits{};
    std::array<std::vector<model::BonePose>, efe_engine::kFighterCount> poses;
    std::vector<model::BoneLink> skeleton{model::BoneLink{}};
    std::vector<efe_engine::KindSize> kinds{{100, 200}, {60, 300}};
    std::vector<std::int16_t> remap{1, -1};
    std::optional<efe_engine::MapView> view;

    std::uint32_t& random_cell() override { return cell; }
    std::array<std::uint32_t, 2>& pair_states() override { return pair; }
    efe_engine::EfeFighter fighter(std::uint32_t key) override {
        if (key == 0 || key > 4) return {};
        return {true, static_cast<std::uint16_t>(key % 2), static_cast<std::int16_t>(key == 3 ? 0 : 50)};
    }
    bool hit_flag(std::uint32_t key) override { return key < hits.size() && hits[key]; }
    void set_hit_flag(std::uint32_t key) override {
        if (key < hits.size()) hits[key] = true;
    }
    std::optional<efe_engine::KindSize> kind_size(std::uint32_t kind) override {
        if (kind >= kinds.size()) return std::nullopt;
        return kinds[kind];
    }
    std::span<const std::int16_t> kind_remap() override { return remap; }
    std::optional<efe_engine::EfeActor> actor(std::uint32_t key) override {
        if (key >= poses.size() || poses[key].empty()) return std::nullopt;
        return efe_engine::EfeActor{skeleton, poses[key], key == 4, 3};
    }
    void set_actor_heading(std::uint32_t key, std::int16_t heading) override {
        if (key < poses.size() && !poses[key].empty()) poses[key][0].rotation = gte::AngleTriple::of(0, heading, 0);
    }
    bool actor_on_screen(std::uint32_t key) override { return has_actor(key) && key != 2; }
    std::optional<efe_engine::MapView> map_view() override { return view; }
};

std::vector<std::int16_t> sine() {
    std::vector<std::int16_t> t(efe_engine::kSineEntries);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::int16_t>(i * 32);
    return t;
}

void check(const efe_engine::EfeEngine& engine, bool ok) {
    if (engine.values.size() > efe_engine::kValueStackDepth) __builtin_trap();
    if (engine.calls.size() > efe_engine::kCallStackDepth) __builtin_trap();
    if (ok && engine.pc != 0) __builtin_trap();
    if (engine.hit_events.size() > efe_engine::kHitEventLimit) __builtin_trap();
}

void run_frames(const efe::EfeRecord& record) {
    static const std::vector<std::int16_t> table = sine();
    auto engine = efe_engine::EfeEngine::create(table);
    FuzzHost host;
    const auto started = engine.start_effect(record, host);
    check(engine, started.has_value());
    if (!started) return;
    const std::uint32_t slot = *started;
    const auto used = engine.run_init_script(slot, efe_engine::FighterRef::of(1), efe_engine::FighterRef::of(3), host);
    check(engine, used.has_value());

    // Every built-in family, started on the slot's segment and the fighters.
    const std::uint32_t object = efe_engine::vm_address(slot, record.header.sub_effects);
    engine.bursts[0] = {.in_use = true,
                        .address = object,
                        .countdown = 9,
                        .start_length = 320,
                        .start_speed = 40,
                        .deceleration = 2,
                        .mode = 2};
    engine.particles[0] = {true, 1, 0, 9, 1};
    (void)engine.hit_spark(2, 3);
    (void)engine.claim_aura(1);
    (void)engine.aura_sparkle(3, host);
    engine.spinners[0] = {true, 2, 0, 0};
    engine.trail_emitters[0] = {true, 0, 0, 13, {0, 0, 0}};
    engine.falling_drops[0] = {true, 1, 0, {-450, -100, 0}, {0, 4, 0}};
    engine.timed_sprites[0] = {.in_use = true, .mode = 1, .limit = 6, .size = {900, 900}};

    // A script that does not stop costs the whole step cap each run: the
    // frames end at the first such failure.
    const auto endless = [](const std::vector<efe_engine::EfeFailure>& failures) {
        return std::any_of(failures.begin(), failures.end(), [](const efe_engine::EfeFailure& f) {
            return f.error == efe_engine::EfeError::decode("script does not stop");
        });
    };
    for (int frame = 0; frame < 4; ++frame) {
        // A tick runs nothing when no instance runs, so the program counter
        // may still hold where an earlier failed run stopped.
        const auto ticked = engine.tick(host, true);
        check(engine, false);
        const auto drawn = engine.collect_primitives(host);
        check(engine, false);
        // Each list is bounded by what one pass can append: 16 slots of
        // instances whose runs are capped, and the fixed built-in tables.
        if (engine.sprites.size() > 64 || engine.model_items.size() > 64) __builtin_trap();
        engine.hit_events.clear();
        engine.ground_points.clear();
        engine.sound_requests.clear();
        if (endless(ticked) || endless(drawn)) break;
    }
    efe_engine::emit_pool_sprites(engine, host.view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    if (size >= 2) (void)efe::decode_instruction(block);
    auto record = efe::read_record(block);
    if (!record) return 0;

    static const efe_engine::NativeTable empty{};
    static const std::vector<std::int16_t> table = sine();
    auto engine = efe_engine::EfeEngine::create(table);
    engine.natives = &empty;
    if (!engine.install_effect(0, *record) || !engine.install_effect(1, *record)) return 0;
    FuzzHost host;

    engine.current_slot = 0;
    engine.current_instance = 0;
    engine.base = 0;
    auto ran = engine.run_script(efe_engine::vm_address(0, record->header.init_script), host);
    check(engine, ran.has_value());
    // An init script that runs to the step cap would cost it twice more in
    // the frames below for nothing new.
    const bool init_stops = ran || ran.error() != efe_engine::EfeError::decode("script does not stop");

    // A few more entry points, as the instances' frame and draw scripts would be.
    const auto& code = record->instructions;
    const std::size_t step = std::max<std::size_t>(1, code.size() / 3);
    for (std::size_t i = 0; i < code.size() && i < 3 * step; i += step) {
        engine.current_slot = 1;
        engine.current_instance = static_cast<std::uint32_t>(i % 4);
        engine.base = efe_engine::vm_address(1, record->header.sub_effects);
        engine.default_instance.fill(static_cast<std::int32_t>(i));
        ran = engine.run_script(efe_engine::vm_address(1, code[i].offset), host);
        check(engine, ran.has_value());
    }

    for (std::uint32_t s = 0; s < 2; ++s) {
        auto& effect = *engine.slots[s];
        for (std::size_t k = 0; k < effect.uv_states.size(); ++k) {
            auto& u = effect.uv_states[k];
            u.frame_count = static_cast<std::int32_t>(k % 5) - 1;
            u.modulus = static_cast<std::int32_t>(k % 3) - 1;
            u.frame_list = efe_engine::vm_address(s, record->header.uv_anims + 4 * static_cast<std::uint32_t>(k));
        }
        for (int t = 0; t < 4; ++t) engine.step_uv_animations(s);
        for (std::uint32_t i = 0; i < effect.instances.size() && i < 12; ++i) {
            engine.register_tracked_sound(i, effect.instances[i].base);
            engine.kill_instance(s, i);
        }
    }
    engine.poll_tracked_sounds();

    if (init_stops) run_frames(*record);
    return 0;
}
