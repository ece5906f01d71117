/*
 * Cuts three tables of fixed-size records out of the executable and copies a fourth as plain
 * bytes. The tables are read one after another, and the first read that fails ends the load.
 */
#include "formats/state/evolution.hpp"

#include "base/bytes.hpp"

namespace kq::evolution {

Result<EvolutionTables> load_tables(const exe::PsxExe& exe) {
    EvolutionTables out;

    KQ_TRY(const exe::View requirements, exe::exe_address_range(exe, kRequirementAddress, kRequirementBytes));
    // The bound admits whole records only; 1764 bytes end exactly after the record at 1736.
    for (std::size_t at = 0; at + 28 <= requirements.size(); at += 28) {
        const std::uint8_t* p = requirements.data() + at;
        EvolutionRequirement r;
        // The words are signed, so a stored 0xffff becomes -1, which the evolution check takes as
        // no limit.
        for (std::size_t i = 0; i < r.words.size(); ++i) r.words[i] = static_cast<std::int16_t>(bytes::le16(p + 2 * i));
        r.byte = p[26];
        out.requirements.push_back(r);
    }

    KQ_TRY(const exe::View stats, exe::exe_address_range(exe, kKindStatsAddress, kKindStatsBytes));
    for (std::size_t at = 0; at + 14 <= stats.size(); at += 14) {
        const std::uint8_t* p = stats.data() + at;
        auto word = [&](int i) { return static_cast<std::int16_t>(bytes::le16(p + 2 * i)); };
        out.kind_stats.push_back(KindStats{word(0), word(1), word(2), word(3), word(4), word(5), word(6)});
    }

    KQ_TRY(const exe::View paths, exe::exe_address_range(exe, kPathAddress, kPathBytes));
    for (std::size_t at = 0; at + 11 <= paths.size(); at += 11) {
        const std::uint8_t* p = paths.data() + at;
        EvolutionPath path{};
        std::size_t k = 0;
        // Bytes 5..10 move to the front, where `candidates_of` reads them as entries 0..5.
        for (std::size_t i = 5; i < 11; ++i) path[k++] = p[i];
        for (std::size_t i = 0; i < 5; ++i) path[k++] = p[i];
        out.paths.push_back(path);
    }

    KQ_TRY(out.item_targets, exe::read_bytes(exe, kItemTargetAddress, kItemTargetBytes));
    return out;
}

}  // namespace kq::evolution
