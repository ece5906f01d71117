#pragma once
// The partner's care rules read the battle's move data through
// `partner::Techniques`; the move table answers them.

#include <memory>

#include "formats/battle/moves.hpp"
#include "formats/state/partner.hpp"

namespace kq::move_techniques {

class MoveTechniques final : public partner::Techniques {
public:
    explicit MoveTechniques(std::shared_ptr<const moves::MoveTable> table) : table_(std::move(table)) {}

    // The kind's 23-byte row of the move table; none past the table.
    std::optional<partner::TechniqueRecord> record(std::uint8_t kind) const override;
    // The move's power word (bytes 4..5 of its entry); 0 past the table.
    std::uint16_t cost(std::uint8_t id) const override;

private:
    std::shared_ptr<const moves::MoveTable> table_;
};

}  // namespace kq::move_techniques
