/*
 * Checks which requested capture paths resolveCapturePath accepts and where it puts them: each
 * table row goes through it with the base /tmp/run, and a refusal must come with an error text.
 */
#include "engine/present/CapturePath.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(CapturePath, OnlyRelativePngPathsBelowTheBaseAreWritten) {
    struct Case {
        const char* given;
        bool ok;
        const char* resolved;
    } cases[] = {
        {"shot.png", true, "/tmp/run/shot.png"},
        {"caps/lit.PNG", true, "/tmp/run/caps/lit.PNG"},
        {"./caps/./a.png", true, "/tmp/run/caps/a.png"},
        {"", false, ""},
        {"../shot.png", false, ""},
        {"caps/../../shot.png", false, ""},
        {"caps/../shot.png", false, ""},
        {"/etc/shot.png", false, ""},
        {"shot.txt", false, ""},
        {"shot", false, ""},
    };
    // Even "caps/../shot.png", which would end inside the base, counts as refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::filesystem::path out;
        std::string err;
        EXPECT_EQ(resolveCapturePath(c.given, "/tmp/run", out, err), c.ok);
        if (c.ok)
            EXPECT_EQ(out.string(), c.resolved);
        else
            EXPECT_FALSE(err.empty());
    }
}
