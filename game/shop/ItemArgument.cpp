/*
 * Turns a button's text into a category and an index in two steps: a strict split at spaces, then
 * a digits-only number check. It knows neither the valid categories nor the list sizes.
 */
#include "game/shop/ItemArgument.h"

#include <charconv>

namespace game {

namespace {
// Keeps empty words, so stray spaces stay visible to the caller: "Top  3" with two spaces gives
// "Top", "" and "3", which fails the two-word check.
std::vector<std::string> splitAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    std::string::size_type start = 0;
    while (true) {
        auto end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return words;
}
}  // namespace

bool parseItemArgument(const std::string& text, ItemArgument& out, std::string& err) {
    out = ItemArgument{};
    out.words = splitAtSpaces(text);
    if (out.words.size() != 2 || out.words[0].empty()) {
        err = "expected a category word, one space and an index";
        return false;
    }
    out.category = out.words[0];
    const std::string& number = out.words[1];
    if (number.empty()) {
        err = "the index is missing";
        return false;
    }
    // This also refuses a minus sign, which from_chars would accept, so a successful parse never
    // yields a negative index.
    for (char c : number) {
        if (c < '0' || c > '9') {
            err = "the index \"" + number + "\" is not a whole number";
            return false;
        }
    }
    int value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // With only digits left, the failure to expect here is a number that does not fit an int, such
    // as 99999999999.
    if (ec != std::errc{} || end != number.data() + number.size()) {
        err = "the index \"" + number + "\" is too large";
        return false;
    }
    out.index = value;
    return true;
}

}  // namespace game
