#pragma once
// Every mistake found in a data file, one line each, as "file: /json/pointer: what is wrong". Loaders
// keep reading after a mistake, so a list holds all of a file's mistakes at once.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ErrorList {
public:
    void add(const std::string& file, const std::string& jsonPath, const std::string& message);
    // A line that is already complete, for sources that have no JSON pointer (a WAV file, a name).
    void addRaw(std::string line) { items_.push_back(std::move(line)); }
    void append(const ErrorList& other) { items_.insert(items_.end(), other.items_.begin(), other.items_.end()); }
    void clear() { items_.clear(); }

    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const std::vector<std::string>& items() const { return items_; }
    const std::string& operator[](size_t i) const { return items_[i]; }
    const std::string& front() const { return items_.front(); }
    const std::string& back() const { return items_.back(); }
    std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::string>::const_iterator end() const { return items_.end(); }

    // Each line followed by a newline.
    std::string joined() const;
    // The lines with `separator` between them, for one-line messages.
    std::string joined(std::string_view separator) const;

private:
    std::vector<std::string> items_;
};

}  // namespace engine
