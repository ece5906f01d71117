#pragma once
// Messages (events): typed queues that systems write and other systems read.
// The queue of a type is the resource Messages<T>; World::write_message creates
// it on first use. Every message gets a sequence number; a MessageReader keeps
// its own cursor, so each reader sees each message once. The app turns the
// queues over at the start of every frame: a message written in frame N can be
// read in frames N and N + 1 and is dropped after that.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace kq::engine {

// The unread messages of one reader: the tail of the previous frame's queue,
// then the tail of the current one, in the order they were written. A range
// views the queue: write no message of the same type while walking it
// (collect the replies and write them after the walk).
template <typename T>
class MessageRange {
public:
    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T&;
        using pointer = const T*;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        iterator(const MessageRange* range, std::size_t i) : range_(range), i_(i) {}
        const T& operator*() const { return (*range_)[i_]; }
        const T* operator->() const { return &(*range_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const iterator& other) const { return i_ == other.i_; }

    private:
        const MessageRange* range_ = nullptr;
        std::size_t i_ = 0;
    };

    MessageRange() = default;
    MessageRange(std::span<const T> older, std::span<const T> newer) : older_(older), newer_(newer) {}

    std::size_t size() const { return older_.size() + newer_.size(); }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return i < older_.size() ? older_[i] : newer_[i - older_.size()]; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

private:
    std::span<const T> older_;
    std::span<const T> newer_;
};

template <typename T>
class Messages {
public:
    void write(T message) { current_.push_back(std::move(message)); }

    template <typename... Args>
    void emplace(Args&&... args) {
        current_.emplace_back(std::forward<Args>(args)...);
    }

    // Drops the previous frame's messages and keeps this frame's for one more.
    void update() {
        previous_start_ = current_start_;
        current_start_ += current_.size();
        previous_.swap(current_);
        current_.clear();
    }

    // Sequence number after the newest message.
    std::uint64_t end_sequence() const { return current_start_ + current_.size(); }

    // Messages with a sequence number at or after `cursor` that are still kept.
    MessageRange<T> since(std::uint64_t cursor) const {
        std::span<const T> older(previous_);
        std::span<const T> newer(current_);
        if (cursor > previous_start_)
            older = older.subspan(std::min<std::uint64_t>(cursor - previous_start_, older.size()));
        if (cursor > current_start_)
            newer = newer.subspan(std::min<std::uint64_t>(cursor - current_start_, newer.size()));
        return MessageRange<T>(older, newer);
    }

    // Every message still kept.
    MessageRange<T> all() const { return since(0); }
    std::size_t size() const { return previous_.size() + current_.size(); }
    bool empty() const { return size() == 0; }
    void clear() {
        update();
        update();
    }

private:
    std::vector<T> previous_;
    std::vector<T> current_;
    std::uint64_t previous_start_ = 0;
    std::uint64_t current_start_ = 0;
};

}  // namespace kq::engine
