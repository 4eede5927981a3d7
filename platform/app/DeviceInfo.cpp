#include "app/DeviceInfo.h"

namespace platform {

DeviceInfo& DeviceInfo::current() {
    static DeviceInfo info;
    return info;
}

}  // namespace platform
