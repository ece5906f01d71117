#include "formats/tournament/arena.hpp"

#include <algorithm>
#include <limits>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::arena {

Result<ArenaTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, kTablesAddress, 8));
    ArenaTables out;
    for (std::size_t i = 0; i < 4; ++i) out.values[i] = static_cast<std::int16_t>(bytes::le16(b.data() + 2 * i));
    return out;
}

void reset_slide(ArenaSlide& slide, std::uint8_t winner) {
    slide = ArenaSlide{};
    for (std::size_t i = 0; i < slide.order.size(); ++i) slide.order[i] = i;
    for (std::size_t k = 0; k < slide.slides.size(); ++k) {
        slide.slides[k].x = kArenaStartX[k];
        slide.slides[k].z = kArenaStartZ;
    }
    slide.kind = 1;
    slide.winner = winner;
    slide.phase = kFlyIn;
}

std::int32_t slide_step(SlideRow& row) {
    if (row.frame < std::numeric_limits<std::int32_t>::max()) ++row.frame;
    for (std::size_t k = 0; k < row.pos.size(); ++k) {
        if (k > 0 && row.frame <= 5 * static_cast<std::int32_t>(k)) break;
        if (row.pos[k] == row.target[k]) continue;
        row.pos[k] =
            static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{row.pos[k]} - kSlideSpeed, row.target[k]));
    }
    return row.frame;
}

namespace {

void append(Bytes& out, std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); }

std::span<const std::uint8_t> name(std::span<const Bytes> table, std::size_t index) {
    if (index >= table.size()) return {};
    return table[index];
}

}  // namespace

EntryMessage compose_entry_texts(const EntryTexts& texts, const EntryResults& results,
                                 std::span<const std::uint8_t> values, std::size_t count, std::uint8_t move,
                                 const EntryNames& names) {
    const EntryPieces& p = texts.pieces;
    EntryMessage m;
    for (std::size_t i = 0; i < results.gains.size() && i < count; ++i) {
        const EntryGain& g = results.gains[i];
        if (g.flag == 0) continue;
        append(m.text, p.lead);
        append(m.text, i < values.size() ? name(names.first, values[i]) : std::span<const std::uint8_t>{});
        append(m.text, p.middle);
        append(m.text, name(names.second, g.value));
        append(m.text, p.closing);
        m.lines += 2;
    }
    if (results.learned) {
        append(m.text, p.lead);
        append(m.text, name(names.first, move));
        append(m.text, p.move);
        m.lines += 2;
    }
    if (results.keyed_line) {
        const auto it = std::find_if(texts.keyed_lines.begin(), texts.keyed_lines.end(),
                                     [&](const KeyedLine& l) { return l.key == results.line_key; });
        if (it != texts.keyed_lines.end()) {
            append(m.text, it->text);
            append(m.text, p.line_end);
            m.lines += it->lines;
        }
    }
    if (results.item) {
        const auto it = std::find_if(texts.keyed_texts.begin(), texts.keyed_texts.end(),
                                     [&](const KeyedText& t) { return t.key == results.item_key; });
        if (it != texts.keyed_texts.end()) {
            for (const Bytes& line : texts.item_lines) append(m.text, line);
            append(m.text, it->text);
            append(m.text, p.item);
            m.lines += 7;
        }
    }
    if (results.last) {
        append(m.text, p.last_lead);
        append(m.text, name(names.first, move));
        append(m.text, p.last_tail);
        m.lines += 2;
    }
    return m;
}

}  // namespace kq::arena
