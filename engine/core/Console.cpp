/*
 * Runs text commands against a world, one line at a time, and keeps the script's exit status.
 * Lines wait in a queue; pump takes them until one owes frames, and the caller then runs those
 * frames, reports them through frameRan and pumps again. Execution looks a command up by name,
 * while expressions and assignments go through a parsed field path to a live object. A command
 * that cannot run returns false with its error text, which pump turns into status 2; a failed
 * expectation reports itself with status 1.
 */
#include "engine/core/Console.h"

#include "engine/core/FieldPath.h"
#include "engine/core/Files.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Scene.h"
#include "engine/core/Text.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace engine {

namespace {

// Depth-first search: an object is tested before its children, and its whole subtree before its
// next sibling. With several carriers of a type the first in that order wins.
Object* findWithComponent(const std::vector<Object*>& list, const std::string& type) {
    for (Object* o : list) {
        if (o->getComponent(type)) return o;
        if (Object* r = findWithComponent(o->children(), type)) return r;
    }
    return nullptr;
}

// Immediate references for `set`: paths resolve against the running world at once.
class LiveContext : public ReadContext {
public:
    explicit LiveContext(Console& c) : console(c) {}
    Console& console;
    // Takes `Path` or `Path:Component`. `Door:Hinge` looks up the object Door and then its Hinge;
    // without the colon the reference's own type picks the component. The target handle is written
    // only after every check has passed, so a bad path leaves the old reference in place.
    void objectRef(Handle* target, const Json& value, const std::string& path, const TypeDesc& type) override {
        if (!value.is_string()) {
            error(path, "expected a path");
            return;
        }
        std::string p = value.get<std::string>(), comp;
        size_t colon = p.find(':');
        // The component name must be cut out first, because the second assignment shortens p to
        // the part before the colon.
        if (colon != std::string::npos) comp = p.substr(colon + 1), p = p.substr(0, colon);
        std::string err;
        Object* o = console.resolveObject(p, err);
        if (!o) {
            error(path, err);
            return;
        }
        if (type.kind == Kind::ObjectRef) {
            *target = o->handle();
            return;
        }
        // A component asked for by name may still be of the wrong kind for this reference, so it
        // has to pass acceptsComponent as well.
        Component* c = comp.empty() ? type.findComponent(*o) : o->getComponent(comp);
        if (!c || !type.acceptsComponent(c)) {
            error(path, "\"" + p + "\" has no component of the needed kind");
            return;
        }
        *target = c->handle();
    }
};

// What one `frames` or `wait` may ask for: the frame counter is an int.
constexpr long long kMaxConsoleFrames = INT_MAX;

}  // namespace

