/*
 * Turns a Save into JSON text and back by way of tables. Each stored type has a Codec that reads
 * it from a parsed tree node and writes it as JSON; structs get theirs from a Record table of
 * fields, whose entries call the codecs of the members, so one call on Save walks the whole state.
 * Reading parses the text once, checks the version through the small Head record, and only then
 * reads the full Save from the same tree. The first failure ends the read and carries its position
 * in the text.
 */
#include "formats/state/save.hpp"

#include <algorithm>
#include <concepts>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "formats/state/json_tree.hpp"

namespace kq::save {

namespace {

using game_state::BattleRecord;
using game_state::Clock;
using game_state::CustomRandom;
using game_state::GameState;
using game_state::Inventory;
using game_state::Partner;
using game_state::Pile;
using game_state::Piles;
using game_state::Trail;
using json_tree::Kind;
using json_tree::Node;
using json_tree::NodeId;
using json_tree::Tree;
using json_tree::where;
using Json = nlohmann::ordered_json;

// ---- Messages of the reader ----

std::unexpected<Error> invalid_type(const Tree& t, const Node& n, std::string_view expected) {
    // A list or object of the wrong type is reported where it opens, since the mistake is known
    // there; a plain value is reported where it ends.
    const bool container = n.kind == Kind::Array || n.kind == Kind::Object;
    return invalid_data("invalid type: {}, expected {}{}", json_tree::describe(t, n), expected,
                        where(container ? n.start : n.end));
}

// Suits array nodes, where count is the number of elements. An object's count covers keys and
// values alike, so it would come out doubled here.
std::unexpected<Error> invalid_length(const Node& n, std::string_view expected) {
    return invalid_data("invalid length {}, expected {}{}", n.count, expected, where(n.end));
}

// ---- Codecs: how one type is read from a tree node and written as JSON ----

template <class T>
struct Codec;

// Chosen by width and sign rather than by type name, so distinct C++ types of the same size share
// one name in the messages.
template <class T>
constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
        case 1: return s ? "i8" : "u8";
        case 2: return s ? "i16" : "u16";
        case 4: return s ? "i32" : "u32";
        default: return s ? "i64" : "u64";
    }
}

// Covers every integer width with one range check. bool also counts as integral in C++, so it is
// excluded here and has its own codec below.
template <class T>
requires(std::integral<T> && !std::same_as<T, bool>) struct Codec<T> {
    static std::string expected() { return std::string(integer_name<T>()); }

    static Status read(const Tree& t, NodeId id, T& out) {
        const Node& n = t.node(id);
        if (n.kind == Kind::Unsigned) {
            // The comparison is made in 64 bits before the cast, so a value that does not fit is
            // refused instead of being cut: 300 fails for u8, and 200 fails for i8, whose maximum
            // is 127.
            if (n.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return invalid_data("invalid value: integer `{}`, expected {}{}", n.unsigned_value, integer_name<T>(),
                                    where(n.end));
            }
            out = static_cast<T>(n.unsigned_value);
            return {};
        }
        if (n.kind == Kind::Negative) {
            // An unsigned target refuses every negative number at once. A signed one compares with
            // its minimum: for i16, -32768 passes and -32769 fails.
            if (!std::is_signed_v<T> || n.negative < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                return invalid_data("invalid value: integer `{}`, expected {}{}", n.negative, integer_name<T>(),
                                    where(n.end));
            }
            out = static_cast<T>(n.negative);
            return {};
        }
        return invalid_type(t, n, integer_name<T>());
    }

    static Json write(T v) { return Json(v); }
};

template <>
struct Codec<bool> {
    static std::string expected() { return "a boolean"; }
    // Only JSON true and false are accepted; the numbers 0 and 1 are a type error.
    static Status read(const Tree& t, NodeId id, bool& out) {
        const Node& n = t.node(id);
        if (n.kind != Kind::Boolean) return invalid_type(t, n, expected());
        out = n.boolean;
        return {};
    }
    static Json write(bool v) { return Json(v); }
};

// An empty optional is stored as null, so its key still appears in the text. Anything other than
// null goes to the inner codec, whose messages then name the inner type rather than "option".
template <class T>
struct Codec<std::optional<T>> {
    static std::string expected() { return "option"; }
    static Status read(const Tree& t, NodeId id, std::optional<T>& out) {
        if (t.node(id).kind == Kind::Null) {
            out.reset();
            return {};
        }
        // Read into a temporary first, so out keeps its earlier content when the inner read fails.
        T value{};
        KQ_CHECK(Codec<T>::read(t, id, value));
        out = std::move(value);
        return {};
    }
    static Json write(const std::optional<T>& v) { return v ? Codec<T>::write(*v) : Json(nullptr); }
};

