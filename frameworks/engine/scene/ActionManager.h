#pragma once
// Runs every action by target. The Director owns one and steps it first in
// every scheduler update; nodes forward their action calls to it.
//
// Targets and actions are retained while the manager holds them. Actions may
// add or remove actions (their own included) and targets while being stepped.
#include <list>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"

namespace ge {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Starts the action on the target. The target's entry is created with the
    // paused state given here; for an existing entry the flag is ignored.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // The first action of the target with that tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every running target and returns them (retained by the vector).
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);

    // Steps every action of every unpaused target; done actions are stopped
    // and removed. A call made while it steps (from an action's callback) is
    // refused with a log line. An action started while it steps (a CallFunc
    // running another) is stepped in the same update when the walk reaches
    // it, up to kMaxStartedStepsPerUpdate of them: past that, the actions
    // started in this update wait for the next one (the first time, a log
    // line says so), so a chain of instant actions ends the frame.
    void update(float dt);

    static constexpr int kMaxStartedStepsPerUpdate = 4096;

private:
    struct Element {
        Node* target = nullptr;
        std::vector<Action*> actions;  // retained
        int actionIndex = 0;
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false;
        bool paused = false;
    };
    using ElementList = std::list<Element>;

    Element* find(const Node* target) const;
    void removeActionAtIndex(size_t index, Element* element);
    // The action being stepped is let go of during its own step.
    void salvageStepping(Element* element);
    void releaseElementOrDefer(Element* element);
    void deleteElement(Element* element);
    // Whether one more action started in this update may step in it.
    bool allowStartedStep();

    ElementList _elements;  // in the order targets first got an entry
    std::unordered_map<const Node*, ElementList::iterator> _index;
    // Actions started during the update that runs; empty outside one.
    std::unordered_set<const Action*> _startedInUpdate;
    int _startedSteps = 0;
    bool _toldOfStartedBound = false;
    Element* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updating = false;
};

}  // namespace ge