Console::Console(World& world) : world_(world) {
    output = [](const std::string& s) {
        std::fputs((s + "\n").c_str(), stdout);
        // Flushing after each line makes output appear at once even when stdout is a pipe or a
        // file.
        std::fflush(stdout);
    };

    addCommand("load", [](Console& c, const std::string& a, std::string& err) {
        // The comma form used throughout stores the message in err and then returns false.
        if (a.empty()) return err = "load needs a scene name", false;
        if (!c.world().scenes().loadScene(a)) return err = "no scene named \"" + a + "\" is registered", false;
        c.runFrames(1);  // the switch happens at the end of the frame
        return true;
    });
    addCommand("wait", [](Console& c, const std::string& a, std::string& err) {
        double s = 0;
        std::string why;
        // The limit scales with the frame length so that the division below yields at most about
        // kMaxConsoleFrames frames.
        if (!parseFiniteNumber(a, 0, kMaxConsoleFrames * static_cast<double>(c.frameTime_), s, why))
            return err = "wait needs a number of seconds: " + why, false;
        // Rounds to the nearest frame: at 1/60 s, `wait 0.5` owes 30 frames, and `wait 0.001`
        // comes to 0.06 and owes none.
        c.runFrames(static_cast<int>(std::lround(s / c.frameTime_)));
        return true;
    });
    addCommand("frametime", [](Console& c, const std::string& a, std::string& err) {
        char* end = nullptr;
        double s = std::strtod(a.c_str(), &end);
        // strtod stops at the first character it cannot use, so *end catches trailing text such as
        // `0.02s`. Writing !(s > 0) instead of s <= 0 also turns away NaN, for which every
        // comparison is false.
        if (a.empty() || *end != '\0' || !(s > 0) || s > 1) return err = "frametime needs seconds above 0, at most 1", false;
        c.frameTime_ = static_cast<float>(s);
        return true;
    });
    addCommand("frames", [](Console& c, const std::string& a, std::string& err) {
        long long n = 0;
        std::string why;
        if (!parseWholeNumber(a, 0, kMaxConsoleFrames, n, why)) return err = "frames needs a whole number: " + why, false;
        c.runFrames(static_cast<int>(n));
        return true;
    });
    // Test scenes without a briefing panel start the clock as its OK button would.
    addCommand("timescale", [](Console& c, const std::string& a, std::string& err) {
        char* end = nullptr;
        double s = std::strtod(a.c_str(), &end);
        // Unlike frametime, zero is allowed here, which stops scaled time. The negated comparison
        // again rejects NaN.
        if (a.empty() || *end != '\0' || !(s >= 0) || s > 100) return err = "timescale needs a number from 0 to 100", false;
        c.world().time().setTimeScale(static_cast<float>(s));
        return true;
    });
    addCommand("print", [](Console& c, const std::string& a, std::string& err) {
        Json v;
        if (!c.evaluate(a, v, err)) return false;
        c.say(a + " = " + show(v));
        return true;
    });
    addCommand("set", [](Console& c, const std::string& a, std::string& err) {
        // Object names may contain spaces, so the line cannot be split at its first blank. `Main
        // Camera:Camera.depth 2` gives the target `Main Camera:Camera.depth` and the value `2`.
        size_t split = fieldPathEnd(a);
        if (split == std::string::npos) return err = "set needs PATH:Component.field VALUE or PATH.member VALUE", false;
        return c.assign(trim(a.substr(0, split)), trim(a.substr(split)), err);
    });
    addCommand("call", [](Console& c, const std::string& a, std::string& err) { return c.callCmd(a, err); });
}

// Adding a name that exists replaces the earlier command, built-in ones included.
void Console::addCommand(const std::string& name, CommandFn fn) { commands_[name] = std::move(fn); }
// Prefixes are tried in the order they were added, so a longer prefix must be added before a
// shorter one that it starts with.
void Console::addExpression(const std::string& prefix, ExprFn fn) { expressions_.push_back({prefix, std::move(fn)}); }

bool Console::loadScript(const std::string& file) {
    std::string text, why;
    // An unreadable script counts as bad data, status 2, and queues nothing.
    if (!readWholeFile(file, text, why)) {
        fail(2, file + ": " + why);
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) queueLine(line, file, ++n);
    return true;
}

void Console::queueLine(const std::string& line, const std::string& source, int lineNo) { queue_.push_back({line, source, lineNo}); }

void Console::say(const std::string& s) {
    printed_.push_back(s);
    if (output) output(s);
}

void Console::fail(int code, const std::string& message) {
    // The status only rises: a failed expectation after a bad command leaves it at 2.
    if (code > status_) status_ = code;
    say(message);
    log::error("{}", message);
    if (stopOnFailure) {
        // Dropping the queue, the owed frames and the running task together makes idle() true, so
        // a caller waiting for the script to end sees it finished.
        queue_.clear();
        framesOwed_ = 0;
        task_ = nullptr;
    }
}

// Does nothing while frames are owed. A running task comes before the queue, so no later line
// starts until the task is done.
void Console::pump() {
    while (framesOwed_ == 0 && task_) {
        std::string error;
        const Step step = task_(error);
        if (step == Step::Again) {
            // One owed frame hands control back to the caller; once frameRan has counted it off,
            // the next pump takes the task's next step.
            framesOwed_ = 1;
            return;
        }
        task_ = nullptr;
        if (step == Step::Failed) fail(2, taskLine_.source + ":" + std::to_string(taskLine_.number) + ": " + error);
    }
    while (framesOwed_ == 0 && !queue_.empty() && !task_) {
        // The line is copied and popped before it runs, since a failing expectation clears queue_
        // and a reference into it would dangle.
        Line line = queue_.front();
        queue_.pop_front();
        std::string text = trim(line.text);
        if (text.empty() || text[0] == '#') continue;
        // runEachFrame copies current_ into taskLine_, so it has to be set before the command runs
        // for later errors to name the right line.
        current_ = line;
        std::string error;
        if (!execute(line, error)) {
            fail(2, line.source + ":" + std::to_string(line.number) + ": " + error);
        }
        // A command that acts every frame takes its first step before the frame that follows it.
        if (task_ && framesOwed_ == 0) return pump();
    }
}