// A list of any length.
template <class T>
struct Codec<std::vector<T>> {
    static std::string expected() { return "a sequence"; }
    static Status read(const Tree& t, NodeId id, std::vector<T>& out) {
        const Node& n = t.node(id);
        if (n.kind != Kind::Array) return invalid_type(t, n, expected());
        // Replaces whatever out held with default elements, one per array entry. Records rely on
        // this: a key missing from an element leaves the default made here.
        out.assign(n.count, T{});
        for (std::uint32_t i = 0; i < n.count; ++i) KQ_CHECK(Codec<T>::read(t, t.child(n, i), out[i]));
        return {};
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(Codec<T>::write(e));
        return a;
    }
};

// Reads the elements of an array node into a fixed list: the first N in
// place, any further ones only checked. Gives the number of elements.
template <class T, std::size_t N>
Status read_elements(const Tree& t, const Node& n, std::array<T, N>& out) {
    // Surplus elements go through the codec as well, so a wrongly typed one is reported before the
    // wrong length. The length itself is left to the caller, which must compare count with N; with
    // too few elements the tail of out stays untouched.
    for (std::uint32_t i = 0; i < n.count; ++i) {
        T spare{};
        KQ_CHECK(Codec<T>::read(t, t.child(n, i), i < N ? out[i] : spare));
    }
    return {};
}

// A list of exactly N elements.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
    static std::string expected() { return fmt::format("an array of length {}", N); }
    // Elements are read before the length is compared. For N = 3, [1, 2] gives "invalid length 2"
    // at the array's end, while [1, true] gives a type error at the second element.
    static Status read(const Tree& t, NodeId id, std::array<T, N>& out) {
        const Node& n = t.node(id);
        if (n.kind != Kind::Array) return invalid_type(t, n, expected());
        KQ_CHECK(read_elements(t, n, out));
        if (n.count != N) return invalid_length(n, expected());
        return {};
    }
    static Json write(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(Codec<T>::write(e));
        return a;
    }
};

// The long lists of State and the piles: read as lists of any length, then
// compared with their length.
template <class A>
struct ListOfLength;

// Accepts and writes exactly what the array codec does; only the wording of the type and length
// errors differs. A field opts in by naming it as the second template argument of field().
template <class T, std::size_t N>
struct ListOfLength<std::array<T, N>> {
    static Status read(const Tree& t, NodeId id, std::array<T, N>& out) {
        const Node& n = t.node(id);
        if (n.kind != Kind::Array) return invalid_type(t, n, "a sequence");
        KQ_CHECK(read_elements(t, n, out));
        if (n.count != N) return invalid_length(n, "the array's length");
        return {};
    }
    static Json write(const std::array<T, N>& v) { return Codec<std::array<T, N>>::write(v); }
};

// Stored as the two-element list [a, b]. Reading and writing must keep the same order, or a round
// trip would swap the two values.
template <>
struct Codec<CustomRandom> {
    using Pair = std::array<std::uint32_t, 2>;
    static Status read(const Tree& t, NodeId id, CustomRandom& out) {
        Pair pair{};
        KQ_CHECK(Codec<Pair>::read(t, id, pair));
        out = {pair[0], pair[1]};
        return {};
    }
    static Json write(const CustomRandom& v) { return Codec<Pair>::write({v.a, v.b}); }
};

// Written by hand because the two elements have different types: a list of three i32 values, then
// one i16.
template <>
struct Codec<Place> {
    static constexpr std::string_view kExpected = "a tuple of size 2";
    using Xyz = std::array<std::int32_t, 3>;
    static Status read(const Tree& t, NodeId id, Place& out) {
        const Node& n = t.node(id);
        if (n.kind != Kind::Array) return invalid_type(t, n, kExpected);
        // The elements that are present are read before the count is judged, so [[1, 2, 3]] fills
        // position and then fails with "invalid length 1". A third element is not read; it just
        // makes the length wrong.
        if (n.count > 0) KQ_CHECK(Codec<Xyz>::read(t, t.child(n, 0), out.position));
        if (n.count > 1) KQ_CHECK(Codec<std::int16_t>::read(t, t.child(n, 1), out.w));
        if (n.count != 2) return invalid_length(n, kExpected);
        return {};
    }
    static Json write(const Place& v) {
        Json a = Json::array();
        a.push_back(Codec<Xyz>::write(v.position));
        a.push_back(Codec<std::int16_t>::write(v.w));
        return a;
    }
};

