// The fuzzing harness of property lists, XML and binary, read as a dictionary and as an array.
#include "Harness.h"

GE_FUZZ_HARNESS(plist_values, "property lists, XML and binary, read as a dictionary and as an array", {{"plist/values.xml"}, {"plist/values.bplist"}, {"plist/hand.bplist"}, {"plist/shared-ok.bplist"}, {"plist/deep-ok.bplist"}, {"plist/array-root.xml"}}) {
    ge::fuzz::writeContent("fuzz.plist", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::readPlist("fuzz.plist");
    return 0;
}
