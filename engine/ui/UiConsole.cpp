/*
 * Adds console commands that press UI buttons and expressions that read UI text. Each handler
 * returns true on success, or fills err and returns false. The gui handlers work from what the
 * last pass left in gui_, while click and text find a scene object by its path. Handlers that
 * capture this hold a plain pointer, so the module must outlive their use by the console.
 */
#include "engine/core/Console.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/WorldText.h"

namespace engine {

namespace {
std::string trim(const std::string& s) {
    // A blank string has no first character to find, and substr starting at npos would throw, so
    // it is answered separately.
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
}  // namespace

void UiModule::addConsoleCommands(Console& console) {
    console.addCommand("click", [this](Console& c, const std::string& args, std::string& err) {
        std::string path = trim(args);
        // The comma expression stores the message in err and then returns false; the other short
        // error exits use the same form.
        if (path.empty()) return err = "click needs the path of a button", false;
        Object* o = c.resolveObject(path, err);
        if (!o) return false;
        auto* b = o->getComponent<Button>();
        if (!b) return err = "\"" + path + "\" is not a button (it has no Button)", false;
        std::vector<std::string> bindingErrors;
        if (!click(*b, &err, &bindingErrors)) return err = "cannot click: " + err, false;
        // The click itself went through here, so its effects stand even though the command reports
        // failure. Only the first binding error is passed on.
        if (!bindingErrors.empty()) {
            err = "clicked, but " + bindingErrors.front();
            return false;
        }
        return true;
    });
    console.addCommand("gui.click", [this](Console& c, const std::string& args, std::string& err) {
        Json v = Console::parseLiteral(args);
        // The type test must come first, since get would throw on a value that is not a string.
        if (!v.is_string() || v.get<std::string>().empty()) return err = "gui.click needs a \"Caption\"", false;
        std::string caption = v.get<std::string>();
        const auto& drawn = gui_.buttonCaptions();
        // Checking against the drawn captions makes a mistyped one fail at once, with the
        // available captions listed, before any press is requested.
        if (std::find(drawn.begin(), drawn.end(), caption) == drawn.end()) {
            std::string list;
            for (const auto& d : drawn) list += (list.empty() ? "" : ", ") + ("\"" + d + "\"");
            err = "no GUI button \"" + caption + "\" was drawn in the last frame (drawn: " + (list.empty() ? "none" : list) + ")";
            return false;
        }
        clickGui(caption);
        c.runFrames(1);  // the press lands in the next GUI pass
        return true;
    });
    // What the immediate-mode GUI wrote in the last finished pass, in drawing order: labels, box
    // captions and button captions, each as one text with its line breaks.
    console.addExpression("gui.labels", [this](Console&, const std::string& rest, Json& out, std::string& err) {
        if (rest.find_first_not_of(" \t") != std::string::npos) return err = "gui.labels takes nothing after it", false;
        // Starting from an array makes a pass without text yield an empty list instead of null.
        out = Json::array();
        for (const auto& item : gui_.items())
            if (const auto* t = std::get_if<OverlayText>(&item)) out.push_back(t->text);
        return true;
    });
    console.addExpression("gui.drew ", [this](Console&, const std::string& rest, Json& out, std::string& err) {
        Json v = Console::parseLiteral(trim(rest));
        if (!v.is_string()) return err = "gui.drew needs a \"quoted text\"", false;
        const std::string wanted = v.get<std::string>();
        // Text that was not drawn is a valid answer of false, not an error. The comparison is
        // exact: asking for "Start" does not match a drawn "Start game".
        out = false;
        for (const auto& item : gui_.items())
            if (const auto* t = std::get_if<OverlayText>(&item); t && t->text == wanted) out = true;
        return true;
    });
    console.addExpression("text ", [](Console& c, const std::string& rest, Json& out, std::string& err) {
        std::string path = trim(rest);
        Object* o = c.resolveObject(path, err);
        if (!o) return false;
        // Text wins when an object has both components. An empty text still succeeds and yields an
        // empty string.
        if (auto* t = o->getComponent<Text>()) return out = t->text, true;
        if (auto* w = o->getComponent<WorldText>()) return out = w->text, true;
        return err = "\"" + path + "\" has no Text or Text3D", false;
    });
}

}  // namespace engine
