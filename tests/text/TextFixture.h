#pragma once
// A GL context, the Director, the project's fontconfig file (so the system
// font renderer sees the same faces on every machine) and the font fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EngineTest.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"

namespace ge::test {

inline std::string fontFixture(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/fonts/" + name;
}

// Before fontconfig is first used in the process.
inline void useProjectFontconfig() {
    static const bool set = [] {
        setenv("FONTCONFIG_FILE", fontFixture("fonts.conf").c_str(), 1);
        return true;
    }();
    (void)set;
}

class TextTest : public GLTest {
protected:
    void SetUp() override {
        useProjectFontconfig();
        GLTest::SetUp();
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
    }
    void TearDown() override { resetEngine(); }

    ge::Director* director = nullptr;
};

// The Director drawing into a headless surface of 160 x 64.
struct ProjectFontconfig {
    ProjectFontconfig() { useProjectFontconfig(); }
};

class TextStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        ge::setLogToStdout(false);
    }

    ProjectFontconfig fontconfig;
    WindowStage stage{160, 64, "text"};
};

}  // namespace ge::test
