#include "formats/psx/model.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::model {

namespace {

constexpr std::uint64_t kHeaderSize = 12;
constexpr std::uint64_t kObjectEntrySize = 28;
constexpr std::uint64_t kVectorSize = 8;
// Objects may point into the same lists and each keeps its own copy, so a
// small file could ask for a model many times its size. One object holds at
// most three times its data; a model that would hold more than this many
// times the object area is refused.
constexpr std::uint64_t kHeldFactor = 64;

Result<std::uint32_t> word_at(bytes::View data, std::uint64_t offset) {
    const auto v = bytes::u32_at(data, offset);
    if (!v) return invalid_data("truncated word at 0x{:x}", offset);
    return *v;
}

std::uint16_t halfword(std::span<const std::uint32_t> words, std::size_t index) {
    const std::uint32_t w = words[index / 2];
    return static_cast<std::uint16_t>(index % 2 ? w >> 16 : w);
}

bool vectors_in_area(bytes::View area, std::uint64_t offset, std::uint64_t count) {
    return count == 0 || bytes::in_range(area.size(), offset, count * kVectorSize);
}

// `count` vectors of 8 bytes at `offset`, which vectors_in_area has checked.
std::vector<SVector> read_vectors(bytes::View area, std::uint64_t offset, std::uint64_t count) {
    std::vector<SVector> out(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = area.data() + offset + i * kVectorSize;
        out[i] = SVector{static_cast<std::int16_t>(bytes::le16(p)), static_cast<std::int16_t>(bytes::le16(p + 2)),
                         static_cast<std::int16_t>(bytes::le16(p + 4))};
    }
    return out;
}

}  // namespace

std::optional<PacketLayout> packet_layout(std::uint8_t mode, std::uint8_t flag) {
    if (flag > 1 || (mode & 0xe0) != 0x20) return std::nullopt;
    PacketLayout layout;
    layout.corners = (mode & kModeQuad) ? 4 : 3;
    layout.lit = (flag & kFlagUnlit) == 0;
    layout.gouraud = (mode & kModeGouraud) != 0;
    const bool textured = (mode & kModeTextured) != 0;
    const std::uint8_t n = layout.corners;
    layout.uv_words = textured ? n : 0;
    if (!layout.lit) {
        layout.colour_words = layout.gouraud ? n : 1;
        layout.index_halfwords = n;
    } else {
        layout.colour_words = textured ? 0 : 1;
        layout.index_halfwords = static_cast<std::uint8_t>(layout.gouraud ? 2 * n : n + 1);
    }
    return layout;
}

CornerIndices corner_indices(const TmdPrimitive& primitive) {
    CornerIndices out;
    const auto layout = packet_layout(primitive.mode, primitive.flag);
    if (!layout || primitive.words.size() != layout->ilen()) return out;
    const auto index_words = std::span(primitive.words).subspan(layout->uv_words + layout->colour_words);
    out.count = layout->corners;
    out.lit = layout->lit;
    for (std::size_t k = 0; k < layout->corners; ++k) {
        if (!layout->lit) {
            out.vertex[k] = halfword(index_words, k);
        } else if (layout->gouraud) {
            out.normal[k] = halfword(index_words, 2 * k);
            out.vertex[k] = halfword(index_words, 2 * k + 1);
        } else {
            out.normal[k] = halfword(index_words, 0);
            out.vertex[k] = halfword(index_words, k + 1);
        }
    }
    return out;
}

Result<TmdModel> parse_tmd(std::span<const std::uint8_t> bytes) {
    KQ_TRY(const std::uint32_t id, word_at(bytes, 0));
    if (id != kTmdId) return invalid_data("not a TMD (ID 0x41)");
    KQ_TRY(const std::uint32_t flags, word_at(bytes, 4));
    if (flags != 0) return invalid_data("TMD with absolute (FIXP) pointers is not supported");
    KQ_TRY(const std::uint32_t count, word_at(bytes, 8));
    if (count == 0 || count > (bytes.size() - kHeaderSize) / kObjectEntrySize) {
        return invalid_data("TMD object count {} does not fit the file", count);
    }

    const bytes::View area = bytes.subspan(kHeaderSize);
    const std::uint64_t budget = kHeldFactor * area.size();
    std::uint64_t held = 0;  // bytes of the file copied into the model so far
    TmdModel model;
    model.objects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = area.data() + i * kObjectEntrySize;
        const std::uint32_t vertex_offset = bytes::le32(entry);
        const std::uint32_t vertex_count = bytes::le32(entry + 4);
        const std::uint32_t normal_offset = bytes::le32(entry + 8);
        const std::uint32_t normal_count = bytes::le32(entry + 12);
        const std::uint32_t primitive_offset = bytes::le32(entry + 16);
        const std::uint32_t primitive_count = bytes::le32(entry + 20);

        TmdObject object;
        std::uint64_t vertices_needed = vertex_count;
        std::uint64_t normals_needed = normal_count;
        std::uint64_t at = primitive_offset;
        // Every packet is at least one header and three data words long and
        // must lie inside the area, so the walk ends within the data.
        for (std::uint32_t p = 0; p < primitive_count; ++p) {
            auto header = word_at(area, at);
            if (!header) return invalid_data("TMD object {} primitive {}: {}", i, p, header.error().message);
            const auto ilen = static_cast<std::uint8_t>(*header >> 8);
            const auto flag = static_cast<std::uint8_t>(*header >> 16);
            const auto mode = static_cast<std::uint8_t>(*header >> 24);
            const auto layout = packet_layout(mode, flag);
            if (!layout || layout->ilen() != ilen) {
                return invalid_data("TMD object {} primitive {}: unsupported mode 0x{:02x} flag {} ilen {}", i, p,
                                    mode, flag, ilen);
            }
            TmdPrimitive primitive{mode, flag, std::vector<std::uint32_t>(ilen)};
            for (std::uint32_t k = 0; k < ilen; ++k) {
                auto word = word_at(area, at + 4 + 4 * std::uint64_t{k});
                if (!word) return invalid_data("TMD object {} primitive {}: {}", i, p, word.error().message);
                primitive.words[k] = *word;
            }
            const CornerIndices corners = corner_indices(primitive);
            for (std::size_t k = 0; k < corners.count; ++k) {
                vertices_needed = std::max<std::uint64_t>(vertices_needed, corners.vertex[k] + 1u);
                if (corners.lit) normals_needed = std::max<std::uint64_t>(normals_needed, corners.normal[k] + 1u);
            }
            object.primitives.push_back(std::move(primitive));
            at += 4 + 4 * std::uint64_t{ilen};
            held += 4 + 4 * std::uint64_t{ilen};
            if (held > budget) return invalid_data("TMD object {}: model too large for its file", i);
        }

        if (!vectors_in_area(area, vertex_offset, vertices_needed)) {
            return invalid_data("TMD object {}: vertices out of bounds", i);
        }
        if (!vectors_in_area(area, normal_offset, normals_needed)) {
            return invalid_data("TMD object {}: normals out of bounds", i);
        }
        held += (vertices_needed + normals_needed) * kVectorSize;
        if (held > budget) return invalid_data("TMD object {}: model too large for its file", i);
        object.vertices = read_vectors(area, vertex_offset, vertices_needed);
        object.normals = read_vectors(area, normal_offset, normals_needed);
        model.objects.push_back(std::move(object));
    }
    return model;
}

}  // namespace kq::model
