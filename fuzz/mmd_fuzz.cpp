// Feeds arbitrary bytes as a creature's MMD file: splits it, loads it as a
// one-bone and as a three-bone creature, places it, plays its first
// animations for a while with their VRAM copies applied, and poses it.
// Traps when a posed triangle names a bone the creature does not have.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "formats/psx/zendrak.hpp"

namespace {

using namespace kq;

// A 16-bit 4 x 4 TIM at the start of an otherwise empty ALLTIM record.
std::vector<std::uint8_t> alltim() {
    std::vector<std::uint8_t> out;
    bytes::put_le32(out, 0x10);
    bytes::put_le32(out, 2);
    bytes::put_le32(out, 12 + 4 * 4 * 2);
    for (std::uint16_t v : {0, 0, 4, 4}) bytes::put_le16(out, v);
    for (int i = 0; i < 16; ++i) bytes::put_le16(out, static_cast<std::uint16_t>(0x8000 | (i * 0x421)));
    out.resize(zendrak::kAlltimRecordSize, 0);
    return out;
}

void exercise(const zendrak::CreatureType& type, std::span<const std::uint8_t> mmd, std::span<const std::uint8_t> tim) {
    auto model = zendrak::load_model(type, mmd, tim, zendrak::TexturePlacement::of(0x0018, 0x7802, 0, 16));
    if (!model) return;
    if (model->player.poses.size() != type.skeleton.size()) __builtin_trap();
    (void)zendrak::place_and_idle(*model, {100, 0, -100}, 512);
    const auto count = anim::animation_count(model->player);
    const std::size_t animations = count ? std::min<std::size_t>(*count, 3) : 0;
    for (std::size_t a = 0; a < animations; ++a) {
        if (!anim::start_animation(model->player, static_cast<std::uint32_t>(a)).value_or(false)) continue;
        for (int frame = 0; frame < 60 && model->player.state == anim::kStatePlaying; ++frame) {
            auto events = anim::advance_frame(model->player);
            if (!events) break;
            for (const anim::AnimEvent& e : *events) {
                if (e.kind == anim::kEventVramCopy) {
                    (void)vram::move_rect(model->vram, {e.values[0], e.values[1]}, {e.values[2], e.values[3]},
                                          {e.values[4], e.values[5]});
                }
            }
        }
        const auto mesh = zendrak::posed_mesh(*model);
        if (mesh) {
            for (const model::MeshTriangle& t : mesh->triangles) {
                if (t.bone >= type.skeleton.size()) __builtin_trap();
            }
        }
        (void)zendrak::bone_position(*model, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> tim = alltim();
    const std::span<const std::uint8_t> mmd(data, size);
    auto sections = zendrak::split_mmd(mmd);
    if (!sections) return 0;
    if (sections->animation.data() < data || sections->animation.data() + sections->animation.size() != data + size) {
        __builtin_trap();
    }
    const zendrak::CreatureType one{.index = 0, .name = "A", .skeleton = {{1, 0, 0, 0}}};
    const zendrak::CreatureType three{
        .index = 0, .name = "B", .skeleton = {{1, 0, 0, 255}, {1, 1, 1, 0}, {1, 2, 1, 1}}};
    exercise(one, mmd, tim);
    exercise(three, mmd, tim);
    return 0;
}
