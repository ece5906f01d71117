/*
 * Answers the care rules' two questions from a shared move table, giving no record or a cost of 0
 * when there is no table.
 */
#include "formats/battle/move_techniques.hpp"

#include <algorithm>

namespace kq::move_techniques {

std::optional<partner::TechniqueRecord> MoveTechniques::record(std::uint8_t kind) const {
    if (!table_ || kind >= table_->type_moves.size()) return std::nullopt;
    partner::TechniqueRecord out;
    std::copy(table_->type_moves[kind].begin(), table_->type_moves[kind].end(), out.bytes.begin());
    return out;
}

std::uint16_t MoveTechniques::cost(std::uint8_t id) const {
    if (!table_) return 0;
    // A negative power wraps here: -1 comes out as 65535.
    return static_cast<std::uint16_t>(moves::get(*table_, id).power);
}

}  // namespace kq::move_techniques
