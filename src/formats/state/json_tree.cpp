#include "formats/state/json_tree.hpp"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kq::json_tree {

namespace {

// Where the parser's reading stands: the position after the last byte it
// took, the position before that byte, and whether it has asked past the end.
struct Cursor {
    Position before;
    Position after;
    bool at_end = false;
};

// The input iterator handed to the parser; it moves the cursor as the parser
// takes bytes.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    CountingIterator() = default;
    CountingIterator(const std::uint8_t* p, Cursor* cursor) : p_(p), cursor_(cursor) {}

    char operator*() const { return static_cast<char>(*p_); }
    CountingIterator& operator++() {
        cursor_->before = cursor_->after;
        if (*p_ == '\n') {
            ++cursor_->after.line;
            cursor_->after.column = 0;
        } else {
            ++cursor_->after.column;
        }
        ++p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const {
        const bool same = p_ == other.p_;
        if (same && cursor_) cursor_->at_end = true;
        return same;
    }

private:
    const std::uint8_t* p_ = nullptr;
    Cursor* cursor_ = nullptr;
};

// The messages of nlohmann-json carry an "[json.exception.NAME.ID] " lead and,
// for syntax errors, "parse error at line L, column C: "; the reason is turned
// into "REASON at line L column C".
std::string parser_message(std::string_view what, Position fallback) {
    if (what.starts_with("[json.exception.")) {
        const auto close = what.find("] ");
        if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    constexpr std::string_view kLead = "parse error at line ";
    if (what.starts_with(kLead)) {
        const std::string rest(what.substr(kLead.size()));
        std::uint64_t line = 0, column = 0;
        int used = 0;
        if (std::sscanf(rest.c_str(), "%" SCNu64 ", column %" SCNu64 ": %n", &line, &column, &used) == 2 && used > 0) {
            return std::string(rest.substr(static_cast<std::size_t>(used))) + where({line, column});
        }
    }
    return std::string(what) + where(fallback);
}

class Builder {
public:
    explicit Builder(Cursor& cursor) : cursor_(cursor) {}

    bool null() { return scalar(Kind::Null, false); }
    bool boolean(bool v) {
        Node& n = add(Kind::Boolean, false);
        n.boolean = v;
        return attach();
    }
    bool number_integer(std::int64_t v) {
        if (v >= 0) return number_unsigned(static_cast<std::uint64_t>(v));
        Node& n = add(Kind::Negative, true);
        n.negative = v;
        return attach();
    }
    bool number_unsigned(std::uint64_t v) {
        Node& n = add(Kind::Unsigned, true);
        n.unsigned_value = v;
        return attach();
    }
    bool number_float(double v, const std::string&) {
        Node& n = add(Kind::Float, true);
        n.floating = v;
        return attach();
    }
    bool string(std::string& v) {
        Node& n = add(Kind::String, false);
        n.string_index = pool(v);
        return attach();
    }
    bool binary(nlohmann::json::binary_t&) { return false; }  // not produced by the JSON parser
    bool start_object(std::size_t) { return open(Kind::Object); }
    bool key(std::string& v) {
        Node& n = add(Kind::Key, false);
        n.string_index = pool(v);
        return attach();
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Kind::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // Only a number's overflow comes without its own position.
        error_ = parser_message(ex.what(), value_end(true));
        return false;
    }

    Tree take() { return std::move(tree_); }
    const std::string& error() const { return error_; }

private:
    // A number's last byte is followed by one byte that the parser reads to
    // find its end and then gives back; it has not been given back to us.
    Position value_end(bool number) const { return number && !cursor_.at_end ? cursor_.before : cursor_.after; }

    Node& add(Kind kind, bool number) {
        Node& n = tree_.nodes.emplace_back();
        n.kind = kind;
        n.start = n.end = value_end(number);
        return n;
    }
    bool scalar(Kind kind, bool number) {
        add(kind, number);
        return attach();
    }
    std::uint32_t pool(std::string& v) {
        tree_.strings.push_back(std::move(v));
        return static_cast<std::uint32_t>(tree_.strings.size() - 1);
    }
    // Hangs the newest node on the open array or object, or makes it the root.
    bool attach() {
        const auto id = static_cast<NodeId>(tree_.nodes.size() - 1);
        if (open_.empty()) {
            tree_.root = id;
        } else {
            open_.back().second.push_back(id);
        }
        return true;
    }
    bool open(Kind kind) {
        add(kind, false);
        const auto id = static_cast<NodeId>(tree_.nodes.size() - 1);
        attach();
        open_.emplace_back(id, std::vector<NodeId>{});
        return true;
    }
    bool close() {
        auto [id, items] = std::move(open_.back());
        open_.pop_back();
        Node& n = tree_.nodes[id];
        n.end = cursor_.after;
        n.first = static_cast<std::uint32_t>(tree_.children.size());
        n.count = static_cast<std::uint32_t>(items.size());
        tree_.children.insert(tree_.children.end(), items.begin(), items.end());
        return true;
    }

    Cursor& cursor_;
    Tree tree_;
    std::vector<std::pair<NodeId, std::vector<NodeId>>> open_;
    std::string error_;
};

}  // namespace

std::string where(Position p) { return fmt::format(" at line {} column {}", p.line, p.column); }

Result<Tree> parse(std::span<const std::uint8_t> text) {
    if (text.size() >= UINT32_MAX) return invalid_data("JSON text too large{}", where({}));
    Cursor cursor;
    Builder builder(cursor);
    const CountingIterator first(text.data(), &cursor);
    const CountingIterator last(text.data() + text.size(), &cursor);
    try {
        if (!nlohmann::json::sax_parse(first, last, &builder)) {
            return invalid_data("{}", builder.error());
        }
    } catch (const std::exception& e) {
        return invalid_data("{}", parser_message(e.what(), cursor.after));
    }
    return builder.take();
}

std::string describe(const Tree& tree, const Node& n) {
    switch (n.kind) {
        case Kind::Null: return "null";
        case Kind::Boolean: return n.boolean ? "boolean `true`" : "boolean `false`";
        case Kind::Negative: return fmt::format("integer `{}`", n.negative);
        case Kind::Unsigned: return fmt::format("integer `{}`", n.unsigned_value);
        case Kind::Float: return fmt::format("floating point `{}`", n.floating);
        case Kind::String:
        case Kind::Key:
            return "string " +
                   nlohmann::json(tree.text(n)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "value";
}

}  // namespace kq::json_tree
