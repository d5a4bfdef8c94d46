#pragma once
// A pressable widget. Its click runs the bindings set in scene data (an operation a component has
// registered, with an optional argument) and then the listeners code has added.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {


// One call made by a click: `operation` on the `component` (a registered type name) of `target`.
// With no component named, every component of the target that registered the operation receives
// it. `argument` is written as text and read as the operation's parameter: "3" for an int, "0.5"
// for a float, "true" for a bool, the text itself for a string; empty means the parameter's default.
struct ButtonBinding {
    Ref<Object> target;
    std::string component;
    std::string operation;
    std::string argument;

    static void describe(Describe<ButtonBinding>& d);
};

class Button : public Component {
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Image> targetGraphic;  // tinted by the state colour; empty: the Image on this object
    std::vector<ButtonBinding> onClick;
    // Code's own click handlers, run after the bindings. Not part of scene data or copies.
    std::vector<std::function<void()>> listeners;

    // Runs the bindings and listeners now, whatever the button's state (UiModule::click checks that).
    // Returns one message per binding that could not run; the others still run.
    std::vector<std::string> invoke();
    // Checks a binding without running it; empty when it would run.
    std::string checkBinding(const ButtonBinding& b) const;
    void setInteractable(bool on) { interactable = on; }
    // Why a player could not press it now ("" when they could).
    std::string whyNotClickable() const;

    static void describe(Describe<Button>& d);
};

// The argument text as the parameter kind wants it; false when it does not fit.
bool bindingArgument(ParamKind kind, const std::string& text, Value& out);

}  // namespace engine