// Goes straight to execute, past the queue. An error is handed to the caller and not reported
// through fail, as pump would do.
bool Console::runNow(const std::string& text, std::string& error) {
    const int owed = framesOwed_;
    Line line{text, "replay", 0};
    current_ = line;
    const bool ok = execute(line, error);
    framesOwed_ = owed;
    return ok;
}

bool Console::execute(const Line& line, std::string& error) {
    auto [cmd, args] = splitFirstWord(line.text);
    // Called before the lookup, so the listener also hears unknown commands and ones that then
    // fail.
    if (onCommand) onCommand(cmd, trim(line.text));
    // expect is handled outside the command map because its message needs the source and number of
    // the line, which a CommandFn does not receive. It also means a command added under that name
    // is not reached.
    if (cmd == "expect") return expectCmd(args, error, line);
    auto it = commands_.find(cmd);
    if (it == commands_.end()) {
        error = "unknown command \"" + cmd + "\"";
        return false;
    }
    return it->second(*this, args, error);
}

bool Console::callCmd(const std::string& a, std::string& err) {
    size_t colon = a.find(':');
    if (colon == std::string::npos) return err = "call needs PATH:Component.Operation [ARG]", false;
    // The search for the blank starts at the colon, so spaces in the object's name are kept. `Big
    // Door:Hinge.Open 3` splits into `Big Door:Hinge.Open` and the argument `3`.
    size_t sp = a.find(' ', colon);
    std::string target = a.substr(0, sp);
    std::string argText = sp == std::string::npos ? std::string() : trim(a.substr(sp));
    FieldPath fp;
    if (!parseFieldPath(target, fp, err)) return false;
    // Exactly one component and one name may follow the object; a longer path such as
    // `Door:Hinge.a.b` has three steps and is refused.
    if (fp.steps.size() != 2 || fp.steps[0].kind != PathStep::Kind::Component || fp.steps[1].kind != PathStep::Kind::Name)
        return err = "call needs PATH:Component.Operation", false;
    const std::string& compName = fp.steps[0].name;
    const std::string& opName = fp.steps[1].name;
    Object* o = resolveObject(fp.object, err);
    if (!o) return false;
    Component* c = o->getComponent(compName);
    if (!c) return err = "\"" + fp.object + "\" has no component " + compName, false;
    const OpInfo* op = c->typeInfo().op(opName);
    if (!op) return err = compName + " has no operation " + opName, false;
    // Without argument text this stays default-constructed, and convertArg decides whether the
    // operation accepts that.
    Value arg;
    if (!argText.empty()) {
        Json v = parseLiteral(argText);
        if (v.is_boolean()) {
            arg = v.get<bool>();
        } else if (v.is_number_integer()) {
            // The JSON library keeps non-negative integers as unsigned, so they are compared as
            // unsigned and a huge one cannot wrap to a negative number first. 3000000000 is
            // refused here, where get<int> would silently change it.
            const bool fits = v.is_number_unsigned() ? v.get<unsigned long long>() <= INT32_MAX
                                                     : v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
            if (!fits) return err = opName + ": the argument " + argText + " is outside the range of a whole number (" + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) + ")", false;
            arg = v.get<int>();
        } else if (v.is_number()) {
            // Converting a double beyond float's range is undefined in C++, so a value such as
            // 1e39 is stopped before the cast.
            if (std::fabs(v.get<double>()) > std::numeric_limits<float>::max())
                return err = opName + ": the argument " + argText + " is too large for a number", false;
            arg = v.get<float>();
        } else if (v.is_string()) {
            arg = v.get<std::string>();
        } else {
            return err = "an operation takes one bool, int, float or string", false;
        }
    }
    Value converted;
    if (!convertArg(op->param, arg, converted)) return err = opName + " cannot take " + argText, false;
    op->call(c->typeInfo().self(c), converted);
    return true;
}

