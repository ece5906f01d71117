// Cuts arbitrary bytes into field scripts and runs them on the recording host
// and on the host of the set-up scripts. Input: one byte that steers the
// host's answers, then a DG.SCN file whose script 0 serves as MAPHEAD.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/script/scene.hpp"
#include "formats/script/script.hpp"
#include "formats/script/vm.hpp"
#include "support/recording_host.hpp"

namespace {

// These limits bound the work of one input: 16 scripts kept, 6 sections started, 4 frames each,
// 4096 offsets decoded per script.
constexpr std::uint32_t kMaxScripts = 16;
constexpr int kMaxStarts = 6;
constexpr int kFrames = 4;
constexpr std::size_t kMaxDecodes = 4096;

void check(bool ok) {
    if (!ok) std::abort();
}

void decode_all(std::span<const std::uint8_t> script) {
    (void)kq::script::sections(script);
    // Decoding starts at every offset, not just where an instruction begins, so the decoder also
    // meets operands read as opcodes.
    for (std::size_t p = 0; p < script.size() && p < kMaxDecodes; ++p) {
        const auto ins = kq::script::decode(script, p);
        // An instruction of length 0 would hold a reader in place, and one that ends past the
        // script would send it out of the buffer.
        if (ins) check(ins->offset == p && ins->length >= 1 && p + ins->length <= script.size());
        (void)kq::script::text_length(script, p);
    }
}

// With steer 0x25, box_done is true in frames 0 and 2, the answer kinds run 1, 2, 0, 1, the
// answer's second value is 2 and no actor is busy.
void run(kq::test::RecordingHost& host, std::uint8_t steer, std::uint16_t script, std::uint16_t section) {
    kq::vm::ScriptMachine m;
    kq::vm::start_section(m, host, script, section, steer & 1);
    // Copied after the start and before the first frame, so both ways of running begin from the
    // same machine state.
    kq::vm::ScriptMachine alt = m;
    for (int f = 0; f < kFrames && !m.stopped; ++f) {
        host.box_done = (steer >> (f % 8)) & 1;
        host.answer = {static_cast<kq::vm::AnswerKind>((steer + f) % 3), static_cast<std::uint8_t>(steer >> 4)};
        if (steer & 2)
            host.busy_actors.insert(m.wait_arg);
        else
            host.busy_actors.clear();
        if (!kq::vm::run_frame(host, m)) kq::vm::stop(m, host);
        check(m.link_stack.size() <= kq::vm::kLinkStackDepth);
        host.calls.clear();
        host.logs.clear();
    }
    if (!kq::vm::run_frame_alt(alt, host.scripts(), kFrames)) kq::vm::stop(alt, host);
    check(alt.link_stack.size() <= kq::vm::kLinkStackDepth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t steer = data[0];
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    const std::uint32_t count = kq::scene::count_dg_scripts(file);
    check(count <= 2047);
    kq::test::RecordingHost host;
    for (std::uint32_t i = 0; i < count && i < kMaxScripts; ++i) {
        const auto script = kq::scene::dg_script(file, i);
        check(script.has_value());
        host.dg.emplace_back(script->begin(), script->end());
    }
    // With no scripts cut out, the whole file after the steering byte serves as MAPHEAD.
    host.maphead = host.dg.empty() ? kq::test::Bytes(file.begin(), file.end()) : host.dg.front();
    decode_all(host.maphead);
    for (const auto& s : host.dg) decode_all(s);

    int starts = 0;
    // The test for n == 0 gives script 0 one pass even when host.dg is empty.
    for (std::uint16_t n = 0; n < host.dg.size() || n == 0; ++n) {
        const auto script = host.scripts().script(n);
        if (!script) continue;
        const auto list = kq::script::sections(*script);
        if (!list) continue;
        for (const auto& s : *list) {
            // The count runs across all scripts, so a seventh section ends the whole input.
            if (starts++ >= kMaxStarts) return 0;
            run(host, steer, n, s.id);
        }
    }
    return 0;
}
