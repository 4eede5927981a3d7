/*
 * Plays queued animations on numbered tracks and cross-fades from an outgoing entry to its
 * successor. A frame runs skAnimationState_update, which advances the clocks and promotes queued
 * entries, then skAnimationState_apply, which poses the skeleton, sends events and stores
 * lastTime. Update decides from that stored lastTime, so without an apply in between neither the
 * queue nor the end of an animation moves on. A track owns its entry, the ones queued through next
 * and the one fading out through previous. Listeners run in the middle of this work and may change
 * tracks themselves, which trackChanges counts.
 */
#include "editor-support/skel/AnimationState.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/Log.h"

namespace skel {

// Mix duration for one target animation, in the list of the skMixFrom it is faded from. The
// animation is only referenced; disposing the table frees the nodes alone.
struct skMixTo {
    skAnimation* animation;
    float duration;
    skMixTo* next;
};

struct skMixFrom {
    skAnimation* animation;
    skMixTo* toEntries;
    skMixFrom* next;
};

namespace {


}  // namespace

// ---------------------------------------------------------------- mix durations

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData) {
    auto* self = newRecord<skAnimationStateData>();
    self->skeletonData = skeletonData;
    return self;
}

void skAnimationStateData_dispose(skAnimationStateData* self) {
    skMixFrom* from = self->entries;
    while (from) {
        skMixTo* to = from->toEntries;
        while (to) {
            skMixTo* next = to->next;
            _free(to);
            to = next;
        }
        skMixFrom* next = from->next;
        _free(from);
        from = next;
    }
    _free(self);
}

// The pair is directional: walk to run and run to walk are separate settings. There is one from
// node per outgoing animation and one to node per pair, so setting a pair again overwrites its
// duration.
void skAnimationStateData_setMix(skAnimationStateData* self, skAnimation* from, skAnimation* to, float duration) {
    skMixFrom* fromEntry = self->entries;
    while (fromEntry && fromEntry->animation != from) fromEntry = fromEntry->next;
    if (!fromEntry) {
        fromEntry = newRecord<skMixFrom>();
        fromEntry->animation = from;
        fromEntry->next = self->entries;
        self->entries = fromEntry;
    }
    for (skMixTo* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next) {
        if (toEntry->animation == to) {
            toEntry->duration = duration;
            return;
        }
    }
    auto* toEntry = newRecord<skMixTo>();
    toEntry->animation = to;
    toEntry->duration = duration;
    toEntry->next = fromEntry->toEntries;
    fromEntry->toEntries = toEntry;
}

void skAnimationStateData_setMixByName(skAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration) {
    skAnimation* from = skSkeletonData_findAnimation(self->skeletonData, fromName);
    skAnimation* to = skSkeletonData_findAnimation(self->skeletonData, toName);
    // An unknown name on either side leaves the table unchanged.
    if (!from || !to) return;
    skAnimationStateData_setMix(self, from, to, duration);
}

// A stored duration of 0 still wins over defaultMix, which makes it the way to force a hard cut
// for a single pair.
float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from, const skAnimation* to) {
    for (const skMixFrom* fromEntry = self->entries; fromEntry; fromEntry = fromEntry->next) {
        if (fromEntry->animation != from) continue;
        for (const skMixTo* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next) {
            if (toEntry->animation == to) return toEntry->duration;
        }
    }
    return self->defaultMix;
}

// ---------------------------------------------------------------- entries

skTrackEntry* _skTrackEntry_create(skAnimationState* state) {
    auto* entry = newRecord<skTrackEntry>();
    entry->state = state;
    entry->timeScale = 1;
    // Stands for "not applied yet". Being below an endTime of 0, it keeps update from clearing a
    // zero-length entry before its first apply, and lets that apply report it complete (-1 < 0 and
    // 0 >= 0).
    entry->lastTime = -1;
    entry->mix = 1;
    return entry;
}

void _skTrackEntry_dispose(skTrackEntry* entry) {
    // An entry owns the one it fades from, so whoever wants to keep that one must null this link
    // before disposing the entry.
    if (entry->previous) entry->state->disposeTrackEntry(entry->previous);
    _free(entry);
}

