/*
 * Poses a skeleton for a given time from keyed timelines and collects the events passed on the
 * way. An animation owns its timelines; skAnimation_mix wraps the times of a loop and hands them
 * to each timeline through the apply pointer its create function installed. Curve timelines keep
 * their keys in one flat float array, find the two keys around the time by binary search and ease
 * between them. A timeline is created with a fixed number of frames, filled through its setFrame
 * function and then applied. Keys must be in ascending time order, since the search relies on it
 * and nothing sorts them.
 */
#include "editor-support/skel/Animation.h"

#include <cmath>
#include <cstring>

namespace skel {
namespace {

// The samples are the inner points of the curve; its ends, (0, 0) and (1, 1), are implied and not
// stored.
constexpr int kCurveFloats = 19;  // kind, then 9 (x, y) samples
// Linear is 0 so that the zeroed memory from newFloats already means linear for a segment whose
// curve was not set.
constexpr float kCurveLinear = 0, kCurveStepped = 1, kCurveBezier = 2;
// Used as the time of a call that should run to the end of a timeline; keys are expected to lie
// before it.
constexpr float kAfterEverything = 2147483648.0f;


// The memory is zeroed and holds at least one float, so an empty timeline still gets a real block.
float* newFloats(int count) { return static_cast<float*>(_calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(float))); }

// Brings an angle difference into (-180, 180]; a value that is not finite
// gives 0 (an endless wrap loop otherwise).
float wrapDegrees(float amount) {
    // With infinity or NaN the formulas below would give NaN, which would then stick in the bone's
    // rotation.
    if (!std::isfinite(amount)) return 0;
    // Removes the full turns in one step: 730 gives ceil(550 / 360) = 2 turns and leaves 10, while
    // 350 gives one turn and leaves -10.
    if (amount > 180) amount -= 360 * std::ceil((amount - 180) / 360);
    else if (amount < -180) amount += 360 * std::ceil((-180 - amount) / 360);
    return amount;
}

float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

// The index (in floats) of the first frame after `target`, for
// first time <= target < last time.
int binarySearch(const float* values, int valuesLength, float target, int step) {
    // Works on frame numbers and multiplies by step only to read a time. The upper bound is the
    // last frame but one, because the answer is the frame after it at most.
    int low = 0, high = valuesLength / step - 2;
    if (high <= 0) return step;
    int current = high >> 1;
    while (true) {
        // Narrows to the last frame whose time is not after target. For times 0, 1, 2, 3 and
        // target 1.5 it ends at frame 1 and returns 2. Where several frames share the target's
        // time, the one after the last of them is returned.
        if (values[(current + 1) * step] <= target) low = current + 1;
        else high = current;
        if (low == high) return (low + 1) * step;
        current = (low + high) >> 1;
    }
}

// The frame at or before `time` among one-float frames.
int frameAt(const float* frames, int framesCount, float time) {
    // binarySearch needs a target before the last time, so the last frame is answered here.
    // Callers have already turned away times before the first frame.
    if (time >= frames[framesCount - 1]) return framesCount - 1;
    return binarySearch(frames, framesCount, time, 1) - 1;
}

// In a curve timeline framesCount counts floats, not frames: a rotate timeline of 4 frames holds
// 8. The attachment, event and draw order timelines count frames.
int curveFrames(const skCurveTimeline* self, int step) { return self->framesCount / step; }

// These pointers take the place of virtual functions. The functions behind them cast the
// skTimeline back to the full record, which relies on super being at the start of each record.
void initTimeline(skTimeline* self, int type,
                  void (*apply)(const skTimeline*, skSkeleton*, float, float, skEvent**, int*, float),
                  void (*dispose)(skTimeline*)) {
    self->type = type;
    self->apply = apply;
    self->dispose = dispose;
}

void initCurveTimeline(skCurveTimeline* self, int framesCount, int step) {
    int frames = framesCount > 0 ? framesCount : 0;
    // Curves belong to the gaps between frames, so 4 frames need 3 blocks of 19 floats, and a
    // single frame needs none.
    self->curves = newFloats((frames > 1 ? frames - 1 : 0) * kCurveFloats);
    self->framesCount = frames * step;
    self->frames = newFloats(self->framesCount);
}

// Serves the timelines that own nothing beyond these two arrays, and is the last step of
// disposeFFDTimeline. It frees the record itself, so it has to come last.
void disposeCurveTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skCurveTimeline*>(timeline);
    _free(self->curves);
    _free(self->frames);
    _free(self);
}

