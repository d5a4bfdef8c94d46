#pragma once
// A shop button's item argument: a category word, one space, and a 0-based index ("Top 3").
// Buttons are scene data, so a typo there must be caught and reported rather than acted upon.
#include <string>
#include <vector>

namespace game {

struct ItemArgument {
    std::vector<std::string> words;  // the argument split at spaces, as the shop keeps it
    std::string category;
    int index = -1;
};

// Reads "Word N". On a malformed argument returns false and says why in `err`; the range of the
// index against a list is the caller's check, since only it knows the list.
bool parseItemArgument(const std::string& text, ItemArgument& out, std::string& err);

}  // namespace game