// ---- Records: JSON objects with their keys in table order ----

template <class T>
struct Field {
    std::string_view key;
    bool has_default;  // a missing key keeps the record's default value
    Status (*read)(const Tree&, NodeId, T&);
    Json (*write)(const T&);
};

template <class>
struct MemberOf;
// Splits a member pointer type into its struct and its member type, which lets field() work both
// out from an argument such as &Pile::map.
template <class C, class M>
struct MemberOf<M C::*> {
    using Owner = C;
    using Type = M;
};

// The member pointer is a template argument, not a parameter, so the lambdas need no capture and
// convert to the plain function pointers that Field holds. C is the member's own codec unless the
// table names another, such as ListOfLength.
template <auto M, class C = Codec<typename MemberOf<decltype(M)>::Type>>
constexpr Field<typename MemberOf<decltype(M)>::Owner> field(std::string_view key, bool has_default = false) {
    using Owner = typename MemberOf<decltype(M)>::Owner;
    return {key, has_default, [](const Tree& t, NodeId id, Owner& o) { return C::read(t, id, o.*M); },
            [](const Owner& o) { return C::write(o.*M); }};
}

// A nested struct needs its specialization before the first table that uses it, so Clock and
// Partner stand above GameState, and GameState above State.
template <class T>
struct Record;  // name, fields, and whether an array form may carry more values

// True once Record<T> is specialized. For other types the template is only declared, has no kName,
// and the struct codec below does not apply.
template <class T>
concept IsRecord = requires {
    Record<T>::kName;
};

template <class T>
requires IsRecord<T>
struct Codec<T> {
    static std::string expected() { return fmt::format("struct {}", Record<T>::kName); }
    // Used for the array form, for example "struct Pile with 4 elements"; a single field drops the
    // plural, as in "struct Head with 1 element".
    static std::string expected_length() {
        const std::size_t n = Record<T>::kFields.size();
        return fmt::format("struct {} with {} element{}", Record<T>::kName, n, n == 1 ? "" : "s");
    }

    // Takes an object with keys in any order, or an array with values in table order. Fields that
    // may be missing are left as they are, so out must arrive freshly made with its defaults.
    static Status read(const Tree& t, NodeId id, T& out) {
        const auto& fields = Record<T>::kFields;
        const Node& n = t.node(id);
        if (n.kind == Kind::Object) {
            std::array<bool, std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>> seen{};
            // An object's children alternate key and value and count covers both: {"map": 1, "x":
            // 2} has count 4, with pairs starting at 0 and 2.
            for (std::uint32_t i = 0; i + 1 < n.count; i += 2) {
                const Node& key_node = t.node(t.child(n, i));
                const std::string& key = t.text(key_node);
                std::size_t f = 0;
                while (f < fields.size() && fields[f].key != key) ++f;
                if (f == fields.size()) continue;  // a key this record does not know is skipped
                // Refused before the second value is read, so the later one cannot overwrite the
                // first. Repeated unknown keys pass, because they were skipped above.
                if (seen[f]) return invalid_data("duplicate field `{}`{}", key, where(key_node.end));
                seen[f] = true;
                KQ_CHECK(fields[f].read(t, t.child(n, i + 1), out));
            }
            // Runs after all pairs, so a bad value is reported ahead of a missing key. Of several
            // missing keys, the first in table order is named, at the object's end.
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (!seen[f] && !fields[f].has_default) {
                    return invalid_data("missing field `{}`{}", fields[f].key, where(n.end));
                }
            }
            return {};
        }
        if (n.kind == Kind::Array) {
            // The values in key order; missing trailing values need defaults.
            for (std::size_t f = 0; f < fields.size(); ++f) {
                // Position alone decides the field here, so a default in the middle of a table
                // cannot be left out. For Trail, [1, 2, 3] fails with length 3 against 4 elements.
                if (f < n.count) {
                    KQ_CHECK(fields[f].read(t, t.child(n, static_cast<std::uint32_t>(f)), out));
                } else if (!fields[f].has_default) {
                    return invalid_length(n, expected_length());
                }
            }
            // The object form skips unknown keys, but the array form refuses surplus values unless
            // the record allows them, as Head does.
            if (n.count > fields.size() && !Record<T>::kExtraValues) return invalid_length(n, expected_length());
            return {};
        }
        return invalid_type(t, n, expected());
    }

    static Json write(const T& v) {
        Json o = Json::object();
        // Every field is written, defaults included. ordered_json keeps insertion order, so the
        // keys follow the table; the ordinary json type would sort them by name.
        for (const auto& f : Record<T>::kFields) o[std::string(f.key)] = f.write(v);
        return o;
    }
};

