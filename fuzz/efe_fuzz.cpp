// Feeds arbitrary bytes to the effect record reader as one block and, when it
// reads, starts the record in two slots and runs its scripts under the step
// cap with an empty native table: the init script, then a few other
// instructions as entry points with a base register inside the segment, then
// the UV-animation step, the tracked sounds and kill_instance. Traps when a
// stack outgrows its depth or a run leaves the program counter running.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/effects/efe.hpp"
#include "formats/effects/efe_engine.hpp"

namespace {

struct FuzzHost : kq::efe_engine::EfeHost {
    std::uint32_t cell = 0x1234;
    std::uint32_t& random_cell() override { return cell; }
};

std::vector<std::int16_t> sine() {
    std::vector<std::int16_t> t(kq::efe_engine::kSineEntries);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::int16_t>(i * 32);
    return t;
}

void check(const kq::efe_engine::EfeEngine& engine, bool ok) {
    if (engine.values.size() > kq::efe_engine::kValueStackDepth) __builtin_trap();
    if (engine.calls.size() > kq::efe_engine::kCallStackDepth) __builtin_trap();
    if (ok && engine.pc != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kq;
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
    return 0;
}
