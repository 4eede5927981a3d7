/*
 * Each overridden callback appends "label:event" to a journal owned by the test, so nodes sharing
 * one journal show the order of their calls relative to each other.
 */
#pragma once
// A node that writes its lifecycle calls and draws into a shared journal.
#include <string>
#include <vector>

#include "core/math/Mat4.h"
#include "scene/Node.h"

namespace ge::test {

class RecordingNode : public ge::Node {
public:
    // The node keeps the bare journal pointer, so the journal must outlive it. The node is
    // autoreleased: retain it to keep it past the pool's draining.
    static RecordingNode* create(const std::string& label, std::vector<std::string>* journal) {
        auto* node = new RecordingNode();
        node->label = label;
        node->journal = journal;
        node->autorelease();
        return node;
    }
    void onEnter() override {
        // Noted before the base call, so entries that call causes come later.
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
    void draw(ge::Renderer*, const ge::Mat4& transform, uint32_t flags) override {
        note("draw");
        // Overwritten by each draw; only the latest values remain.
        lastDrawTransform = transform;
        lastDrawFlags = flags;
    }
    void note(const std::string& what) {
        // Label "a" entering gives "a:enter"; a null journal records nothing.
        if (journal) journal->push_back(label + ":" + what);
    }

    std::string label;
    std::vector<std::string>* journal = nullptr;
    ge::Mat4 lastDrawTransform;
    uint32_t lastDrawFlags = 0;
};

}  // namespace ge::test
