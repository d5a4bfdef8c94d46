#pragma once
// The console: line-based commands that load scenes, press keys and buttons, call operations, set
// and read fields, advance time and check expectations. Scripts run headless from a file; the
// overlay feeds the same commands in the window. docs/console.md is the manual.
#include "engine/core/Reflection.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class World;
struct FieldTarget;

class Console {
public:
    explicit Console(World& world);

    // A command gets the rest of its line; it returns false with `error` set when it cannot run.
    using CommandFn = std::function<bool(Console&, const std::string& args, std::string& error)>;
    // An expression gets the text after its prefix and yields a value.
    using ExprFn = std::function<bool(Console&, const std::string& rest, Json& out, std::string& error)>;
    void addCommand(const std::string& name, CommandFn fn);
    void addExpression(const std::string& prefix, ExprFn fn);

    // Queues a script's lines (name is used in messages) or one line typed in the overlay.
    bool loadScript(const std::string& file);
    void queueLine(const std::string& line, const std::string& source = "console", int lineNo = 0);

    // Runs queued commands until one needs frames to pass or the queue is empty.
    void pump();
    int framesOwed() const { return framesOwed_; }
    void frameRan() {
        if (framesOwed_ > 0) --framesOwed_;
    }
    bool idle() const { return queue_.empty() && framesOwed_ == 0 && !task_; }
    // 0 while all is well; 1 after a failed expectation; 2 after a bad command or bad data.
    int status() const { return status_; }
    void fail(int code, const std::string& message);
    bool stopOnFailure = true;  // scripts stop at the first failure; the overlay carries on

    // Asks for frames to be run before the next command (commands that advance time use this).
    void runFrames(int n) { framesOwed_ += n; }
    // A command that acts every frame until it is done (a scripted player walking somewhere): the
    // step runs before each frame and the script waits until it says Done. Failed ends the script
    // with the step's error, named by the command's line.
    enum class Step { Again, Done, Failed };
    using StepFn = std::function<Step(std::string& error)>;
    void runEachFrame(StepFn step) { task_ = std::move(step), taskLine_ = current_; }
    // How long each frame a script runs lasts (1/60 s unless the `frametime` command changed it); the
    // runtime hands this to the world as the frame's delta.
    float frameTime() const { return frameTime_; }

    // Evaluates an expression as the console's `print` and `expect` read it.
    bool evaluate(const std::string& expr, Json& out, std::string& error);
    // Sets a field or object member from a textual value.
    bool assign(const std::string& target, const std::string& valueText, std::string& error);
    // Finds an object by console path: names from a scene root, or @Component.
    Object* resolveObject(const std::string& path, std::string& error);
    // Parses a literal: JSON, a "quoted string", or a bare word taken as a string.
    static Json parseLiteral(const std::string& text);
    static std::string show(const Json& v);

    std::function<void(const std::string&)> output;  // printed lines (stdout by default)
    // Hears every command line just before it runs, from a script or typed in the overlay, with
    // the command's name (a recording keeps those that change the world).
    std::function<void(const std::string& command, const std::string& line)> onCommand;
    // Runs one command line at once, outside any script; the frames it asks for are not owed, as
    // the caller runs the frames itself (a replay). False with `error` when it fails.
    bool runNow(const std::string& line, std::string& error);
    const std::vector<std::string>& printed() const { return printed_; }
    World& world() { return world_; }

private:
    struct Line {
        std::string text, source;
        int number = 0;
    };
    bool execute(const Line& line, std::string& error);
    void say(const std::string& s);
    bool expectCmd(const std::string& args, std::string& error, const Line& line);
    bool callCmd(const std::string& args, std::string& error);
    bool walk(const std::string& expr, FieldTarget& out, std::string& error);

    World& world_;
    std::map<std::string, CommandFn> commands_;
    std::vector<std::pair<std::string, ExprFn>> expressions_;
    std::deque<Line> queue_;
    std::vector<std::string> printed_;
    Line current_;
    int framesOwed_ = 0;
    StepFn task_;
    Line taskLine_;
    float frameTime_ = 1.0f / 60.0f;
    int status_ = 0;
};

}  // namespace engine
