// Feeds arbitrary bytes to the TMD reader and traps when a parsed model
// names a vertex or normal it does not hold.
#include <cstdint>
#include <span>

#include "formats/psx/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto model = kq::model::parse_tmd(std::span<const std::uint8_t>(data, size));
    if (!model) return 0;
    for (const kq::model::TmdObject& object : model->objects) {
        for (const kq::model::TmdPrimitive& primitive : object.primitives) {
            const kq::model::CornerIndices corners = kq::model::corner_indices(primitive);
            if (corners.count != 3 && corners.count != 4) __builtin_trap();
            for (std::size_t k = 0; k < corners.count; ++k) {
                if (corners.vertex[k] >= object.vertices.size()) __builtin_trap();
                if (corners.lit && corners.normal[k] >= object.normals.size()) __builtin_trap();
            }
        }
    }
    return 0;
}