// The interpolation step of the curve kinds: the frame after `time` (in
// floats) and the eased percent from the frame before it.
int interpolate(const skCurveTimeline* self, float time, int step, float* percent) {
    const float* frames = self->frames;
    // Requires first time <= time < last time, which callers ensure by handling both ends
    // themselves. Then the two frame times differ and the division below is sound.
    int frameIndex = binarySearch(frames, self->framesCount, time, step);
    float frameTime = frames[frameIndex];
    // Both differences are negative: for frames at 1 and 3 and a time of 1.5, 1 - (-1.5 / -2) =
    // 0.25.
    float raw = 1 - (time - frameTime) / (frames[frameIndex - step] - frameTime);
    *percent = skCurveTimeline_getCurvePercent(self, frameIndex / step - 1, clamp01(raw));
    return frameIndex;
}

// ---------------------------------------------------------------- bone timelines

void applyRotate(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*, float alpha) {
    const auto* self = reinterpret_cast<const skBoneTimeline*>(timeline);
    const float* frames = self->super.frames;
    int count = self->super.framesCount;
    // Before the first key the bone is left alone, so whatever pose it had shows through.
    if (count < 2 || time < frames[0] || self->boneIndex >= skeleton->bonesCount) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    float amount;
    if (time >= frames[count - 2]) {
        // The key is an offset from the setup rotation. The difference to the present rotation is
        // wrapped, so the bone turns the short way.
        amount = wrapDegrees(bone->data->rotation + frames[count - 1] - bone->rotation);
    } else {
        float percent;
        int frameIndex = interpolate(&self->super, time, 2, &percent);
        float previous = frames[frameIndex - 1];
        // Wrapping the step between keys keeps it short: from 170 to -170 the raw difference of
        // -340 becomes 20, and halfway gives 180 instead of 0.
        amount = wrapDegrees(frames[frameIndex + 1] - previous);
        amount = wrapDegrees(bone->data->rotation + (previous + amount * percent) - bone->rotation);
    }
    // amount is the distance still to go, so alpha 1 reaches the key's angle (up to full turns)
    // and a smaller alpha blends it with what earlier animations left.
    bone->rotation += amount * alpha;
}

// Translate and scale share the frame layout: the value at `time`.
bool sampleXY(const skBoneTimeline* self, float time, float* x, float* y) {
    const float* frames = self->super.frames;
    int count = self->super.framesCount;
    // On false x and y stay unset, so callers must return before reading them.
    if (count < 3 || time < frames[0]) return false;
    if (time >= frames[count - 3]) {
        *x = frames[count - 2];
        *y = frames[count - 1];
        return true;
    }
    float percent;
    int frameIndex = interpolate(&self->super, time, 3, &percent);
    // frameIndex points at the later frame's time; its x and y follow at +1 and +2, and those of
    // the earlier frame lie at -2 and -1.
    float previousX = frames[frameIndex - 2], previousY = frames[frameIndex - 1];
    *x = previousX + (frames[frameIndex + 1] - previousX) * percent;
    *y = previousY + (frames[frameIndex + 2] - previousY) * percent;
    return true;
}

void applyTranslate(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*,
                    float alpha) {
    const auto* self = reinterpret_cast<const skBoneTimeline*>(timeline);
    float x, y;
    // The index is tested first, so nothing is sampled for a bone this skeleton does not have.
    if (self->boneIndex >= skeleton->bonesCount || !sampleXY(self, time, &x, &y)) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    // Keys are offsets from the setup position: with a setup x of 10 and a key of 5 the target is
    // 15, and alpha 0.5 moves a bone at 11 to 13.
    bone->x += (bone->data->x + x - bone->x) * alpha;
    bone->y += (bone->data->y + y - bone->y) * alpha;
}

