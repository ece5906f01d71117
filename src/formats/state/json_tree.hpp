#pragma once
// A JSON text as a flat tree of values that keeps, for every value, where in
// the text it lies, and keeps every key of an object in text order (a key
// given twice appears twice). The syntax is checked by nlohmann-json's SAX
// parser; this only records what it reports. Readers of typed records build on
// it to give messages with a line and a column.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kq::json_tree {

// A place in the text: line from 1, column the number of bytes of that line
// read so far (the column of the last byte read; 0 before the first).
struct Position {
    std::uint64_t line = 1;
    std::uint64_t column = 0;

    bool operator==(const Position&) const = default;
};

enum class Kind : std::uint8_t { Null, Boolean, Negative, Unsigned, Float, String, Array, Object, Key };

using NodeId = std::uint32_t;

struct Node {
    Kind kind = Kind::Null;
    Position start;  // after the value's first byte (the opening bracket of an array or object)
    Position end;    // after the value's last byte
    union {
        bool boolean;
        std::int64_t negative;  // Negative: a negative integer
        std::uint64_t unsigned_value;
        double floating;
        std::uint32_t string_index;  // String, Key: index into Tree::strings
    };
    // Array: `count` element ids; Object: `count` ids of alternating Key and
    // value nodes (so count / 2 members); both from Tree::children[first].
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    Node() : unsigned_value(0) {}
};

struct Tree {
    std::vector<Node> nodes;
    std::vector<NodeId> children;
    std::vector<std::string> strings;
    NodeId root = 0;

    const Node& node(NodeId id) const { return nodes[id]; }
    // The i-th child id of an array or object node.
    NodeId child(const Node& n, std::uint32_t i) const { return children[n.first + i]; }
    const std::string& text(const Node& n) const { return strings[n.string_index]; }
};

// Parses a whole text that must hold exactly one JSON value. A syntax error is
// the parser's message with " at line L column C".
Result<Tree> parse(std::span<const std::uint8_t> text);

// " at line L column C".
std::string where(Position p);

// What a value is, as messages name it: "integer `5`", "floating point `1.5`",
// "string \"x\"", "boolean `true`", "null", "sequence", "map".
std::string describe(const Tree& tree, const Node& n);

}  // namespace kq::json_tree
