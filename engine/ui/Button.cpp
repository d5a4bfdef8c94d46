/*
 * Carries out a button's click and explains why a binding or a press would not work. checkBinding
 * resolves the target, component and operation and tries the argument; invoke runs that check
 * right before each binding and then calls without testing again. Both convert the argument with
 * bindingArgument, so text that passes the check also converts for the call. invoke does not ask
 * whyNotClickable, so callers that care about the button's state must do so first.
 */
#include "engine/ui/Button.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"

#include <cerrno>
#include <cstdlib>

namespace engine {

namespace {
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    // Text of nothing but spaces and tabs gives npos and becomes the empty string.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
const char* kindWord(ParamKind k) {
    switch (k) {
        case ParamKind::None: return "nothing";
        case ParamKind::Bool: return "a bool";
        case ParamKind::Int: return "an int";
        case ParamKind::Float: return "a float";
        case ParamKind::String: return "a string";
    }
    return "?";
}
}  // namespace

// On false, out is left as it was.
bool bindingArgument(ParamKind kind, const std::string& text, Value& out) {
    std::string t = trimmed(text);
    switch (kind) {
        case ParamKind::None: out = std::monostate{}; return true;
        // Takes the untrimmed text, since blanks around a string may be meant.
        case ParamKind::String: out = text; return true;
        case ParamKind::Bool:
            // The comma expression stores false in out and then returns true, for success.
            if (t.empty() || t == "false" || t == "0") return out = false, true;
            if (t == "true" || t == "1") return out = true, true;
            return false;
        case ParamKind::Int: {
            if (t.empty()) return out = 0, true;
            char* end = nullptr;
            // strtol sets errno on overflow but does not reset it, so an old ERANGE would reject a
            // good number.
            errno = 0;
            long v = std::strtol(t.c_str(), &end, 10);
            // The end test refuses "3x" and "2.5". The range test is needed where long has 64
            // bits: 3000000000 fits there but not in an int.
            if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
            return out = static_cast<int>(v), true;
        }
        case ParamKind::Float: {
            if (t.empty()) return out = 0.0f, true;
            char* end = nullptr;
            float v = std::strtof(t.c_str(), &end);
            if (*end != '\0') return false;
            return out = v, true;
        }
    }
    return false;
}

std::string Button::checkBinding(const ButtonBinding& b) const {
    Object* target = b.target.get();
    if (!target) return "no target (not set, or destroyed)";
    if (b.operation.empty()) return "no operation named";
    auto checkOp = [&](Component* c) -> std::string {
        const OpInfo* op = c->typeInfo().op(b.operation);
        // Empty means no complaint, even when the operation is missing, so callers test for the
        // operation first.
        if (!op) return "";
        Value v;
        if (!bindingArgument(op->param, b.argument, v))
            return c->typeName() + "." + b.operation + " takes " + kindWord(op->param) + ", not \"" + b.argument + "\"";
        return "";
    };
    if (!b.component.empty()) {
        Component* c = target->getComponent(b.component);
        if (!c) return "\"" + target->path() + "\" has no " + b.component;
        if (!c->typeInfo().op(b.operation)) return b.component + " has no operation " + b.operation;
        return checkOp(c);
    }
    bool any = false;
    for (const auto& c : target->components()) {
        if (!c->typeInfo().op(b.operation)) continue;
        any = true;
        // One component that cannot take the argument fails the whole binding. If one reads an int
        // and another a bool under the same operation name, "5" is refused and neither gets
        // called.
        if (auto e = checkOp(c.get()); !e.empty()) return e;
    }
    if (!any) return "no component of \"" + target->path() + "\" has the operation " + b.operation;
    return "";
}

std::vector<std::string> Button::invoke() {
    std::vector<std::string> errors;
    // A handler may change the bindings or add listeners; run the ones present at the click.
    auto bindings = onClick;
    auto handlers = listeners;
    // Read before any handler runs, so the messages name the place the button had at the click.
    const std::string where = object().path();
    for (size_t i = 0; i < bindings.size(); ++i) {
        const ButtonBinding& b = bindings[i];
        // Checked in turn rather than all up front, because an earlier binding may have destroyed
        // this one's target.
        if (auto e = checkBinding(b); !e.empty()) {
            errors.push_back(where + ": Button.onClick/" + std::to_string(i) + ": " + e);
            log::warn("{}", errors.back());
            continue;
        }
        Object* target = b.target.get();
        auto call = [&](Component* c) {
            const OpInfo* op = c->typeInfo().op(b.operation);
            Value v;
            // The result can be ignored because checkBinding has just converted the same text for
            // this operation.
            bindingArgument(op->param, b.argument, v);
            op->call(c->typeInfo().self(c), v);
        };
        if (!b.component.empty()) {
            call(target->getComponent(b.component));
        } else {
            // Gathered before the first call, so an operation that adds a component to the target
            // does not disturb the loop over components().
            std::vector<Component*> receivers;
            for (const auto& c : target->components())
                if (c->typeInfo().op(b.operation)) receivers.push_back(c.get());
            for (auto* c : receivers) call(c);
        }
    }
    // Listeners run even when bindings failed. Empty ones are skipped, since calling an empty
    // std::function throws.
    for (auto& h : handlers)
        if (h) h();
    return errors;
}

// The first failing test gives the answer, from the object itself outwards to its Canvas: a hidden
// button that is also not interactable is reported as hidden.
std::string Button::whyNotClickable() const {
    const Object& o = object();
    if (o.destroying()) return "\"" + o.path() + "\" is being destroyed";
    if (!o.activeInHierarchy()) return "\"" + o.path() + "\" is hidden (not active in the hierarchy)";
    if (!enabled()) return "the Button on \"" + o.path() + "\" is switched off";
    if (!interactable) return "the button \"" + o.path() + "\" is not interactable";
    Canvas* canvas = o.getComponentInParent<Canvas>();
    if (!canvas) return "the button \"" + o.path() + "\" is not under a Canvas, so it is never on screen";
    if (!canvas->isActiveAndEnabled()) return "the Canvas of \"" + o.path() + "\" is switched off";
    return "";
}

void ButtonBinding::describe(Describe<ButtonBinding>& d) {
    d.field("target", &ButtonBinding::target)
        .field("component", &ButtonBinding::component)
        .field("operation", &ButtonBinding::operation)
        .field("argument", &ButtonBinding::argument);
}

void Button::describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("targetGraphic", &Button::targetGraphic)
        .field("onClick", &Button::onClick);
    // Registered as an operation so that a binding can switch a button on or off. An empty
    // argument reads as false and therefore switches it off.
    d.op("SetInteractable", &Button::setInteractable);
}

}  // namespace engine