void applyScale(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*, float alpha) {
    const auto* self = reinterpret_cast<const skBoneTimeline*>(timeline);
    float x, y;
    if (self->boneIndex >= skeleton->bonesCount || !sampleXY(self, time, &x, &y)) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    // Keys are factors on the setup scale, not offsets: a setup scale of 2 and a key of 1.5 aim at
    // 3.
    bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

skBoneTimeline* createBoneTimeline(int framesCount, int type, int step,
                                   void (*apply)(const skTimeline*, skSkeleton*, float, float, skEvent**, int*, float)) {
    auto* self = newRecord<skBoneTimeline>();
    initTimeline(&self->super.super, type, apply, disposeCurveTimeline);
    initCurveTimeline(&self->super, framesCount, step);
    return self;
}

// ---------------------------------------------------------------- colour

void applyColor(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*, float alpha) {
    const auto* self = reinterpret_cast<const skColorTimeline*>(timeline);
    const float* frames = self->super.frames;
    int count = self->super.framesCount;
    if (count < 5 || time < frames[0] || self->slotIndex >= skeleton->slotsCount) return;
    float r, g, b, a;
    // Five floats a frame, time then r, g, b, a; count - 5 is the time of the last frame, whose
    // colour holds from there on.
    if (time >= frames[count - 5]) {
        r = frames[count - 4];
        g = frames[count - 3];
        b = frames[count - 2];
        a = frames[count - 1];
    } else {
        float percent;
        int i = interpolate(&self->super, time, 5, &percent);
        // i is the later frame's time, so the earlier colour is at i - 4 to i - 1 and the later
        // one at i + 1 to i + 4. All four channels share one eased percent.
        r = frames[i - 4] + (frames[i + 1] - frames[i - 4]) * percent;
        g = frames[i - 3] + (frames[i + 2] - frames[i - 3]) * percent;
        b = frames[i - 2] + (frames[i + 3] - frames[i - 2]) * percent;
        a = frames[i - 1] + (frames[i + 4] - frames[i - 1]) * percent;
    }
    skSlot* slot = skeleton->slots[self->slotIndex];
    // Unlike bone keys, colours are absolute and take no account of the setup colour. At full
    // alpha they are assigned, which leaves no rounding from the blend.
    if (alpha < 1) {
        slot->r += (r - slot->r) * alpha;
        slot->g += (g - slot->g) * alpha;
        slot->b += (b - slot->b) * alpha;
        slot->a += (a - slot->a) * alpha;
    } else {
        slot->r = r;
        slot->g = g;
        slot->b = b;
        slot->a = a;
    }
}

// ---------------------------------------------------------------- attachments

void applyAttachment(const skTimeline* timeline, skSkeleton* skeleton, float lastTime, float time, skEvent**,
                     int*, float) {
    const auto* self = reinterpret_cast<const skAttachmentTimeline*>(timeline);
    const float* frames = self->frames;
    // Attachments cannot be blended, so alpha is not used here.
    if (self->framesCount < 1 || self->slotIndex >= skeleton->slotsCount) return;
    if (time < frames[0]) {
        // Past the end of everything there is nothing left to apply (and the
        // call would come back here with the same times).
        if (lastTime > time && lastTime < kAfterEverything)
            applyAttachment(timeline, skeleton, lastTime, kAfterEverything, nullptr, nullptr, 0);
        return;
    }
    // A lastTime after time means the loop has started over. With -1 the test below lets through a
    // key from the start of the new pass.
    if (lastTime > time) lastTime = -1;
    int frameIndex = frameAt(frames, self->framesCount, time);
    // This key was set by an earlier call. Leaving now keeps an attachment that was changed since:
    // with a key at 1, going from 0.9 to 1.1 sets it, and going from 1.2 to 1.3 does nothing.
    if (frames[frameIndex] < lastTime) return;
    // A key without a name empties the slot.
    const char* name = self->attachmentNames[frameIndex];
    skSlot_setAttachment(skeleton->slots[self->slotIndex],
                         name ? skSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

void disposeAttachmentTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skAttachmentTimeline*>(timeline);
    // The names are copies made by skAttachmentTimeline_setFrame, hence freed here in spite of the
    // const.
    for (int i = 0; i < self->framesCount; ++i) _free(const_cast<char*>(self->attachmentNames[i]));
    _free(self->attachmentNames);
    _free(self->frames);
    _free(self);
}

// ---------------------------------------------------------------- events

void applyEvent(const skTimeline* timeline, skSkeleton* skeleton, float lastTime, float time, skEvent** firedEvents,
                int* eventsCount, float alpha) {
    const auto* self = reinterpret_cast<const skEventTimeline*>(timeline);
    // A caller that does not want events passes null, and the timeline is skipped.
    if (!firedEvents || !eventsCount || self->framesCount < 1) return;
    const float* frames = self->frames;
    int count = self->framesCount;
    // Fires the keys after lastTime up to and including time. When the loop wraps, with keys at 0,
    // 0.5 and 0.9, going from 0.8 to 0.1 fires 0.9 first and then 0.
    if (lastTime > time) {
        // The events after lastTime up to the end, then those from the start.
        // A lastTime past the end of everything has none after it (and the
        // call would come back here with the same times).
        if (lastTime < kAfterEverything)
            applyEvent(timeline, skeleton, lastTime, kAfterEverything, firedEvents, eventsCount, alpha);
        lastTime = -1;
    } else if (lastTime >= frames[count - 1]) {
        // The last key was already reached by an earlier call, and binarySearch below must not be
        // given a time at or past it.
        return;
    }
    if (time < frames[0]) return;
    int frameIndex;
    if (lastTime < frames[0]) {
        // Nothing has fired yet in this pass, so a key at exactly time 0 is included; this is why
        // a wrapped lastTime becomes -1.
        frameIndex = 0;
    } else {
        // The first key later than lastTime. A key exactly at lastTime fired in the call that
        // ended there and does not fire twice.
        frameIndex = binarySearch(frames, count, lastTime, 1);
        float frame = frames[frameIndex];
        while (frameIndex > 0 && frames[frameIndex - 1] == frame) --frameIndex;
    }
    for (; frameIndex < count && time >= frames[frameIndex]; ++frameIndex) {
        if (*eventsCount >= kMaxEventsPerApply) break;  // the output is full: the rest are dropped
        // The events stay owned by the timeline, so the receiver must not dispose them. The count
        // goes on from the caller's value, which lets several event timelines fill one array.
        firedEvents[(*eventsCount)++] = self->events[frameIndex];
    }
}

void disposeEventTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skEventTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        if (self->events[i]) skEvent_dispose(self->events[i]);
    }
    _free(self->events);
    _free(self->frames);
    _free(self);
}