constexpr bool kDefault = true;

// All four keys are required; a save without one of them is refused.
template <>
struct Record<Inventory> {
    static constexpr std::string_view kName = "Inventory";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&Inventory::types>("types"),
        field<&Inventory::amounts>("amounts"),
        field<&Inventory::names>("names"),
        field<&Inventory::size>("size"),
    };
};

template <>
struct Record<Clock> {
    static constexpr std::string_view kName = "Clock";
    static constexpr bool kExtraValues = false;
    // The order of the rows fixes both the order of keys in the text and the meaning of positions
    // in the array form, so moving a row changes both.
    static constexpr std::array kFields = {
        field<&Clock::year>("year"),
        field<&Clock::day>("day"),
        field<&Clock::hour>("hour"),
        field<&Clock::minute>("minute"),
        field<&Clock::frame>("frame"),
        field<&Clock::subframe>("subframe"),
        field<&Clock::running>("running"),
        field<&Clock::play_frames>("play_frames"),
        field<&Clock::play_minutes>("play_minutes"),
        field<&Clock::play_hours>("play_hours"),
    };
};

// Every key of the partner may be missing and then reads as 0.
template <>
struct Record<Partner> {
    static constexpr std::string_view kName = "Partner";
    static constexpr bool kExtraValues = false;
    // Since every row has a default, {} and [] both read as an untouched partner. A key that is
    // present must still have the right type and range.
    static constexpr std::array kFields = {
        field<&Partner::kind>("kind", kDefault),
        field<&Partner::offense>("offense", kDefault),
        field<&Partner::defense>("defense", kDefault),
        field<&Partner::speed>("speed", kDefault),
        field<&Partner::brains>("brains", kDefault),
        field<&Partner::max_hp>("max_hp", kDefault),
        field<&Partner::max_mp>("max_mp", kDefault),
        field<&Partner::hp>("hp", kDefault),
        field<&Partner::mp>("mp", kDefault),
        field<&Partner::condition>("condition", kDefault),
        field<&Partner::tiredness>("tiredness", kDefault),
        field<&Partner::happiness>("happiness", kDefault),
        field<&Partner::discipline>("discipline", kDefault),
        field<&Partner::energy>("energy", kDefault),
        field<&Partner::virus>("virus", kDefault),
        field<&Partner::lifetime>("lifetime", kDefault),
        field<&Partner::weight>("weight", kDefault),
        field<&Partner::starvation_timer>("starvation_timer", kDefault),
        field<&Partner::lives>("lives", kDefault),
        field<&Partner::moves>("moves", kDefault),
        field<&Partner::learned>("learned", kDefault),
        field<&Partner::age>("age", kDefault),
        field<&Partner::evo_timer>("evo_timer", kDefault),
        field<&Partner::food_level>("food_level", kDefault),
        field<&Partner::poop_level>("poop_level", kDefault),
        field<&Partner::pooping_timer>("pooping_timer", kDefault),
        field<&Partner::care_mistakes>("care_mistakes", kDefault),
        field<&Partner::sickness_counter>("sickness_counter", kDefault),
        field<&Partner::missed_sleep_hours>("missed_sleep_hours", kDefault),
        field<&Partner::sickness_tries>("sickness_tries", kDefault),
        field<&Partner::sickness_timer>("sickness_timer", kDefault),
        field<&Partner::injury_timer>("injury_timer", kDefault),
        field<&Partner::sleepy_hour>("sleepy_hour", kDefault),
        field<&Partner::sleepy_minute>("sleepy_minute", kDefault),
        field<&Partner::wakeup_hour>("wakeup_hour", kDefault),
        field<&Partner::wakeup_minute>("wakeup_minute", kDefault),
        field<&Partner::hours_awake_default>("hours_awake_default", kDefault),
        field<&Partner::hours_asleep_default>("hours_asleep_default", kDefault),
        field<&Partner::time_awake_today>("time_awake_today", kDefault),
        field<&Partner::tiredness_sleep_timer>("tiredness_sleep_timer", kDefault),
        field<&Partner::sub_tiredness>("sub_tiredness", kDefault),
        field<&Partner::tiredness_hunger_timer>("tiredness_hunger_timer", kDefault),
        field<&Partner::next_hunger_hour>("next_hunger_hour", kDefault),
        field<&Partner::empty_stomach_timer>("empty_stomach_timer", kDefault),
        field<&Partner::times_being_sick>("times_being_sick", kDefault),
        field<&Partner::area_effect_timer>("area_effect_timer", kDefault),
        field<&Partner::train_boost_flag>("train_boost_flag", kDefault),
        field<&Partner::train_boost_value>("train_boost_value", kDefault),
        field<&Partner::train_boost_timer>("train_boost_timer", kDefault),
        field<&Partner::battles>("battles", kDefault),
        field<&Partner::fish_caught>("fish_caught", kDefault),
        field<&Partner::upgrade_counters>("upgrade_counters", kDefault),
        field<&Partner::refused_fav_food>("refused_fav_food", kDefault),
        field<&Partner::glim_backup>("glim_backup", kDefault),
    };
};

