/*
 * Holds the one journal, built on the first call to shared().
 */
#include "app/CallJournal.h"

namespace platform {

CallJournal& CallJournal::shared() {
    static CallJournal journal;
    return journal;
}

}  // namespace platform
