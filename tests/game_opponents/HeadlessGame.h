/*
 * Gives each test a freshly initialised runtime in rt_, which is null until SetUp has run, so a
 * derived SetUp must call this one first and check HasFatalFailure before using it.
 */
#pragma once
// The whole runtime, headless, on the test data, with its stored preferences in a folder of its own.
#include "app/Runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

class HeadlessGame : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's folder.
    explicit HeadlessGame(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("ironyard-" + name + "-" + std::to_string(::getpid()))) {}

    void SetUp() override {
        std::filesystem::create_directories(dir_);
        app::Options opts;
        opts.headless = true;
        opts.prefs = (dir_ / "prefs.json").string();
        opts.testData = IRONYARD_TEST_DATA_DIR;
        rt_ = std::make_unique<app::Runtime>(opts);
        std::string err;
        ASSERT_TRUE(rt_->init(err)) << err;
    }
    void TearDown() override {
        // The runtime goes first, as its preferences file lies in the folder being removed.
        rt_.reset();
        std::error_code ec;
        // The error code overload does not throw when the removal fails.
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::unique_ptr<app::Runtime> rt_;
};