// ---------------------------------------------------------------- draw order

void applyDrawOrder(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*, float) {
    const auto* self = reinterpret_cast<const skDrawOrderTimeline*>(timeline);
    if (self->framesCount < 1 || time < self->frames[0]) return;
    int frameIndex = frameAt(self->frames, self->framesCount, time);
    const int* order = self->drawOrders[frameIndex];
    // The timeline and the skeleton may differ in their number of slots; the smaller number keeps
    // the reads and writes inside both arrays.
    int slots = self->slotsCount < skeleton->slotsCount ? self->slotsCount : skeleton->slotsCount;
    if (!order) {
        // A frame without an order stands for the setup order, which is the order of the slots
        // array itself.
        if (slots > 0) std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(skSlot*) * slots);
        return;
    }
    for (int i = 0; i < slots; ++i) {
        int index = order[i];
        // Position i receives the slot with index order[i]: {2, 0, 1} draws slot 2 first. An index
        // out of range leaves the position as it was.
        if (index >= 0 && index < skeleton->slotsCount) skeleton->drawOrder[i] = skeleton->slots[index];
    }
}

void disposeDrawOrderTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skDrawOrderTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) _free(const_cast<int*>(self->drawOrders[i]));
    _free(self->drawOrders);
    _free(self->frames);
    _free(self);
}

// ---------------------------------------------------------------- deformation