// Splits the text at an operator and compares both sides. A false return means the line could not
// be run; a comparison that fails is reported here and still returns true, so that pump does not
// report it again with status 2.
bool Console::expectCmd(const std::string& a, std::string& err, const Line& line) {
    // The blanks are part of each pattern, so `a<=b` holds no operator, and ` < ` cannot match
    // inside ` <= `.
    static const char* ops[] = {" == ", " != ", " ~= ", " <= ", " >= ", " < ", " > "};
    size_t at = std::string::npos;
    std::string op;
    for (const char* o : ops) {
        size_t p = a.find(o);
        // The leftmost operator wins whatever its place in the list, so a later one inside the
        // expected text stays part of the value.
        if (p != std::string::npos && p < at) at = p, op = trim(o);
    }
    if (at == std::string::npos) return err = "expect needs EXPR OP VALUE with OP one of == != < <= > >= ~=", false;
    std::string expr = trim(a.substr(0, at));
    // The 2 skips the blanks on either side of the operator.
    std::string valueText = trim(a.substr(at + op.size() + 2));
    Json actual;
    if (!evaluate(expr, actual, err)) return false;
    Json want = parseLiteral(valueText);
    bool ok = false;
    // Booleans count as 1 and 0, so they can be ordered and compared within a tolerance.
    auto num = [](const Json& j, double& d) {
        if (j.is_number()) return d = j.get<double>(), true;
        if (j.is_boolean()) return d = j.get<bool>() ? 1 : 0, true;
        return false;
    };
    double x, y;
    if (op == "~=") {
        if (actual.is_array() && want.is_array() && actual.size() == want.size()) {
            ok = true;
            // Each pair must lie within 0.001. An entry that is no number fails the expectation
            // and is not an error.
            for (size_t i = 0; i < actual.size(); ++i) ok &= num(actual[i], x) && num(want[i], y) && std::abs(x - y) <= 0.001;
        } else {
            ok = num(actual, x) && num(want, y) && std::abs(x - y) <= 0.001;
        }
    } else if (op == "==" || op == "!=") {
        bool eq;
        // A float field set to 0.1 reads back as about 0.1000000015, which differs from the double
        // 0.1; narrowing both sides to float makes them equal. Two integers are compared exactly.
        if (actual.is_number() && want.is_number()) {
            // A float field equals the literal it was set from.
            eq = actual.is_number_float() || want.is_number_float() ? static_cast<float>(actual.get<double>()) == static_cast<float>(want.get<double>())
                                                                   : actual.get<long long>() == want.get<long long>();
        } else if (actual.is_array() && want.is_array() && actual.size() == want.size()) {
            // Array entries follow the float rule too, and there a boolean equals 1 or 0. Entries
            // that are not numeric must match as JSON.
            eq = true;
            for (size_t i = 0; i < actual.size(); ++i)
                eq &= num(actual[i], x) && num(want[i], y) ? static_cast<float>(x) == static_cast<float>(y) : actual[i] == want[i];
        } else {
            eq = actual == want;
        }
        ok = op == "==" ? eq : !eq;
    } else {
        if (!num(actual, x) || !num(want, y)) return err = expr + " is " + show(actual) + ", which cannot be compared with " + op, false;
        ok = op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
    }
    if (!ok) {
        fail(1, line.source + ":" + std::to_string(line.number) + ": expected " + expr + " " + op + " " + valueText + " but was " + show(actual));
    }
    return true;
}

Json Console::parseLiteral(const std::string& text) {
    std::string t = trim(text);
    // Blank text is an empty string, so `set` with nothing but spaces after the path clears a text
    // field.
    if (t.empty()) return "";
    Json v;
    // Failing to parse is a normal outcome here: `3` is a number, `"3"` and `ready` are strings.
    // The parser's messages are therefore dropped.
    ErrorList ignored;
    // Anything that is no JSON value (a bare word, 1e999, nesting past the reader's limit) is text.
    if (!parseJson(t, "console", v, ignored)) return t;
    return v;
}

