#pragma once
// Asset stores: Assets<T> is a resource holding values of one type (images,
// meshes, materials, sound sources) behind handles. A handle is a small
// generational id: after remove() the old handle finds nothing, even when its
// slot is reused. Each asset has a version that starts at 1 and grows with
// every get_mut(), so a renderer re-uploads exactly the assets whose version
// it has not seen. Assets are removed explicitly (nothing is counted): a
// system that redraws a picture should write into its existing asset with
// get_mut() rather than add a new one each time.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/world.hpp"

namespace kq::engine {

template <typename T>
struct Handle {
    std::uint32_t index = kNullIndex;
    std::uint32_t generation = 0;

    constexpr bool is_null() const { return index == kNullIndex; }
    friend constexpr bool operator==(Handle, Handle) = default;
    friend constexpr auto operator<=>(Handle, Handle) = default;
};

template <typename T>
class Assets {
public:
    Handle<T> add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.value.emplace(std::move(value));
        slot.version = 1;
        ++count_;
        ++changes_;
        return Handle<T>{index, slot.generation};
    }

    const T* get(Handle<T> handle) const {
        const Slot* slot = find(handle);
        return slot ? &*slot->value : nullptr;
    }
    // Write access; marks the asset changed (its version grows).
    T* get_mut(Handle<T> handle) {
        Slot* slot = find(handle);
        if (!slot) return nullptr;
        ++slot->version;
        ++changes_;
        return &*slot->value;
    }
    std::optional<T> remove(Handle<T> handle) {
        Slot* slot = find(handle);
        if (!slot) return std::nullopt;
        std::optional<T> out = std::move(slot->value);
        slot->value.reset();
        slot->version = 0;
        ++slot->generation;
        free_.push_back(handle.index);
        --count_;
        ++changes_;
        return out;
    }
    bool contains(Handle<T> handle) const { return find(handle) != nullptr; }
    // 0 when the handle finds nothing.
    std::uint64_t version(Handle<T> handle) const {
        const Slot* slot = find(handle);
        return slot ? slot->version : 0;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Grows with every add, get_mut and remove: a renderer that saw the same
    // number last time has nothing to look at.
    std::uint64_t changes() const { return changes_; }

    // Calls f(handle, value) for every asset, in slot order.
    template <typename F>
    void for_each(F&& f) const {
        for (std::uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) f(Handle<T>{i, slots_[i].generation}, *slots_[i].value);
    }

private:
    struct Slot {
        std::optional<T> value;
        std::uint32_t generation = 0;
        std::uint64_t version = 0;
    };

    const Slot* find(Handle<T> handle) const {
        if (handle.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[handle.index];
        return slot.value && slot.generation == handle.generation ? &slot : nullptr;
    }
    Slot* find(Handle<T> handle) { return const_cast<Slot*>(static_cast<const Assets&>(*this).find(handle)); }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t count_ = 0;
    std::uint64_t changes_ = 0;
};

// The store of an asset type, inserted into the world on first use. Taking
// it marks the resource changed; read through World::resource<Assets<T>>().
template <typename T>
Assets<T>& assets(World& world) {
    if (!world.has_resource<Assets<T>>()) world.insert_resource(Assets<T>());
    return *world.resource_mut<Assets<T>>();
}

}  // namespace kq::engine
