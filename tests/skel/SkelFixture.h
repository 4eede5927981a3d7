#pragma once
// The skel fixtures (tests/fixtures/skel) as resource root, a GL context for
// the atlas pages, and helpers that read skeletons from inline JSON.
#include <gtest/gtest.h>

#include <string>

#include "EngineTest.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "editor-support/skel/Animation.h"
#include "editor-support/skel/AnimationState.h"
#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/SkeletonJson.h"

namespace skel::test {

inline std::string skelFixtures() { return std::string(GE_TEST_FIXTURES) + "/skel"; }

class SkelTest : public ge::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ge::setLogToStdout(false);
    }
    void TearDown() override {
        for (skSkeletonData* data : datas) skSkeletonData_dispose(data);
        if (atlas) skAtlas_dispose(atlas);
        ge::test::resetEngine();
    }

    skAtlas* heroAtlas() {
        if (!atlas) atlas = skAtlas_createFromFile("hero.atlas", nullptr);
        return atlas;
    }

    // Reads JSON text against the hero atlas; the data is disposed after
    // the test. `error` receives the reader's error text.
    skSkeletonData* read(const std::string& json, std::string* error = nullptr, float scale = 1) {
        skSkeletonJson* reader = skSkeletonJson_create(heroAtlas());
        reader->scale = scale;
        skSkeletonData* data = skSkeletonJson_readSkeletonData(reader, json.data(), json.size());
        if (error) *error = reader->error ? reader->error : "";
        skSkeletonJson_dispose(reader);
        if (data) datas.push_back(data);
        return data;
    }

    skSkeletonData* readHero(std::string* error = nullptr, float scale = 1) {
        skSkeletonJson* reader = skSkeletonJson_create(heroAtlas());
        reader->scale = scale;
        skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(reader, "hero.json");
        if (error) *error = reader->error ? reader->error : "";
        skSkeletonJson_dispose(reader);
        if (data) datas.push_back(data);
        return data;
    }

    ge::test::ResourceRoot root{skelFixtures()};
    skAtlas* atlas = nullptr;
    std::vector<skSkeletonData*> datas;
};

// Disposes a skeleton at the end of a scope.
struct SkeletonHolder {
    explicit SkeletonHolder(skSkeletonData* data) : skeleton(data ? skSkeleton_create(data) : nullptr) {}
    ~SkeletonHolder() {
        if (skeleton) skSkeleton_dispose(skeleton);
    }
    skSkeleton* operator->() const { return skeleton; }
    skSkeleton* skeleton;
};

}  // namespace skel::test
