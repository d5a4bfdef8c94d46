// Ironyard: an inmate escapes a prison across ten levels.
#include "app/Runtime.h"
#include "engine/core/Log.h"

#include <cstdio>

// A bad command line and a failed init both exit with 2 before any frame runs. Past that point the
// status is whatever finishRun made of the run.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::parseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "ironyard: %s\n%s", error.c_str(), app::usage());
        return 2;
    }
    if (options->help) {
        std::fputs(app::usage(), stdout);
        return 0;
    }
    app::Runtime runtime(*options);
    if (!runtime.init(error)) {
        std::fprintf(stderr, "%s", error.c_str());
        return 2;
    }
    return runtime.run();
}