// Battle records sit in a list of any length, and each may be partial: an element {} becomes a
// record holding only defaults.
template <>
struct Record<BattleRecord> {
    static constexpr std::string_view kName = "BattleRecord";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&BattleRecord::zendrak>("zendrak", kDefault),
        field<&BattleRecord::name>("name", kDefault),
        field<&BattleRecord::hp>("hp", kDefault),
        field<&BattleRecord::mp>("mp", kDefault),
        field<&BattleRecord::offense>("offense", kDefault),
        field<&BattleRecord::defense>("defense", kDefault),
        field<&BattleRecord::speed>("speed", kDefault),
        field<&BattleRecord::brains>("brains", kDefault),
        field<&BattleRecord::discipline>("discipline", kDefault),
        field<&BattleRecord::moves>("moves", kDefault),
    };
};

// No key has a default, and empty slots are written like filled ones, with the size 0 that
// drop_pile takes as free.
template <>
struct Record<Pile> {
    static constexpr std::string_view kName = "Pile";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&Pile::map>("map"),
        field<&Pile::x>("x"),
        field<&Pile::y>("y"),
        field<&Pile::size>("size"),
    };
};

// The list must have its full length, so slots keep their numbers across a save.
// pending_pile_positions has no row, so positions still queued are neither written nor restored.
template <>
struct Record<Piles> {
    static constexpr std::string_view kName = "Piles";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&Piles::piles, ListOfLength<decltype(Piles::piles)>>("piles"),
        field<&Piles::current>("current"),
    };
};

template <>
struct Record<Trail> {
    static constexpr std::string_view kName = "Trail";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&Trail::screen>("screen"),
        field<&Trail::previous_screen>("previous_screen"),
        field<&Trail::exit>("exit"),
        field<&Trail::previous_exit>("previous_exit"),
    };
};

// fish_records and immortal_hour may be missing from the object form. Both stand between required
// rows, so in the array form they need a value whenever later ones follow.
template <>
struct Record<GameState> {
    static constexpr std::string_view kName = "GameState";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&GameState::money>("money"),
        field<&GameState::merit>("merit"),
        field<&GameState::inventory>("inventory"),
        field<&GameState::partner>("partner"),
        field<&GameState::battles_started>("battles_started"),
        field<&GameState::battles_fled>("battles_fled"),
        field<&GameState::tournaments_won>("tournaments_won"),
        field<&GameState::tournament_wins>("tournament_wins"),
        field<&GameState::tournaments_lost>("tournaments_lost"),
        field<&GameState::fish_records>("fish_records", kDefault),
        field<&GameState::tamer_level>("tamer_level"),
        field<&GameState::raised_count>("raised_count"),
        field<&GameState::clock>("clock"),
        field<&GameState::rng>("rng"),
        field<&GameState::custom_rng>("custom_rng"),
        field<&GameState::immortal_hour>("immortal_hour", kDefault),
        field<&GameState::scold_flag>("scold_flag"),
        field<&GameState::skavit_trigger>("skavit_trigger"),
        field<&GameState::trail>("trail"),
        field<&GameState::piles>("piles"),
    };
};

// Needed only when a path is stored: Save holds it as an optional, where null or a missing key
// means no path. Once an object is given, all six keys are required.
template <>
struct Record<TamerPath> {
    static constexpr std::string_view kName = "TamerPath";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&TamerPath::start>("start"),   field<&TamerPath::previous>("previous"),
        field<&TamerPath::points>("points"), field<&TamerPath::current>("current"),
        field<&TamerPath::count>("count"),   field<&TamerPath::active>("active"),
    };
};

