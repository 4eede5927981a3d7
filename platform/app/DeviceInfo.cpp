/*
 * Answers questions about the device from the system and holds the one shared, changeable record
 * of configured values. The vendor identifier comes from a private file, or is made anew when that
 * file has no usable one.
 */
#include "app/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "foundation/Crypto.h"
#include "foundation/PrivateFiles.h"

namespace platform {

DeviceInfo& DeviceInfo::current() {
    static DeviceInfo info;
    return info;
}

std::string DeviceInfo::identifierForVendor() {
    std::string folder = files::privateFolder("device");
    std::string path = folder + "identifier-for-vendor";
    // Only the length is checked: a file of any other size than 36 bytes counts as absent.
    if (auto stored = files::readFile(path); stored && stored->size() == 36) return *stored;
    std::string made = crypto::newUUID();
    if (files::ensurePrivateFolder(folder)) files::writePrivateFile(path, made);
    return made;
}

std::string DeviceInfo::machine() {
    struct utsname name {};
    return ::uname(&name) == 0 ? name.machine : "";
}

unsigned long long DeviceInfo::physicalMemory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which the unsigned cast would turn into a huge number, hence
    // the checks first.
    return pages > 0 && pageSize > 0 ? static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)
                                     : 0;
}

}  // namespace platform
