#pragma once
// The GoogleTest fixtures of the support library.
//
// EngineTest: the log kept off stdout and the Director at hand while the
// test runs; the engine reset (EngineReset.h) after it.
// GLTest: a 64 x 64 headless GL context; SetUp fails the test without one.
#include <gtest/gtest.h>

#include "EngineReset.h"
#include "GLTestContext.h"
#include "core/Director.h"
#include "core/Log.h"

namespace ge::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
    }
    void TearDown() override { resetEngine(); }

    ge::Director* director = nullptr;
};

class GLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()) << gl.error(); }
    GLTestContext gl;
};

}  // namespace ge::test
