#include "formats/script/npc.hpp"

#include "base/bytes.hpp"
#include "formats/script/map.hpp"

namespace kq::npc {

Result<std::vector<NpcRecord>> load_table(std::span<const std::uint8_t> map, std::uint8_t count_a,
                                          std::uint8_t count_b, std::uint8_t flags) {
    KQ_TRY(const std::uint32_t section, map::entity_offset(map, count_a, count_b));
    auto truncated = [] { return invalid_data("MAP NPC table is truncated"); };
    std::uint64_t at = std::uint64_t{section} + kCountOffset;
    const auto count = bytes::i16_at(map, at);
    if (!count) return truncated();
    if ((flags & kHasNpcs) == 0) return std::vector<NpcRecord>{};
    if (static_cast<std::uint16_t>(*count) > kMaxNpcs) return invalid_data("MAP NPC count {} is outside 0..8", *count);
    at += 2;

    std::vector<NpcRecord> records(static_cast<std::size_t>(*count));
    for (NpcRecord& record : records) {
        const auto words = bytes::slice(map, at, kRecordSize);
        if (!words) return truncated();
        for (std::uint32_t i = 0; i < kRecordWords; ++i) {
            record.words[i] = static_cast<std::int16_t>(bytes::le16(words->data() + 2 * i));
        }
        at += kRecordSize;
        const auto waypoints = static_cast<std::uint16_t>(record.words[33]);
        if (waypoints > kMaxWaypoints) return invalid_data("MAP NPC waypoint count {}", record.words[33]);
        const auto points = bytes::slice(map, at, std::uint64_t{kWaypointSize} * waypoints);
        if (!points) return truncated();
        for (std::uint32_t k = 0; k < waypoints; ++k) {
            const std::uint8_t* p = points->data() + kWaypointSize * k;
            record.waypoints.push_back(Waypoint{static_cast<std::int16_t>(bytes::le16(p)),
                                                static_cast<std::int16_t>(bytes::le16(p + 2)),
                                                static_cast<std::int16_t>(bytes::le16(p + 4))});
        }
        at += std::uint64_t{kWaypointSize} * waypoints;
    }
    return records;
}

}  // namespace kq::npc
