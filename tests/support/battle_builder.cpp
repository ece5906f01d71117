/*
 * Builds a battle in three layers: a move table, a fighter that names its moves by code, and a
 * battle that joins the two. The codes in the fighter's slots must have entries in the table's row
 * for its creature type. Each battle gets a freshly built table, so changing one leaves the others
 * alone.
 */
#include "support/battle_builder.hpp"

namespace kq::test {

std::shared_ptr<const moves::MoveTable> battle_move_table() {
    auto table = std::make_shared<moves::MoveTable>();
    table->moves.resize(moves::kMoveCount);
    auto& m = table->moves;
    m[kMoveJab] = {.reach = 1000, .power = 20, .mp_cost = 2, .hit_effect = 10, .kind = 2, .specialty = 0};
    m[kMoveSlam] = {.reach = 2000, .power = 40, .mp_cost = 5, .hit_effect = 20, .kind = 2, .specialty = 1};
    m[kMoveCall] = {.reach = 3000, .power = 40, .mp_cost = 1, .hit_effect = 10, .kind = 3, .specialty = 2};
    m[kMoveReserve] = {.reach = 500, .power = 10, .mp_cost = 0, .hit_effect = 5, .kind = 4, .specialty = 0};
    m[kMoveAimed] = {
        .reach = 800, .power = 30, .mp_cost = 3, .hit_effect = 10, .kind = 2, .specialty = 0, .move_flags = 1};
    m[kMoveCheap] = {.reach = 800, .power = 20, .mp_cost = 0, .hit_effect = 10, .kind = 1, .specialty = 3};
    m[kMoveHold] = {.reach = 100, .power = 30, .mp_cost = 0, .hit_effect = 10, .kind = 1};
    m[kMoveFinisher] = {.reach = 4000, .power = 200, .mp_cost = 0, .hit_effect = 30, .kind = 2};
    for (std::size_t r = 0; r < moves::kSpecialties; ++r) {
        for (std::size_t c = 0; c < moves::kSpecialties; ++c) {
            table->specialty_table[r][c] = static_cast<std::uint8_t>(10 + r + c);
        }
    }
    // The formula gives 13 for both of these cells. With 2 and 15 in them, a lookup that swaps row
    // and column gives a different result.
    table->specialty_table[0][3] = 2;
    table->specialty_table[3][0] = 15;
    table->type_moves.resize(moves::kTypeCount);
    // The fill has to come before the rows below, since it overwrites whole rows. Types other than
    // 5, 6 and 60 keep 0xff throughout.
    for (auto& row : table->type_moves) row.fill(0xff);
    for (const std::uint16_t type : {std::uint16_t{5}, std::uint16_t{6}, std::uint16_t{60}}) {
        auto& row = table->type_moves[type];
        for (std::uint8_t id = 0; id <= kMoveCheap; ++id) row[id] = id;
        // A code's column is the code minus 46, so the hold code 52 lands in column 6 and the
        // finisher code 53 in column 7.
        row[kCodeHold - 46] = kMoveHold;
        row[kCodeFinisher - 46] = kMoveFinisher;
        row[16 + 1] = 3;                  // agility class
        row[16 + 2] = type == 6 ? 3 : 0;  // first specialty
        row[16 + 3] = 1;
        row[16 + 4] = 2;
    }
    table->names.resize(moves::kMoveCount);
    table->type_moves_raw.resize(moves::kTypeMovesRawSize);
    return table;
}

battle::Fighter test_fighter() {
    battle::Fighter f;
    f.creature_type = kTestType;
    f.move_codes = {kCodeJab, kCodeSlam, kCodeCall, kCodeFinisher};
    f.move_weights = {10, 10, 10, 0};
    f.hp = f.max_hp = 100;
    f.mp = 100;
    f.offense = f.defense = 100;
    f.brains = 999;
    f.speed = 100;
    f.radius = 100;
    f.finisher_charge_max = 100;
    return f;
}

battle::Battle test_battle(std::size_t enemies) {
    battle::Battle b;
    b.tables = battle_move_table();
    // Index 0 is the partner, so 3 enemies make 4 fighters, and the hit registry gets the same
    // length.
    b.fighters.assign(enemies + 1, test_fighter());
    b.hit_registry.resize(enemies + 1);
    return b;
}

}  // namespace kq::test
