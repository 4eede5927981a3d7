#pragma once
// UI animations of studio UI files. An ActionObject is one named animation;
// it owns one ActionNode per animated widget (found by its action tag under
// the file's root widget), and a node owns its widget's key frames in five
// lists by kind. A node plays its track as one action (a Spawn of one
// Sequence per kind) and can put its widget into the state the track has at
// any time (a seek). A playing object checks every frame, on the Director's
// scheduler, whether all its nodes are done; then it runs its callback and
// ends, or starts again when it loops.
//
// Unlike the plain scheduler contract (targets unschedule themselves), an
// object unschedules itself when it goes, so a script may drop one that
// plays; a node keeps its widget alive while it may animate it; an object
// with nothing to play (or a zero-length track) ends its loop after one
// cycle instead of calling back every frame.
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "studio/ActionFrame.h"

namespace ge {
class CallFunc;
class Node;
class Scheduler;
class Sequence;
class Spawn;
}  // namespace ge

namespace studio {

class StudioLoader;
struct stExpStudioNode;

class ActionNode : public ge::Ref {
public:
    ActionNode();
    ~ActionNode() override;

    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    void addFrame(ActionFrame* frame);
    void deleteFrame(ActionFrame* frame);
    void clearAllFrame();
    int getFirstFrameIndex();
    int getLastFrameIndex();

    virtual void initWithDictionary(const rapidjson::Value& record, ge::Ref* root);
    virtual void initWithBinary(StudioLoader* loader, const stExpStudioNode* record, ge::Ref* root);
    virtual bool updateActionToTime(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual bool isActionDone();
    virtual ge::Node* getTargetNode();
    virtual ge::Spawn* buildActionSpawn();
    virtual void runActionOnTarget();
    virtual void bindTargetFromRoot(ge::Ref* root);
    virtual void easeToFrame(float duration, float progress, ActionFrame* from, ActionFrame* to);

    // Whether playing the node takes any time (a target and a track longer
    // than zero).
    bool hasPlayableTrack() const;
    const ge::Vector<ActionFrame*>& getFrames(int kind) const { return _frameLists[kind]; }

private:
    float _unitTime = 0.1f;
    int _actionTag = 0;
    ge::RefPtr<ge::Spawn> _actionSpawn;
    ge::RefPtr<ge::Sequence> _action;
    ge::RefPtr<ge::Ref> _object;
    std::vector<ge::Vector<ActionFrame*>> _frameLists;
};

class ActionObject : public ge::Ref {
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name) { _name = name ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const ge::Vector<ActionNode*>& getActionNodes() const { return _actionNodeList; }

    void initWithDictionary(const rapidjson::Value& record, ge::Ref* root);
    void initWithBinary(StudioLoader* loader, const stExpStudioNode* record, ge::Ref* root);

    void play();
    void play(ge::CallFunc* callback);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // The per-frame check while playing.
    void simulationActionUpdate(float elapsed);

private:
    ge::Vector<ActionNode*> _actionNodeList;
    std::string _name;
    bool _loop = false;
    bool _playing = false;
    // Counts play and stop requests, so that one made by the end callback
    // stands.
    unsigned _requests = 0;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    ge::RefPtr<ge::Scheduler> _scheduler;
    ge::RefPtr<ge::CallFunc> _callback;
    float _totalTime = 0.0f;
};

}  // namespace studio