namespace {

void disposeEntry(skAnimationState* self, skTrackEntry* entry) { self->disposeTrackEntry(entry); }

// The entry and every entry queued after it.
void disposeQueue(skAnimationState* self, skTrackEntry* entry) {
    while (entry) {
        skTrackEntry* next = entry->next;
        disposeEntry(self, entry);
        entry = next;
    }
}

// Null means either an empty track or an index out of range; callers need not tell them apart.
skTrackEntry* trackAt(const skAnimationState* self, int index) {
    return index >= 0 && index < self->tracksCount ? self->tracks[index] : nullptr;
}

// The index must already be below tracksCount. The counter is bumped even when the pointer stays
// equal, since a new entry may be allocated at the address of a freed one.
void setTrack(skAnimationState* self, int index, skTrackEntry* entry) {
    self->tracks[index] = entry;
    ++self->trackChanges[index];
}

unsigned changesOf(const skAnimationState* self, int index) {
    return index < self->tracksCount ? self->trackChanges[index] : 0;
}

// Grows the tracks to hold `index`; false when it lies out of range.
bool expandToIndex(skAnimationState* self, int index) {
    if (index < 0 || index >= kMaxTracks) return false;
    if (index < self->tracksCount) return true;
    int count = index + 1;
    auto* tracks = static_cast<skTrackEntry**>(_calloc(static_cast<size_t>(count), sizeof(skTrackEntry*)));
    auto* changes = static_cast<unsigned*>(_calloc(static_cast<size_t>(count), sizeof(unsigned)));
    // Both arrays must exist before anything is replaced, so a failed allocation leaves the old
    // tracks and their count intact.
    if (!tracks || !changes) {
        _free(tracks);
        _free(changes);
        return false;
    }
    if (self->tracksCount > 0) {
        std::memcpy(tracks, self->tracks, sizeof(skTrackEntry*) * self->tracksCount);
        std::memcpy(changes, self->trackChanges, sizeof(unsigned) * self->tracksCount);
    }
    // Freed even when nothing was copied: skAnimationState_clearTracks sets the count to 0 but
    // leaves the arrays allocated.
    _free(self->tracks);
    _free(self->trackChanges);
    self->tracks = tracks;
    self->trackChanges = changes;
    self->tracksCount = count;
    return true;
}

// Notifies the entry's listener, then the state's. With `watch`, stops
// before the state's listener when the entry's listener changed the track,
// and tells whether the track is unchanged afterwards.
bool notify(skAnimationState* self, int index, skTrackEntry* entry, int type, skEvent* event, int loopCount,
            bool watch) {
    unsigned before = changesOf(self, index);
    auto unchanged = [&] { return !watch || (index < self->tracksCount && changesOf(self, index) == before); };
    if (entry->listener) {
        entry->listener(self, index, type, event, loopCount);
        // The listener may have caused the entry to be disposed, so from here on the entry must
        // not be touched.
        if (!unchanged()) return false;
    }
    if (self->listener) self->listener(self, index, type, event, loopCount);
    return unchanged();
}

// Ends the track's entry: the track is emptied first, so that a listener
// that changes the track during the end notification starts afresh.
void notifyEnd(skAnimationState* self, int index, skTrackEntry* entry) {
    setTrack(self, index, nullptr);
    notify(self, index, entry, SK_ANIMATION_END, nullptr, 0, false);
}

// Whole loops played: time 5 with endTime 2 gives 2. The negated comparisons also catch NaN, and
// the cap at INT_MAX avoids an undefined float to int conversion. A zero-length animation counts
// as one loop.
int loopCountOf(float time, float endTime) {
    if (!(endTime > 0)) return 1;
    float loops = time / endTime;
    if (!(loops < static_cast<float>(INT_MAX))) return INT_MAX;
    return loops < 0 ? 0 : static_cast<int>(loops);
}

// Makes `entry` the track's entry; false when it is not the track's entry
// afterwards (a start listener replaced it, which may have disposed it).
bool setCurrent(skAnimationState* self, int index, skTrackEntry* entry) {
    skTrackEntry* current = trackAt(self, index);
    if (current) {
        skTrackEntry* previous = current->previous;
        // Detached before the listeners run and before current may be disposed; otherwise
        // disposing current would also free previous, which the new entry may be about to take
        // over.
        current->previous = nullptr;
        current->next = nullptr;
        notifyEnd(self, index, current);
        if (skTrackEntry* replaced = trackAt(self, index)) {
            // A listener set the track while it ended: this change wins.
            ge::log("Skel: a listener changed track %d while its animation ended; the change is dropped", index);
            // The dropped entry and its queue are disposed without an end notification.
            setTrack(self, index, nullptr);
            disposeQueue(self, replaced);
        }
        entry->mixDuration = skAnimationStateData_getMix(self->data, current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // Only one outgoing entry is kept, so an interrupted fade keeps the side that
            // dominates. With mixDuration 0.4 and mixTime 0.1 the fade is at 0.25, so the older
            // entry stays and current goes; at mixTime 0.3 it is at 0.75 and current stays.
            if (previous && current->mixDuration > 0 && current->mixTime / current->mixDuration < 0.5f) {
                entry->previous = previous;
                disposeEntry(self, current);
            } else {
                entry->previous = current;
                if (previous) disposeEntry(self, previous);
            }
        } else {
            disposeEntry(self, current);
            if (previous) disposeEntry(self, previous);
        }
    }
    // A listener may have cleared every track while the old entry ended.
    if (!expandToIndex(self, index)) {
        disposeEntry(self, entry);
        return false;
    }
    // The entry's own next link is untouched, so the rest of a queue moves onto the track with it.
    setTrack(self, index, entry);
    return notify(self, index, entry, SK_ANIMATION_START, nullptr, 0, true);
}

// Goes through the createTrackEntry hook, so a replacement hook must return entries that the
// matching disposeTrackEntry can release.
skTrackEntry* newEntry(skAnimationState* self, skAnimation* animation, int loop) {
    skTrackEntry* entry = self->createTrackEntry(self);
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

}  // namespace

// ---------------------------------------------------------------- state

skAnimationState* skAnimationState_create(skAnimationStateData* data) {
    auto* self = newRecord<skAnimationState>();
    self->data = data;
    self->timeScale = 1;
    // Scratch buffer that each apply call fills per track, sized to the limit that the timelines
    // write up to.
    self->events = static_cast<skEvent**>(_calloc(kMaxEventsPerApply, sizeof(skEvent*)));
    self->createTrackEntry = _skTrackEntry_create;
    self->disposeTrackEntry = _skTrackEntry_dispose;
    return self;
}

void skAnimationState_dispose(skAnimationState* self) {
    _free(self->events);
    for (int i = 0; i < self->tracksCount; ++i) disposeQueue(self, self->tracks[i]);
    _free(self->tracks);
    _free(self->trackChanges);
    _free(self);
}

void skAnimationState_update(skAnimationState* self, float delta) {
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* current = self->tracks[i];
        if (!current) continue;
        current->time += delta * current->timeScale;
        if (skTrackEntry* previous = current->previous) {
            float previousDelta = delta * previous->timeScale;
            previous->time += previousDelta;
            // The fade runs on the outgoing entry's clock, so the timeScale of previous also sets
            // how fast the mix proceeds.
            current->mixTime += previousDelta;
        }
        if (skTrackEntry* next = current->next) {
            // The successor starts with the overshoot already played: lastTime 1.25 and delay 1
            // give it a time of 0.25. A negative result means that it is not due yet.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                current->next = nullptr;
                setCurrent(self, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            // Testing lastTime rather than time lets the final pose and the complete notification
            // go out first. An entry with a successor is not cleared here but holds its last pose
            // until the delay has passed.
            skAnimationState_clearTrack(self, i);
        }
    }
}

void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton) {
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* current = self->tracks[i];
        if (!current) continue;
        int eventsCount = 0;
        float time = current->time;
        if (!current->loop && time > current->endTime) time = current->endTime;
        if (skTrackEntry* previous = current->previous) {
            // A previous entry is set only together with a mixDuration above 0, which this
            // division relies on. For example, mixTime 0.1 of 0.4 with a mix of 1 gives 0.25.
            float alpha = current->mixTime / current->mixDuration * current->mix;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            // Poses the outgoing animation at full weight as the base that the current one is
            // mixed over. It gets no events array, so an animation that is fading out fires no
            // more events.
            skAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr,
                              nullptr);
            if (alpha >= 1) {
                alpha = 1;
                disposeEntry(self, previous);
                current->previous = nullptr;
            }
            skAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, self->events,
                            &eventsCount, alpha);
        } else if (current->mix == 1) {
            skAnimation_apply(current->animation, skeleton, current->lastTime, time, current->loop, self->events,
                              &eventsCount);
        } else {
            skAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, self->events,
                            &eventsCount, current->mix);
        }
        bool unchanged = true;
        for (int e = 0; e < eventsCount && unchanged; ++e)
            unchanged = notify(self, i, current, SK_ANIMATION_EVENT, self->events[e], 0, true);
        // A listener changed the track, so current may be gone; even lastTime must not be written.
        if (!unchanged) continue;
        bool complete;
        if (current->loop) {
            // A wrap shows as the position within the loop going backwards: with endTime 2, going
            // from 1.9 to 2.1 compares 1.9 with 0.1. With an endTime of 0, fmod yields NaN and the
            // entry never completes.
            complete = std::fmod(current->lastTime, current->endTime) > std::fmod(time, current->endTime);
        } else {
            complete = current->lastTime < current->endTime && time >= current->endTime;
        }
        if (complete && !notify(self, i, current, SK_ANIMATION_COMPLETE, nullptr,
                                loopCountOf(time, current->endTime), true))
            continue;
        // Stores the unclamped time, so a queued entry whose delay is longer than this animation
        // still becomes due.
        current->lastTime = current->time;
    }
}