void applyFFD(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*, float alpha) {
    const auto* self = reinterpret_cast<const skFFDTimeline*>(timeline);
    const float* frames = self->super.frames;
    int count = self->super.framesCount;
    if (count < 1 || self->slotIndex >= skeleton->slotsCount) return;
    skSlot* slot = skeleton->slots[self->slotIndex];
    // The vertices fit one attachment only. While the slot shows another one, this timeline must
    // not touch its buffer.
    if (slot->attachment != self->attachment) return;
    if (time < frames[0]) {
        // A count of zero marks the slot as having no deformed vertices; the buffer and its
        // capacity stay for later use.
        slot->attachmentVerticesCount = 0;
        return;
    }
    int n = self->frameVerticesCount;
    // The old values are not copied into the larger buffer. The count still differs from n at this
    // point, so the next step forces a full write.
    if (slot->attachmentVerticesCount < n && slot->attachmentVerticesCapacity < n) {
        _free(slot->attachmentVertices);
        slot->attachmentVertices = newFloats(n);
        slot->attachmentVerticesCapacity = n;
    }
    // A different count means the buffer holds no deformation of this size to blend from, so the
    // values are written outright.
    if (slot->attachmentVerticesCount != n) alpha = 1;
    slot->attachmentVerticesCount = n;
    float* out = slot->attachmentVertices;
    // A frame set without vertices reads as zeros.
    auto valueOf = [](const float* vertices, int i) { return vertices ? vertices[i] : 0.0f; };
    if (time >= frames[count - 1]) {
        const float* last = self->frameVertices[count - 1];
        for (int i = 0; i < n; ++i) {
            float value = valueOf(last, i);
            out[i] = alpha < 1 ? out[i] + (value - out[i]) * alpha : value;
        }
        return;
    }
    float percent;
    // With one float a frame, frameIndex is a frame number as well and indexes frameVertices
    // directly.
    int frameIndex = interpolate(&self->super, time, 1, &percent);
    const float* previous = self->frameVertices[frameIndex - 1];
    const float* next = self->frameVertices[frameIndex];
    for (int i = 0; i < n; ++i) {
        float from = valueOf(previous, i);
        float value = from + (valueOf(next, i) - from) * percent;
        out[i] = alpha < 1 ? out[i] + (value - out[i]) * alpha : value;
    }
}

void disposeFFDTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skFFDTimeline*>(timeline);
    // framesCount equals the number of frames here because the step is 1. The arrays go first,
    // since disposeCurveTimeline frees the record that points to them.
    for (int i = 0; i < self->super.framesCount; ++i) _free(const_cast<float*>(self->frameVertices[i]));
    _free(self->frameVertices);
    disposeCurveTimeline(timeline);
}

// ---------------------------------------------------------------- IK

void applyIkConstraint(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEvent**, int*,
                       float alpha) {
    const auto* self = reinterpret_cast<const skIkConstraintTimeline*>(timeline);
    const float* frames = self->super.frames;
    int count = self->super.framesCount;
    if (count < 3 || time < frames[0] || self->ikConstraintIndex >= skeleton->ikConstraintsCount) return;
    skIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    // Three floats a frame: time, mix, bend direction.
    if (time >= frames[count - 3]) {
        constraint->mix += (frames[count - 2] - constraint->mix) * alpha;
        // The direction is a choice, not an amount, so it is taken over whole whatever alpha is.
        constraint->bendDirection = static_cast<int>(frames[count - 1]);
        return;
    }
    float percent;
    int frameIndex = interpolate(&self->super, time, 3, &percent);
    float previousMix = frames[frameIndex - 2];
    float mix = previousMix + (frames[frameIndex + 1] - previousMix) * percent;
    constraint->mix += (mix - constraint->mix) * alpha;
    // Between two frames the bend direction of the earlier one holds until the later one is
    // reached; only the mix is eased.
    constraint->bendDirection = static_cast<int>(frames[frameIndex - 1]);
}

bool frameInRange(int frameIndex, int framesCount) { return frameIndex >= 0 && frameIndex < framesCount; }

}  // namespace

// ---------------------------------------------------------------- timelines

void skTimeline_dispose(skTimeline* self) { self->dispose(self); }

void skTimeline_apply(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                      skEvent** firedEvents, int* eventsCount, float alpha) {
    self->apply(self, skeleton, lastTime, time, firedEvents, eventsCount, alpha);
}

namespace {

// The number of segments (frames but the last) of a curve timeline.
int segments(const skCurveTimeline* self) {
    int step;
    // The step must match the one passed to initCurveTimeline. Translate, scale and IK share the
    // default of 3, so a new curve timeline with another frame size needs its own case here.
    switch (self->super.type) {
        case SK_TIMELINE_ROTATE: step = 2; break;
        case SK_TIMELINE_COLOR: step = 5; break;
        case SK_TIMELINE_FFD: step = 1; break;
        default: step = 3; break;
    }
    int frames = curveFrames(self, step);
    return frames > 1 ? frames - 1 : 0;
}

}  // namespace

