/*
 * Checks how a node tree keeps its order, refuses links that would break it, searches by pattern
 * and passes lifecycle events down. A child added under a running parent enters at once, and
 * removal makes it exit, with or without a clean-up. Captured log lines show which calls were
 * refused, and the journal shared by the recording nodes gives the order of events. The pattern
 * tests feed the matcher long, nested, broken and random input and compare callbacks with log
 * lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "TestSupport.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using ge::Node;
using scenetest::RecordingNode;

class NodeTreeTest : public scenetest::SceneTest {};

// Reads the child list as it stands. It does not sort, so a test calls sortAllChildren() first
// when it wants the z order.
std::vector<std::string> namesInOrder(Node* parent) {
    std::vector<std::string> names;
    for (Node* child : parent->getChildren()) names.push_back(child->getName());
    return names;
}

Node* named(const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    return node;
}

TEST_F(NodeTreeTest, ChildrenSortByZOrderThenArrival) {
    Node* parent = Node::create();
    parent->addChild(named("a"), 1);
    parent->addChild(named("b"), -1);
    parent->addChild(named("c"), 1);
    parent->addChild(named("d"), 0);
    // b (-1) and d (0) come first; a and c share 1 and keep the order in which they were added.
    parent->sortAllChildren();
    EXPECT_EQ(namesInOrder(parent), (std::vector<std::string>{"b", "d", "a", "c"}));

    // A reordered child moves behind its equals: it gets a newer arrival stamp.
    Node* a = parent->getChildByName("a");
    int stamp = a->getOrderOfArrival();
    // Both calls change the value, so a ends at 1 again but with a stamp newer than c's.
    a->setLocalZOrder(0);
    a->setLocalZOrder(1);
    EXPECT_GT(a->getOrderOfArrival(), stamp);
    parent->sortAllChildren();
    EXPECT_EQ(namesInOrder(parent), (std::vector<std::string>{"b", "d", "c", "a"}));

    // The same value again changes nothing.
    stamp = a->getOrderOfArrival();
    a->setLocalZOrder(1);
    EXPECT_EQ(a->getOrderOfArrival(), stamp);
}

TEST_F(NodeTreeTest, TagAndNameFormsLeaveTheOtherKeyAlone) {
    Node* parent = Node::create();
    Node* child = named("kept");
    child->setTag(5);
    // The tag form replaces tag 5 with 9 and leaves the name; the name form below sets "fresh" and
    // leaves tag 7.
    parent->addChild(child, 0, 9);
    EXPECT_EQ(child->getTag(), 9);
    EXPECT_EQ(parent->getChildByName("kept"), child);

    Node* other = Node::create();
    other->setTag(7);
    parent->addChild(other, 0, std::string("fresh"));
    EXPECT_EQ(other->getTag(), 7);
    EXPECT_EQ(parent->getChildByName("fresh"), other);
    EXPECT_EQ(parent->getChildByTag(7), other);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
}

TEST_F(NodeTreeTest, RemovalByTagAndName) {
    ge::test::LogCapture logs;
    Node* parent = Node::create();
    Node* untagged = Node::create();
    parent->addChild(untagged);
    parent->addChild(named("n"));

    // Both children carry -1, as neither was given a tag. One call removes the first match only,
    // so "n" is left.
    parent->removeChildByTag(-1);  // the default tag
    EXPECT_EQ(untagged->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1);

    parent->removeChildByTag(42);
    EXPECT_TRUE(logs.contains("ge: removeChildByTag(tag = 42): child not found!"));
    parent->removeChildByName("nope");
    EXPECT_TRUE(logs.contains("ge: removeChildByName(name = nope): child not found!"));
    parent->removeChildByName("n");
    EXPECT_EQ(parent->getChildrenCount(), 0);

    Node* stranger = Node::create();
    logs.clear();
    // Unlike removal by tag or name, removing a node that is not a child logs nothing.
    parent->removeChild(stranger);
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(NodeTreeTest, RefusesChildrenThatWouldCorruptTheTree) {
    ge::test::LogCapture logs;
    Node* root = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    root->addChild(child);
    child->addChild(grandchild);
    Node* otherParent = Node::create();

    struct Case {
        const char* what;
        Node* parent;
        Node* child;
    };
    // Putting root under grandchild would close a loop, and a node that has a parent must leave it
    // before it joins another.
    const Case cases[] = {
        {"null child", root, nullptr},
        {"itself", child, child},
        {"an ancestor", grandchild, root},
        {"a child that has a parent", otherParent, grandchild},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        ssize_t before = c.parent->getChildrenCount();
        c.parent->addChild(c.child);
        // Every overload has to refuse by itself with one line, which makes three lines per case.
        c.parent->addChild(c.child, 3, 4);
        c.parent->addChild(c.child, 3, std::string("x"));
        EXPECT_EQ(c.parent->getChildrenCount(), before);
        EXPECT_EQ(logs.lines().size(), 3u);
    }
    EXPECT_EQ(grandchild->getParent(), child);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(child->getChildrenCount(), 1);

    logs.clear();
    root->reorderChild(grandchild, 5);
    EXPECT_EQ(logs.lines().size(), 1u);
    // Still 0: neither the refused addChild() calls with z order 3 nor a reorder through a node
    // that is not its parent changed it.
    EXPECT_EQ(grandchild->getLocalZOrder(), 0);
}

TEST_F(NodeTreeTest, EnumerateChildrenPatterns) {
    // root
    //   item1 (a1, b1)   item2 (a2)   item1x (a3)
    Node* root = Node::create();
    Node* item1 = named("item1");
    Node* item2 = named("item2");
    Node* item1x = named("item1x");
    root->addChild(item1);
    root->addChild(item2);
    root->addChild(item1x);
    item1->addChild(named("a1"));
    item1->addChild(named("b1"));
    item2->addChild(named("a2"));
    item1x->addChild(named("a3"));

    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    // Names are listed in callback order. Without a leading "//" the first level is matched
    // against root's direct children, so "a1" finds nothing, and "item[0-9]+/a.*" goes one level
    // further down.
    const Case cases[] = {
        {"item[0-9]+", {"item1", "item2"}},  // whole names: not "item1x"
        {"item.*", {"item1", "item2", "item1x"}},
        {"item[0-9]+/a.*", {"a1", "a2"}},
        {"//a[0-9]", {"a1", "a2", "a3"}},
        // Recursive: every child of a level is tested before the grandchildren.
        {"//.*", {"item1", "item2", "item1x", "a1", "b1", "a2", "a3"}},
        {"a1", {}},
        // A trailing "/.." puts one alphanumeric level in front of the pattern.
        {"a[0-9]/..", {"a1", "a2", "a3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> found;
        // Returning false asks for the next match. The last callback in this test returns true at
        // its second match, which ends the whole walk.
        root->enumerateChildren(c.pattern, [&](Node* node) {
            found.push_back(node->getName());
            return false;
        });
        EXPECT_EQ(found, c.found);
    }

    int calls = 0;
    root->enumerateChildren("//.*", [&](Node*) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTreeTest, InvalidPatternIsRefusedWithALogLine) {
    ge::test::LogCapture logs;
    Node* root = Node::create();
    root->addChild(named("a"));
    int calls = 0;
    // An unclosed group, a range written backwards, and a pattern whose first level is fine but
    // whose second is not. The node "a" has no children, so the last one must be refused even
    // though no name would be tested against its broken part.
    for (const char* pattern : {"a(", "//[z-a]", "a/(?"}) {
        logs.clear();
        root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return false;
        });
        EXPECT_EQ(logs.lines().size(), 1u) << pattern;
    }
    EXPECT_EQ(calls, 0);
}

// Names and patterns from scripts are matched in bounded stack and time: a
// long name used to overflow the stack of a recursive matcher, and nested
// quantifiers made it backtrack without end. Each case ends with its answer.
TEST_F(NodeTreeTest, LongNamesAndNestedQuantifiersMatchWithoutRecursion) {
    Node* root = Node::create();
    // Both long names have 100,000 characters, so a single 100000 in the results stands for this
    // name with "a+" and for the alternating one with "(ab)+".
    const std::string longA(100000, 'a');
    std::string alternating;
    for (int i = 0; i < 50000; ++i) alternating += "ab";
    root->addChild(named(longA));
    root->addChild(named(alternating));
    root->addChild(named(std::string(30, 'a')));

    // Nested 100,000 deep, and 200,000 alternatives: compiled and matched
    // without recursion too.
    const std::string deeplyNested = std::string(100000, '(') + "a*" + std::string(100000, ')');
    std::string manyAlternatives = "(a";
    for (int i = 0; i < 200000; ++i) manyAlternatives += "|a";
    manyAlternatives += ")*";

    struct Case {
        std::string pattern;
        std::vector<size_t> lengthsFound;
    };
    // Lengths follow the order in which the children were added. "(a?){30}a{30}" takes 30 to 60
    // letters and "a{0,1000}" at most 1000, so both accept the short name and reject the long
    // ones.
    const Case cases[] = {
        {deeplyNested, {100000, 30}},
        {manyAlternatives, {100000, 30}},
        {".*", {100000, 100000, 30}},
        {"(a|b)*", {100000, 100000, 30}},
        {"(ab)+", {100000}},
        {"a+", {100000, 30}},
        {"(a*)*b", {}},            // backtracks exponentially in a naive matcher
        {"(a|aa)*c", {}},
        {"((a+)+)+", {100000, 30}},
        {"(a?){30}a{30}", {30}},
        {"(.*)*x", {}},
        {"a{0,1000}", {30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 40));
        std::vector<size_t> found;
        root->enumerateChildren(c.pattern, [&](Node* node) {
            found.push_back(node->getName().size());
            return false;
        });
        EXPECT_EQ(found, c.lengthsFound);
        found.clear();
        // No child has children of its own, so the recursive form must find the same names.
        root->enumerateChildren("//" + c.pattern, [&](Node* node) {
            found.push_back(node->getName().size());
            return false;
        });
        EXPECT_EQ(found, c.lengthsFound);
    }
}

// What cannot be matched in bounded time and memory is refused when
// compiled, with one log line and no call: back-references, look-ahead, a
// pattern repeated past the matcher's memory budget.
TEST_F(NodeTreeTest, PatternsBeyondTheMatchersBoundsAreRefused) {
    ge::test::LogCapture logs;
    Node* root = Node::create();
    root->addChild(named("aa"));
    int calls = 0;
    // The first three would match "aa" in an engine that supports them, so zero calls there shows
    // a refusal and not a mismatch. The last two multiply out to a thousand million and a million
    // copies of "a".
    for (const std::string pattern :
         {"(a)\\1", "(?=a)aa", "(?!b)aa", "((a{1000}){1000}){1000}", "(a{1000}){1000}"}) {
        logs.clear();
        root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return false;
        });
        EXPECT_EQ(logs.lines().size(), 1u) << pattern.substr(0, 40);
    }
    EXPECT_EQ(calls, 0);
}

// Patterns made of the syntax's own characters, cut and mixed at random
// (a fixed seed), over names of every byte: each either matches or is
// refused with one line, and nothing else happens.
TEST_F(NodeTreeTest, MixedUpPatternsAreMatchedOrRefused) {
    ge::test::LogCapture logs;
    Node* root = Node::create();
    std::string bytes;
    // Holds each byte value from 1 to 255 once; zero is left out.
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    for (const std::string& name : {std::string(2000, 'a'), bytes, std::string("item1"), std::string()}) {
        root->addChild(named(name));
    }
    const std::string pieces[] = {"(", ")", "|", "*", "+", "?", "{", "}", ",", "[", "]", "^", "$", ".", "\\",
                                  "a", "b", "1", "0", "-", ":", "=", "!", "<", "{2,", "{1000}", "[[:alnum:]]",
                                  "(?:", "(?i)", "\\d", "\\1", "\\x{ff}", "\xff", "/", "//", "/.."};
    // The standard fixes the numbers std::mt19937 yields for a seed, and plain % keeps them the
    // same across libraries, which a standard distribution would not. A failing pattern can
    // therefore be reproduced.
    std::mt19937 random(77);
    int answered = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string pattern;
        // Gives 0 to 23 pieces, so an empty pattern is possible too.
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) pattern += pieces[random() % std::size(pieces)];
        logs.clear();
        int calls = 0;
        root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return false;
        });
        ASSERT_LE(logs.lines().size(), 1u) << pattern;
        if (!logs.lines().empty()) {
            EXPECT_EQ(calls, 0) << pattern;
        }
        // Counts the patterns that were accepted, whether or not they matched a name. Without the
        // check after the loop, the test would also pass if every pattern were refused.
        answered += logs.lines().empty();
    }
    EXPECT_GT(answered, 0);
}

TEST_F(NodeTreeTest, GetSceneFindsTheRootScene) {
    ge::Scene* scene = ge::Scene::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    // A scene does not report itself as its scene, and a tree whose root is no Scene, like loose
    // below, gives null as well.
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), scene);
    Node* loose = Node::create();
    loose->addChild(Node::create());
    EXPECT_EQ(loose->getChildren().at(0)->getScene(), nullptr);
}

TEST_F(NodeTreeTest, EnterAndExitRunDepthFirst) {
    RecordingNode* root = RecordingNode::create("root", &journal);
    RecordingNode* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    // Starts as true so that the check below also fails if the callback is not run.
    bool parentRunningWhenChildEntered = true;
    child->setOnEnterCallback([&] { parentRunningWhenChildEntered = root->isRunning(); });

    root->onEnter();
    root->onEnterTransitionDidFinish();
    // root counts as running only after its children have entered, although root:enter is logged
    // before child:enter.
    EXPECT_FALSE(parentRunningWhenChildEntered);
    EXPECT_TRUE(child->isRunning());
    root->onExitTransitionDidStart();
    root->onExit();
    root->cleanup();
    // In each phase the parent is logged before its child, on the way out as well as on the way
    // in.
    EXPECT_EQ(journal, (std::vector<std::string>{"root:enter", "child:enter", "root:enterDone", "child:enterDone",
                                                 "root:exitStart", "child:exitStart", "root:exit", "child:exit",
                                                 "root:cleanup", "child:cleanup"}));
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeTreeTest, ChildrenJoiningAndLeavingARunningParent) {
    Node* root = Node::create();
    root->onEnter();  // running, transition not finished

    RecordingNode* early = RecordingNode::create("early", &journal);
    root->addChild(early);
    // No enterDone yet: root's transition is still open, and early is told when root's own
    // onEnterTransitionDidFinish() runs.
    EXPECT_EQ(journal, (std::vector<std::string>{"early:enter"}));

    root->onEnterTransitionDidFinish();
    journal.clear();
    RecordingNode* late = RecordingNode::create("late", &journal);
    root->addChild(late);
    EXPECT_EQ(journal, (std::vector<std::string>{"late:enter", "late:enterDone"}));

    journal.clear();
    // Holds late through the removal so that its parent pointer can be read afterwards. Passing
    // false leaves out the clean-up, so no late:cleanup is logged, while removeAllChildren() below
    // does log early:cleanup.
    late->retain();
    root->removeChild(late, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"late:exitStart", "late:exit"}));
    EXPECT_EQ(late->getParent(), nullptr);
    late->release();

    journal.clear();
    root->removeAllChildren();
    EXPECT_EQ(journal, (std::vector<std::string>{"early:exitStart", "early:exit", "early:cleanup"}));
    root->onExit();
}

// A node whose clean-up puts a node in its old parent's place (an engine
// subclass tidying up, which scripts cannot hook).
class LeavesAMarkBehind : public Node {
public:
    static LeavesAMarkBehind* create(Node* parent, Node* mark) {
        auto* node = new LeavesAMarkBehind();
        // Both are plain pointers without a retain, so the two nodes must stay alive until
        // cleanup() has run.
        node->_parentToMark = parent;
        node->_mark = mark;
        node->autorelease();
        return node;
    }
    void cleanup() override {
        Node::cleanup();
        // The parent check lets the mark be placed once: a second cleanup() finds it already
        // attached and adds nothing.
        if (_mark && !_mark->getParent()) _parentToMark->addChild(_mark);
    }

private:
    Node* _parentToMark = nullptr;
    Node* _mark = nullptr;
};

// Hooks that run while a parent enters (an enter callback, a clean-up its
// removal runs) may add to that parent, whose walk listed its children
// before: the added node enters at once, once, and nothing is entered twice.
TEST_F(NodeTreeTest, NodesAddedWhileTheirParentEntersEnterOnce) {
    Node* root = Node::create();
    Node* parent = Node::create();
    root->addChild(parent);
    RecordingNode* first = RecordingNode::create("first", &journal);
    RecordingNode* mark = RecordingNode::create("mark", &journal);
    RecordingNode* moved = RecordingNode::create("moved", &journal);
    RecordingNode* badge = RecordingNode::create("badge", &journal);
    LeavesAMarkBehind* leaving = LeavesAMarkBehind::create(parent, mark);
    parent->addChild(first);
    parent->addChild(leaving);
    parent->addChild(moved);
    // Runs while parent is walking the list first, leaving, moved. Afterwards parent holds first,
    // mark and moved, and root has gained badge. The walk still lists leaving, which is gone, and
    // moved, which already entered through addChild(), so it must enter neither of them again.
    first->setOnEnterCallback([&] {
        root->addChild(badge);                // to the grandparent, entering too
        parent->removeChild(leaving, true);  // its clean-up adds the mark
        moved->retain();                      // to the end of the list the walk holds
        moved->removeFromParent();
        parent->addChild(moved);
        moved->release();
    });

    root->onEnter();
    root->onEnterTransitionDidFinish();
    for (Node* node : std::vector<Node*>{root, parent, first, mark, moved, badge}) EXPECT_TRUE(node->isRunning());
    // Counts are checked here, not order. leaving is no RecordingNode, so it writes nothing to the
    // journal.
    for (const char* name : {"first", "mark", "moved", "badge"}) {
        for (const char* event : {":enter", ":enterDone"}) {
            EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string(name) + event), 1) << name << event;
        }
    }
    root->onExit();
    for (Node* node : std::vector<Node*>{root, parent, first, mark, moved, badge}) EXPECT_FALSE(node->isRunning());
}

TEST_F(NodeTreeTest, DestroyedParentLeavesSurvivingChildrenDetached) {
    // Not autoreleased, so the release() below drops the last reference and destroys parent right
    // there. child lives on through its own retain(), and a parent pointer left in it would then
    // point at freed memory.
    Node* parent = new Node();
    Node* child = Node::create();
    child->retain();
    parent->addChild(child);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

}  // namespace
