#pragma once
// Animations of a skel skeleton: named lists of timelines, each keying one
// property of a bone, slot or IK constraint (or the draw order, or events)
// over time. Applying an animation at a time poses a skeleton instance and
// collects the events fired since the previous time; mixing applies it with
// a weight so that two animations can cross-fade.
#include "editor-support/skel/Skeleton.h"

namespace skel {

// The events output of an apply holds this many entries; events past them
// in one apply are dropped.
constexpr int kMaxEventsPerApply = 64;

enum skTimelineType { SK_TIMELINE_SCALE = 0, SK_TIMELINE_ROTATE = 1, SK_TIMELINE_TRANSLATE = 2,
                      SK_TIMELINE_COLOR = 3, SK_TIMELINE_ATTACHMENT = 4, SK_TIMELINE_EVENT = 5,
                      SK_TIMELINE_DRAWORDER = 6, SK_TIMELINE_FFD = 7, SK_TIMELINE_IKCONSTRAINT = 8 };

struct skTimeline {
    int type;
    void (*apply)(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time, skEvent** firedEvents,
                  int* eventsCount, float alpha);
    void (*dispose)(skTimeline* self);
};
void skTimeline_dispose(skTimeline* self);
// `firedEvents` holds kMaxEventsPerApply entries (or is null).
void skTimeline_apply(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                      skEvent** firedEvents, int* eventsCount, float alpha);

// Curves: 19 floats per frame but the last: the kind of the segment to the
// next frame (0 linear, 1 stepped, 2 bezier), then 9 sampled points.
struct skCurveTimeline {
    skTimeline super;
    float* curves;
    int framesCount;  // floats in frames
    float* frames;
};
void skCurveTimeline_setLinear(skCurveTimeline* self, int frameIndex);
void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex);
void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2);
float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int frameIndex, float percent);

// Rotate (time, angle), translate and scale (time, x, y).
struct skBoneTimeline {
    skCurveTimeline super;
    int boneIndex;
};
skBoneTimeline* skRotateTimeline_create(int framesCount);
void skRotateTimeline_setFrame(skBoneTimeline* self, int frameIndex, float time, float angle);
skBoneTimeline* skTranslateTimeline_create(int framesCount);
skBoneTimeline* skScaleTimeline_create(int framesCount);
void skTranslateTimeline_setFrame(skBoneTimeline* self, int frameIndex, float time, float x, float y);

// time, r, g, b, a
struct skColorTimeline {
    skCurveTimeline super;
    int slotIndex;
};
skColorTimeline* skColorTimeline_create(int framesCount);
void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a);

struct skAttachmentTimeline {
    skTimeline super;
    int framesCount;
    float* frames;  // time
    int slotIndex;
    const char** attachmentNames;
};
skAttachmentTimeline* skAttachmentTimeline_create(int framesCount);
void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName);

struct skEventTimeline {
    skTimeline super;
    int framesCount;
    float* frames;
    skEvent** events;
};
skEventTimeline* skEventTimeline_create(int framesCount);
// Takes the event.
void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event);

struct skDrawOrderTimeline {
    skTimeline super;
    int framesCount;
    float* frames;
    const int** drawOrders;  // per frame slotsCount setup indexes, or null for the setup order
    int slotsCount;
};
skDrawOrderTimeline* skDrawOrderTimeline_create(int framesCount, int slotsCount);
// Copies slotsCount indexes (each must lie in 0 .. slotsCount - 1), or null.
void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);

struct skFFDTimeline {
    skCurveTimeline super;
    int frameVerticesCount;
    const float** frameVertices;
    int slotIndex;
    skAttachment* attachment;  // not owned
};
skFFDTimeline* skFFDTimeline_create(int framesCount, int frameVerticesCount);
void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices);

// time, mix, bendDirection
struct skIkConstraintTimeline {
    skCurveTimeline super;
    int ikConstraintIndex;
};
skIkConstraintTimeline* skIkConstraintTimeline_create(int framesCount);
void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

struct skAnimation {
    const char* name;
    float duration;
    int timelinesCount;
    int timelinesCapacity;
    skTimeline** timelines;
};
skAnimation* skAnimation_create(const char* name, int timelinesCapacity);
void skAnimation_dispose(skAnimation* self);
// Takes the timeline; false (and the timeline disposed) when the animation is full.
bool skAnimation_addTimeline(skAnimation* self, skTimeline* timeline);
void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEvent** events, int* eventsCount);
void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEvent** events, int* eventsCount, float alpha);

}  // namespace skel
