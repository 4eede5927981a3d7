#pragma once
// A fresh Director per test, and a node that writes what happens to it into
// a shared journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"

namespace layertest {

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
    }
    void TearDown() override {
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::Director::getInstance()->end();
        ge::Director::getInstance()->mainLoop();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::setLogToStdout(true);
    }
    ge::Director* director = nullptr;
};

using Journal = std::vector<std::string>;

class JournalNode : public ge::Node {
public:
    static JournalNode* create(const std::string& label, Journal* journal) {
        auto* node = new JournalNode();
        node->label = label;
        node->journal = journal;
        node->autorelease();
        return node;
    }
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterDone");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    void draw(ge::Renderer*, const ge::Mat4&, uint32_t) override { note("draw"); }
    void note(const std::string& what) {
        if (journal) journal->push_back(label + ":" + what);
    }

    std::string label;
    Journal* journal = nullptr;
};

// The journal entries that end with `suffix`, without it.
inline std::vector<std::string> entriesOf(const Journal& journal, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& entry : journal) {
        if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(entry.substr(0, entry.size() - suffix.size()));
        }
    }
    return out;
}

}  // namespace layertest