void skCurveTimeline_setLinear(skCurveTimeline* self, int frameIndex) {
    // Writes the kind alone; samples from an earlier curve stay in the block but are not read. The
    // last frame starts no segment, so a call for it is ignored.
    if (frameInRange(frameIndex, segments(self))) self->curves[frameIndex * kCurveFloats] = kCurveLinear;
}

void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex) {
    // Makes the value hold until the next frame, as skCurveTimeline_getCurvePercent then returns
    // 0.
    if (frameInRange(frameIndex, segments(self))) self->curves[frameIndex * kCurveFloats] = kCurveStepped;
}

// Samples the cubic Bezier curve from (0, 0) to (1, 1) with control points (cx1, cy1) and (cx2,
// cy2) at t = 0.1 to 0.9. x is the share of time passed and y the share of the change made.
void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2) {
    if (!frameInRange(frameIndex, segments(self))) return;
    // Forward differences: the first, second and third difference for a step of 0.1 are worked out
    // once, and the loop then needs additions alone.
    constexpr float subdiv1 = 1.0f / 10, subdiv2 = subdiv1 * subdiv1, subdiv3 = subdiv2 * subdiv1;
    constexpr float pre1 = 3 * subdiv1, pre2 = 3 * subdiv2, pre4 = 6 * subdiv2, pre5 = 6 * subdiv3;
    float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    float dfx = cx1 * pre1 + tmp1x * pre2 + tmp2x * subdiv3, dfy = cy1 * pre1 + tmp1y * pre2 + tmp2y * subdiv3;
    float ddfx = tmp1x * pre4 + tmp2x * pre5, ddfy = tmp1y * pre4 + tmp2y * pre5;
    float dddfx = tmp2x * pre5, dddfy = tmp2y * pre5;
    // The curve starts at 0, so the first difference is also the first sample. Control points
    // (0.5, 0) and (0.5, 1) give (0.136, 0.028), then (0.248, 0.104).
    float x = dfx, y = dfy;
    float* curves = self->curves + frameIndex * kCurveFloats;
    curves[0] = kCurveBezier;
    for (int i = 1; i < kCurveFloats; i += 2) {
        curves[i] = x;
        curves[i + 1] = y;
        // The order matters: the first difference takes the second before the second takes the
        // third, or the later samples would leave the curve.
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int frameIndex, float percent) {
    // Without a segment of its own the percent passes through, as if linear.
    if (!frameInRange(frameIndex, segments(self))) return percent;
    const float* curves = self->curves + frameIndex * kCurveFloats;
    float type = curves[0];
    if (type == kCurveLinear) return percent;
    if (type == kCurveStepped) return 0;
    float x = 0;
    for (int i = 1; i < kCurveFloats; i += 2) {
        x = curves[i];
        // Takes the first sample at or past percent and draws a straight line from the one before
        // it, or from (0, 0). With the samples 0.136 and 0.248 above, 0.2 gives about 0.071.
        if (x >= percent) {
            float previousX = i == 1 ? 0 : curves[i - 2];
            float previousY = i == 1 ? 0 : curves[i - 1];
            // Two samples with the same x would divide by zero.
            if (x == previousX) return curves[i + 1];
            return previousY + (curves[i + 1] - previousY) * (percent - previousX) / (x - previousX);
        }
    }
    // Past the ninth sample the line runs on to the implied end at (1, 1).
    float y = curves[kCurveFloats - 1];
    if (x == 1) return y;
    return y + (1 - y) * (percent - x) / (1 - x);
}

skBoneTimeline* skRotateTimeline_create(int framesCount) {
    return createBoneTimeline(framesCount, SK_TIMELINE_ROTATE, 2, applyRotate);
}

// angle is relative to the setup rotation, in degrees. An index out of range is ignored, as in the
// other setFrame functions.
void skRotateTimeline_setFrame(skBoneTimeline* self, int frameIndex, float time, float angle) {
    if (!frameInRange(frameIndex, curveFrames(&self->super, 2))) return;
    self->super.frames[frameIndex * 2] = time;
    self->super.frames[frameIndex * 2 + 1] = angle;
}

skBoneTimeline* skTranslateTimeline_create(int framesCount) {
    return createBoneTimeline(framesCount, SK_TIMELINE_TRANSLATE, 3, applyTranslate);
}

skBoneTimeline* skScaleTimeline_create(int framesCount) {
    return createBoneTimeline(framesCount, SK_TIMELINE_SCALE, 3, applyScale);
}

// The frame layout is also that of a scale timeline, where x and y act as factors.
void skTranslateTimeline_setFrame(skBoneTimeline* self, int frameIndex, float time, float x, float y) {
    if (!frameInRange(frameIndex, curveFrames(&self->super, 3))) return;
    float* frame = self->super.frames + frameIndex * 3;
    frame[0] = time;
    frame[1] = x;
    frame[2] = y;
}

skColorTimeline* skColorTimeline_create(int framesCount) {
    auto* self = newRecord<skColorTimeline>();
    initTimeline(&self->super.super, SK_TIMELINE_COLOR, applyColor, disposeCurveTimeline);
    initCurveTimeline(&self->super, framesCount, 5);
    return self;
}

void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a) {
    if (!frameInRange(frameIndex, curveFrames(&self->super, 5))) return;
    float* frame = self->super.frames + frameIndex * 5;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

skAttachmentTimeline* skAttachmentTimeline_create(int framesCount) {
    auto* self = newRecord<skAttachmentTimeline>();
    initTimeline(&self->super, SK_TIMELINE_ATTACHMENT, applyAttachment, disposeAttachmentTimeline);
    self->framesCount = framesCount > 0 ? framesCount : 0;
    self->frames = newFloats(self->framesCount);
    // The names start as null, so a frame left unset empties its slot when applied. The extra
    // entry keeps the block from being empty.
    self->attachmentNames = static_cast<const char**>(_calloc(self->framesCount + 1, sizeof(char*)));
    return self;
}

void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName) {
    if (!frameInRange(frameIndex, self->framesCount)) return;
    self->frames[frameIndex] = time;
    // Frees the copy from an earlier call for the same frame; the caller keeps its own string.
    _free(const_cast<char*>(self->attachmentNames[frameIndex]));
    self->attachmentNames[frameIndex] = copyText(attachmentName);
}