// The byte lists must match their declared lengths exactly, such as 100 entries for triggers. The
// two rows with defaults come last, so the array form may stop after the first six values.
template <>
struct Record<State> {
    static constexpr std::string_view kName = "State";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&State::triggers, ListOfLength<decltype(State::triggers)>>("triggers"),
        field<&State::pstats, ListOfLength<decltype(State::pstats)>>("pstats"),
        field<&State::game>("game"),
        field<&State::daily, ListOfLength<decltype(State::daily)>>("daily"),
        field<&State::recycled, ListOfLength<decltype(State::recycled)>>("recycled"),
        field<&State::cards, ListOfLength<decltype(State::cards)>>("cards"),
        field<&State::kept, ListOfLength<decltype(State::kept)>>("kept", kDefault),
        field<&State::battle_records>("battle_records", kDefault),
    };
};

// The names are byte vectors, so they appear as lists of numbers and need not be valid UTF-8.
// version has to stay the first row, because Head takes the first value of the array form as the
// version.
template <>
struct Record<Save> {
    static constexpr std::string_view kName = "Save";
    static constexpr bool kExtraValues = false;
    static constexpr std::array kFields = {
        field<&Save::version>("version"),
        field<&Save::tamer_name>("tamer_name"),
        field<&Save::partner_name>("partner_name"),
        field<&Save::tamer>("tamer"),
        field<&Save::partner>("partner"),
        field<&Save::state>("state"),
        field<&Save::tamer_path>("tamer_path", kDefault),
        field<&Save::main_state>("main_state", kDefault),
    };
};

// The head reads only the version; everything after it is skipped, in the
// array form as in the object form.
template <>
struct Record<Head> {
    static constexpr std::string_view kName = "Head";
    static constexpr bool kExtraValues = true;
    static constexpr std::array kFields = {
        field<&Head::version>("version"),
    };
};

}  // namespace

// Builds the whole JSON value, dumps it with an indent of 2 and copies the characters into bytes.
// Exceptions from the library or from memory allocation stop here and become an ordinary error, so
// callers have only the Result to handle.
Result<Bytes> to_json(const Save& save) {
    try {
        const std::string text = Codec<Save>::write(save).dump(2);
        Bytes out;
        // Reserves at least 128 bytes; this affects capacity only, and the result is as long as
        // the text.
        out.reserve(std::max<std::size_t>(128, text.size()));
        out.assign(text.begin(), text.end());
        return out;
    } catch (const std::exception&) {
        return invalid_data("a save serializes");
    }
}

// The steps go from general to specific: syntax, version, content. Broken JSON is therefore
// reported as such even when the text belongs to another version.
Result<Save> from_json(std::span<const std::uint8_t> text) {
    auto tree = json_tree::parse(text);
    if (!tree) return with_message(tree.error(), "save: " + tree.error().message);

    Head head;
    // Fails when the version is missing, is not a number or does not fit u32, all with the "save:
    // " prefix.
    if (auto status = Codec<Head>::read(*tree, tree->root, head); !status) {
        return with_message(status.error(), "save: " + status.error().message);
    }
    // Checked before the full read so that a save of version 2 gets "save version 2 (this build
    // reads 1)" rather than a complaint about some field that differs.
    if (head.version != kVersion) {
        return invalid_data("save version {} (this build reads {})", head.version, kVersion);
    }

    // Starts from the defaults that optional keys fall back on. Being local, a partly filled save
    // never reaches the caller when a read fails.
    Save save;
    if (auto status = Codec<Save>::read(*tree, tree->root, save); !status) {
        return with_message(status.error(), "save: " + status.error().message);
    }
    return save;
}

// Works on the path alone and does not touch the disk. Slot 0 returns the base unchanged, whatever
// its name or extension.
std::filesystem::path numbered_json_path(const std::filesystem::path& base, unsigned n) {
    if (n == 0) return base;
    // Dropping the trailing digits keeps numbers from piling up: slot1 becomes slot, and slot 2 is
    // then slot3.json rather than slot13.json. A stem made of digits alone becomes empty, so slot
    // 1 of 7.json is 2.json.
    std::string stem = base.stem().string();
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
    std::filesystem::path out = base;
    // The sum is made in 64 bits, so the largest 32-bit n gives 4294967296 instead of wrapping to
    // 0. The extension becomes .json whatever the base had, while the folder stays.
    out.replace_filename(fmt::format("{}{}.json", stem, std::uint64_t{n} + 1));
    return out;
}

}  // namespace kq::save