std::string Console::show(const Json& v) {
    if (v.is_string()) return "\"" + v.get<std::string>() + "\"";
    if (v.is_number_float()) {
        std::ostringstream s;
        // The stream's default of six significant digits prints a float field holding 0.1 as 0.1,
        // without the tail it gains as a double.
        s << v.get<double>();
        return s.str();
    }
    if (v.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + show(v[i]);
        return out + "]";
    }
    return v.dump();
}

Object* Console::resolveObject(const std::string& pathIn, std::string& error) {
    std::string path = trim(pathIn);
    Object* o = nullptr;
    if (!path.empty() && path[0] == '@') {
        std::string type = path.substr(1);
        // Checked before the search so that a misspelt type and a type no object carries give
        // different messages.
        if (!TypeRegistry::find(type)) {
            error = "unknown component \"" + type + "\"";
            return nullptr;
        }
        o = findWithComponent(world_.roots(), type);
        if (!o) error = "no object carries " + type;
        return o;
    }
    o = world_.findPath(path);
    if (!o) error = "no object at \"" + path + "\"";
    return o;
}

// Fixed names are tried first, then the added prefixes, and whatever is left is read as a field
// path. A matching prefix therefore hides a path that begins with the same text.
bool Console::evaluate(const std::string& exprIn, Json& out, std::string& error) {
    std::string expr = trim(exprIn);
    if (expr == "time.scale") return out = world_.time().timeScale(), true;
    if (expr == "time.time") return out = world_.time().time(), true;
    if (expr == "time.real") return out = world_.time().realtimeSinceStartup(), true;
    if (expr == "time.frame") return out = world_.time().frameCount(), true;
    if (expr == "time.steps") return out = world_.time().physicsStepsThisFrame(), true;
    if (expr == "scene.name") return out = world_.scenes().currentName(), true;
    if (expr.rfind("count ", 0) == 0) return out = world_.findAllWithTag(trim(expr.substr(6))).size(), true;
    if (expr.rfind("log.contains ", 0) == 0) {
        Json t = parseLiteral(expr.substr(13));
        // A bare word passes, but text that reads as JSON, such as `42`, needs quotes to count as
        // text.
        if (!t.is_string()) return error = "log.contains needs a \"quoted text\"", false;
        out = log::tailContains(t.get<std::string>());
        return true;
    }
    for (auto& [prefix, fn] : expressions_)
        if (expr.rfind(prefix, 0) == 0) return fn(*this, expr.substr(prefix.size()), out, error);
    FieldTarget t;
    if (!walk(expr, t, error)) return false;
    out = readTarget(t);
    return true;
}

bool Console::walk(const std::string& expr, FieldTarget& out, std::string& error) {
    FieldPath fp;
    if (!parseFieldPath(expr, fp, error)) return false;
    Object* o = resolveObject(fp.object, error);
    return o && walkFieldPath(fp, *o, out, error);
}

bool Console::assign(const std::string& target, const std::string& valueText, std::string& error) {
    Json v = parseLiteral(valueText);
    FieldTarget t;
    if (!walk(target, t, error)) return false;
    // A bare word reads as text; say so plainly where text cannot go.
    const TypeDesc* type = targetType(t);
    if (v.is_string() && type && type->kind != Kind::String && type->kind != Kind::Enum && type->kind != Kind::Asset &&
        type->kind != Kind::ObjectRef && type->kind != Kind::ComponentRef && type->kind != Kind::Color)
        return error = "\"" + valueText + "\" is not a value for " + target, false;
    ErrorList errs;
    LiveContext ctx(*this);
    ctx.file = "set";
    ctx.errors = &errs;
    // Both checks are needed: objectRef returns nothing and can report a bad reference only
    // through the error list. The first error alone is shown.
    if (!writeTarget(t, v, ctx, target) || !errs.empty()) {
        error = errs.empty() ? "cannot set " + target : errs.items().front();
        return false;
    }
    return true;
}

}  // namespace engine
