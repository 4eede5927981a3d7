#pragma once
// Plays animations on a skeleton over time: numbered tracks (later ones
// applied over earlier ones), each with a current entry and a queue, and a
// cross-fade over a mix duration looked up per pair of animations. Start,
// end, complete and event notifications go to the entry's listener, then the
// state's.
#include "editor-support/skel/Animation.h"

namespace skel {

enum skEventType { SK_ANIMATION_START = 0, SK_ANIMATION_END = 1, SK_ANIMATION_COMPLETE = 2, SK_ANIMATION_EVENT = 3 };

struct skAnimationState;
struct skMixFrom;

typedef void (*skAnimationStateListener)(skAnimationState* state, int trackIndex, int type, skEvent* event,
                                         int loopCount);

struct skAnimationStateData {
    skSkeletonData* skeletonData;  // not owned
    float defaultMix;
    skMixFrom* entries;  // the mix table, newest first
};
skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData);
void skAnimationStateData_dispose(skAnimationStateData* self);
void skAnimationStateData_setMix(skAnimationStateData* self, skAnimation* from, skAnimation* to, float duration);
// Nothing when either name is not found.
void skAnimationStateData_setMixByName(skAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from, const skAnimation* to);

struct skTrackEntry {
    skAnimationState* state;
    skTrackEntry* next;      // queued to follow this one
    skTrackEntry* previous;  // being mixed out under this one
    skAnimation* animation;
    int loop;
    float delay, time, lastTime, endTime, timeScale;
    skAnimationStateListener listener;
    float mixTime, mixDuration, mix;
    void* rendererObject;
};

struct skAnimationState {
    skAnimationStateData* data;  // not owned
    float timeScale;
    skAnimationStateListener listener;
    int tracksCount;
    skTrackEntry** tracks;
    void* rendererObject;
    skEvent** events;  // kMaxEventsPerApply entries, shared by the tracks
    skTrackEntry* (*createTrackEntry)(skAnimationState* self);
    void (*disposeTrackEntry)(skTrackEntry* entry);
    // Counts the changes of each track's entry, so that a notification can
    // tell whether a listener replaced the entry it was called for.
    unsigned* trackChanges;
};

skAnimationState* skAnimationState_create(skAnimationStateData* data);
void skAnimationState_dispose(skAnimationState* self);
// The default entry routines.
skTrackEntry* _skTrackEntry_create(skAnimationState* state);
void _skTrackEntry_dispose(skTrackEntry* entry);

void skAnimationState_update(skAnimationState* self, float delta);
void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton);
void skAnimationState_clearTracks(skAnimationState* self);
void skAnimationState_clearTrack(skAnimationState* self, int trackIndex);
// Track indexes run from 0 to kMaxTracks - 1.
constexpr int kMaxTracks = 1024;

// The new entry; null (nothing changes) for a track index out of range or a
// null animation.
skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation, int loop);
skTrackEntry* skAnimationState_addAnimation(skAnimationState* self, int trackIndex, skAnimation* animation, int loop,
                                            float delay);
skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex);

}  // namespace skel
