/*
 * Checks how a node adds, finds, updates and detaches its components. JournalComponent writes
 * "name:hook" lines into a journal, so hooks and their order are compared with a literal list.
 * Adding a component runs its onEnter at once, even on a node that is not running, and removing it
 * runs onExit. Updates come only through the node's own update, which a test either schedules or
 * calls directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/Scheduler.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace {

using ge::Component;
using ge::Node;

class ComponentTest : public scenetest::SceneTest {};

// Journals its hooks.
class JournalComponent : public Component {
public:
    // Names act as keys within a node, so tests that need two components on one node must pass
    // different ones.
    static JournalComponent* create(const std::string& name, std::vector<std::string>* journal) {
        auto* component = new JournalComponent();
        component->setName(name);
        component->journal = journal;
        component->autorelease();
        return component;
    }
    void onEnter() override { journal->push_back(getName() + ":enter"); }
    void onExit() override { journal->push_back(getName() + ":exit"); }
    void update(float) override {
        // Journalled before the callback, which may remove this component from its node.
        journal->push_back(getName() + ":update");
        if (onUpdate) onUpdate();
    }
    std::vector<std::string>* journal = nullptr;
    std::function<void()> onUpdate;
};

TEST_F(ComponentTest, NamesAreUnique) {
    Node* node = Node::create();
    JournalComponent* first = JournalComponent::create("c", &journal);
    JournalComponent* second = JournalComponent::create("c", &journal);
    EXPECT_TRUE(node->addComponent(first));
    // The refused component gets no owner and no onEnter, which is why the journal ends up with a
    // single "c:enter".
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("c"), first);

    // One unnamed component is allowed, like any other name.
    EXPECT_TRUE(node->addComponent(Component::create()));
    EXPECT_FALSE(node->addComponent(Component::create()));
    EXPECT_EQ(journal, (std::vector<std::string>{"c:enter"}));
}

TEST_F(ComponentTest, RemovalReportsWhetherSomethingWasRemoved) {
    Node* node = Node::create();
    Component* stranger = Component::create();
    EXPECT_FALSE(node->removeComponent(stranger));  // no container yet
    EXPECT_FALSE(node->removeComponent("x"));

    JournalComponent* kept = JournalComponent::create("kept", &journal);
    node->addComponent(kept);
    EXPECT_FALSE(node->removeComponent(stranger));  // never held
    EXPECT_FALSE(node->removeComponent("missing"));
    EXPECT_TRUE(node->removeComponent(kept));
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"kept:enter", "kept:exit"}));
    EXPECT_EQ(node->getComponent("kept"), nullptr);
}

TEST_F(ComponentTest, ComponentsUpdateOnlyWithTheNodesUpdate) {
    Node* node = Node::create();
    JournalComponent* component = JournalComponent::create("c", &journal);
    component->setEnabled(false);  // stored only
    node->addComponent(component);
    journal.clear();

    ge::Scheduler* scheduler = director->getScheduler();
    node->onEnter();
    scheduler->update(0.1f);
    EXPECT_TRUE(journal.empty());  // attaching schedules nothing

    node->scheduleUpdate();
    scheduler->update(0.1f);
    // The component is updated although it was disabled above, so the flag does not hold updates
    // back.
    EXPECT_EQ(journal, (std::vector<std::string>{"c:update"}));

    // Removing every component leaves the node's own update alone.
    node->removeAllComponents();
    journal.clear();
    int updates = 0;
    // Counts through a pointer that must be set before the first update. It joins a node whose
    // update was scheduled earlier, so a count of 1 shows that the schedule outlived the removal
    // of the first component.
    struct Probe : Component {
        int* count = nullptr;
        void update(float) override { ++*count; }
    };
    auto* probe = new Probe();
    probe->count = &updates;
    probe->autorelease();
    node->addComponent(probe);
    scheduler->update(0.1f);
    EXPECT_EQ(updates, 1);
    node->onExit();
    node->cleanup();
}

TEST_F(ComponentTest, UpdateSurvivesAComponentRemovingItsOwnerAndSiblings) {
    Node* parent = Node::create();
    Node* node = Node::create();
    parent->addChild(node);
    JournalComponent* a = JournalComponent::create("a", &journal);
    JournalComponent* b = JournalComponent::create("b", &journal);
    node->addComponent(a);
    node->addComponent(b);
    // Both components carry this callback, so whichever is updated first removes everything and
    // the test does not depend on their order.
    auto dropEverything = [&] {
        node->removeAllComponents();
        node->removeFromParent();
    };
    a->onUpdate = dropEverything;
    b->onUpdate = dropEverything;
    // The parent is autoreleased too, so without this reference clearing the pool would destroy it
    // and the node under it.
    parent->retain();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();  // only the parent holds the node now
    // During this call the callback drops the components from the node and the node from its
    // parent, which was its last holder. The update has to keep them alive until it returns.
    node->update(0.1f);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->release();
}

TEST_F(ComponentTest, DestroyedNodeDetachesItsComponents) {
    Node* node = new Node();
    JournalComponent* component = JournalComponent::create("c", &journal);
    // This extra reference lets the component outlive the node, so that its owner can still be
    // read afterwards.
    component->retain();
    node->addComponent(component);
    // The node was made with new and has no other holder, so this destroys it. Its components must
    // then see onExit and lose their owner, just as with an explicit removal.
    node->release();
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:enter", "c:exit"}));
    component->release();
}

}  // namespace