void skAnimationState_clearTracks(skAnimationState* self) {
    for (int i = 0; i < self->tracksCount; ++i) skAnimationState_clearTrack(self, i);
    // What listeners queued while their tracks ended goes too.
    for (int i = 0; i < self->tracksCount; ++i) {
        if (skTrackEntry* left = self->tracks[i]) {
            setTrack(self, i, nullptr);
            disposeQueue(self, left);
        }
    }
    self->tracksCount = 0;
}

void skAnimationState_clearTrack(skAnimationState* self, int trackIndex) {
    skTrackEntry* current = trackAt(self, trackIndex);
    if (!current) return;
    // The entry is off the track but still alive while its listeners run; it and its queue are
    // disposed only afterwards.
    notifyEnd(self, trackIndex, current);
    disposeQueue(self, current);
}

skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop) {
    if (!animation || !expandToIndex(self, trackIndex)) return nullptr;
    if (skTrackEntry* current = self->tracks[trackIndex]) {
        // Queued entries never started, so they are dropped without any notification.
        disposeQueue(self, current->next);
        current->next = nullptr;
    }
    skTrackEntry* entry = newEntry(self, animation, loop);
    // When setCurrent fails, the new entry may already be freed, so the result is whatever the
    // track holds now, possibly null.
    return setCurrent(self, trackIndex, entry) ? entry : trackAt(self, trackIndex);
}

skTrackEntry* skAnimationState_addAnimation(skAnimationState* self, int trackIndex, skAnimation* animation, int loop,
                                            float delay) {
    if (!animation || !expandToIndex(self, trackIndex)) return nullptr;
    skTrackEntry* entry = newEntry(self, animation, loop);
    skTrackEntry* last = self->tracks[trackIndex];
    if (last) {
        while (last->next) last = last->next;
        last->next = entry;
    } else {
        // An empty track takes the entry directly, without setCurrent, so no start notification is
        // sent.
        setTrack(self, trackIndex, entry);
    }
    if (delay <= 0) {
        // A delay of 0 or less counts back from the end of the preceding entry, less the mix, so
        // that the fade finishes as that entry ends. With endTime 2 and a mix of 0.3, delay 0
        // becomes 1.7 and -0.5 becomes 1.2.
        if (last) delay += last->endTime - skAnimationStateData_getMix(self->data, last->animation, animation);
        else delay = 0;
    }
    entry->delay = delay;
    return entry;
}

skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex) {
    return trackAt(self, trackIndex);
}

}  // namespace skel
