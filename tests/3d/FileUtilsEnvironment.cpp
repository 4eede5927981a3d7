// Loading a bundle reads through the FileUtils singleton; keep whatever
// singleton the tests create inside a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "core/FileUtils.h"

namespace {

class TempFileUtilsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        _dir = std::make_unique<ge::test::TempDir>();
        setenv("GE_RESOURCE_ROOT", _dir->str().c_str(), 1);
        setenv("GE_WRITABLE_PATH", (_dir->str() + "/writable").c_str(), 1);
    }
    void TearDown() override {
        ge::FileUtils::destroyInstance();
        _dir.reset();
    }

private:
    std::unique_ptr<ge::test::TempDir> _dir;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TempFileUtilsEnvironment);

}  // namespace