skEventTimeline* skEventTimeline_create(int framesCount) {
    auto* self = newRecord<skEventTimeline>();
    initTimeline(&self->super, SK_TIMELINE_EVENT, applyEvent, disposeEventTimeline);
    self->framesCount = framesCount > 0 ? framesCount : 0;
    self->frames = newFloats(self->framesCount);
    self->events = static_cast<skEvent**>(_calloc(self->framesCount + 1, sizeof(skEvent*)));
    return self;
}

void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event) {
    if (!frameInRange(frameIndex, self->framesCount)) {
        // The timeline takes the event over even when the index is refused, so the caller must not
        // dispose it in either case.
        if (event) skEvent_dispose(event);
        return;
    }
    self->frames[frameIndex] = time;
    if (self->events[frameIndex]) skEvent_dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

skDrawOrderTimeline* skDrawOrderTimeline_create(int framesCount, int slotsCount) {
    auto* self = newRecord<skDrawOrderTimeline>();
    initTimeline(&self->super, SK_TIMELINE_DRAWORDER, applyDrawOrder, disposeDrawOrderTimeline);
    self->framesCount = framesCount > 0 ? framesCount : 0;
    self->frames = newFloats(self->framesCount);
    self->drawOrders = static_cast<const int**>(_calloc(self->framesCount + 1, sizeof(int*)));
    self->slotsCount = slotsCount;
    return self;
}

void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder) {
    if (!frameInRange(frameIndex, self->framesCount)) return;
    self->frames[frameIndex] = time;
    _free(const_cast<int*>(self->drawOrders[frameIndex]));
    self->drawOrders[frameIndex] = nullptr;
    // Null is kept as null, which applyDrawOrder reads as the setup order. Otherwise drawOrder
    // must hold slotsCount entries; they are copied and stay the caller's.
    if (drawOrder) {
        auto* copy = static_cast<int*>(_malloc(sizeof(int) * (self->slotsCount > 0 ? self->slotsCount : 1)));
        if (self->slotsCount > 0) std::memcpy(copy, drawOrder, sizeof(int) * self->slotsCount);
        self->drawOrders[frameIndex] = copy;
    }
}

