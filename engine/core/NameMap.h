#pragma once
// A small map from names to values, kept as one sorted array: what a pose keys by bone name (a dozen
// entries, read and written by every animator every frame). Walked in name order like std::map, found
// by binary search without building a string, and cleared without giving its memory back, so a pose
// filled anew each frame allocates nothing once it has been filled once.
//
// Unlike std::map, adding a name moves the entries after it: an iterator or reference into the map
// holds only until the next name is added.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {

template <class V>
class NameMap {
public:
    using value_type = std::pair<std::string, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    iterator find(std::string_view name) {
        auto it = lowerBound(name);
        return it != items_.end() && it->first == name ? it : items_.end();
    }
    const_iterator find(std::string_view name) const { return const_cast<NameMap*>(this)->find(name); }
    std::size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }

    const V& at(std::string_view name) const {
        auto it = find(name);
        if (it == end()) throw std::out_of_range("no entry \"" + std::string(name) + "\"");
        return it->second;
    }
    V& operator[](std::string_view name) { return try_emplace(name).first->second; }

    // The entry for `name`, made with `args` when there is none; true when it was made.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(std::string_view name, Args&&... args) {
        auto it = lowerBound(name);
        if (it != items_.end() && it->first == name) return {it, false};
        return {items_.emplace(it, std::piecewise_construct, std::forward_as_tuple(name),
                               std::forward_as_tuple(std::forward<Args>(args)...)),
                true};
    }
    std::size_t erase(std::string_view name) {
        auto it = find(name);
        if (it == end()) return 0;
        items_.erase(it);
        return 1;
    }

    bool operator==(const NameMap& other) const { return items_ == other.items_; }

private:
    iterator lowerBound(std::string_view name) {
        return std::lower_bound(items_.begin(), items_.end(), name,
                                [](const value_type& e, std::string_view n) { return std::string_view(e.first) < n; });
    }
    std::vector<value_type> items_;
};

}  // namespace engine