skFFDTimeline* skFFDTimeline_create(int framesCount, int frameVerticesCount) {
    auto* self = newRecord<skFFDTimeline>();
    initTimeline(&self->super.super, SK_TIMELINE_FFD, applyFFD, disposeFFDTimeline);
    initCurveTimeline(&self->super, framesCount, 1);
    // Uses framesCount as set by initCurveTimeline, so a negative request has already become 0.
    self->frameVertices = static_cast<const float**>(_calloc(self->super.framesCount + 1, sizeof(float*)));
    self->frameVerticesCount = frameVerticesCount > 0 ? frameVerticesCount : 0;
    return self;
}

void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices) {
    if (!frameInRange(frameIndex, self->super.framesCount)) return;
    self->super.frames[frameIndex] = time;
    _free(const_cast<float*>(self->frameVertices[frameIndex]));
    self->frameVertices[frameIndex] = nullptr;
    // vertices must hold frameVerticesCount floats, which are copied. Null stays null and is
    // applied as zeros.
    if (vertices) {
        float* copy = newFloats(self->frameVerticesCount);
        if (self->frameVerticesCount > 0)
            std::memcpy(copy, vertices, sizeof(float) * static_cast<size_t>(self->frameVerticesCount));
        self->frameVertices[frameIndex] = copy;
    }
}

skIkConstraintTimeline* skIkConstraintTimeline_create(int framesCount) {
    auto* self = newRecord<skIkConstraintTimeline>();
    initTimeline(&self->super.super, SK_TIMELINE_IKCONSTRAINT, applyIkConstraint, disposeCurveTimeline);
    initCurveTimeline(&self->super, framesCount, 3);
    return self;
}

void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
    if (!frameInRange(frameIndex, curveFrames(&self->super, 3))) return;
    float* frame = self->super.frames + frameIndex * 3;
    frame[0] = time;
    frame[1] = mix;
    // Stored as a float beside time and mix, and turned back into an int when applied.
    frame[2] = static_cast<float>(bendDirection);
}

// ---------------------------------------------------------------- animations

skAnimation* skAnimation_create(const char* name, int timelinesCapacity) {
    auto* self = newRecord<skAnimation>();
    self->name = copyText(name);
    // The capacity is final: skAnimation_addTimeline does not enlarge the array.
    self->timelinesCapacity = timelinesCapacity > 0 ? timelinesCapacity : 0;
    self->timelines = static_cast<skTimeline**>(_calloc(self->timelinesCapacity + 1, sizeof(skTimeline*)));
    return self;
}

void skAnimation_dispose(skAnimation* self) {
    // Goes by the number added, not by the capacity, since the entries beyond it are null.
    for (int i = 0; i < self->timelinesCount; ++i) skTimeline_dispose(self->timelines[i]);
    _free(self->timelines);
    _free(const_cast<char*>(self->name));
    _free(self);
}

bool skAnimation_addTimeline(skAnimation* self, skTimeline* timeline) {
    if (self->timelinesCount >= self->timelinesCapacity) {
        // The animation takes the timeline over either way. On false it is already gone, and the
        // caller must not use it again.
        skTimeline_dispose(timeline);
        return false;
    }
    self->timelines[self->timelinesCount++] = timeline;
    return true;
}

void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEvent** events, int* eventsCount) {
    skAnimation_mix(self, skeleton, lastTime, time, loop, events, eventsCount, 1);
}

void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEvent** events, int* eventsCount, float alpha) {
    // A zero duration would make fmod return NaN.
    if (loop && self->duration != 0) {
        time = std::fmod(time, self->duration);
        // Both times are wrapped separately, and that is how timelines notice a new pass: with a
        // duration of 2, going from 3.9 to 5.3 becomes 1.9 to 1.3, a lastTime after time.
        lastTime = std::fmod(lastTime, self->duration);
    }
    // Timelines run in the order they were added, so where two set the same value the later one
    // has the last word.
    for (int i = 0; i < self->timelinesCount; ++i)
        skTimeline_apply(self->timelines[i], skeleton, lastTime, time, events, eventsCount, alpha);
}

}  // namespace skel
