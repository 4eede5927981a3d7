#pragma once
// The game's run-time configuration: the "init_cfg" object of "config.json"
// (looked up through the file search paths) with the first view's size and
// name, the entry script and the orientation. Keys and defaults:
//   "width", "height"  1136, 640  (the view made when the shell has none)
//   "name"             "ge-client"
//   "entry"            "src/main.lua"
//   "isLandscape"      false
// A missing file gives the defaults; a malformed file, or a key of the wrong
// kind, gives the defaults for what it cannot use, with a log line.
// Main thread only.
#include <string>

#include "core/math/Geometry.h"

class RuntimeConfig {
public:
    static constexpr const char* kFileName = "config.json";
    static constexpr const char* kSection = "init_cfg";
    static constexpr float kDefaultViewWidth = 1136;
    static constexpr float kDefaultViewHeight = 640;
    static constexpr const char* kDefaultViewName = "ge-client";
    static constexpr const char* kDefaultEntryFile = "src/main.lua";

    // Made and read on first use.
    static RuntimeConfig* getInstance();
    static void destroyInstance();

    const ge::Size& getInitViewSize() const { return _initViewSize; }
    const std::string& getViewName() const { return _viewName; }
    const std::string& getEntryFile() const { return _entryFile; }
    bool isLandscape() const { return _landscape; }

    // Takes what it can use from the text of a configuration file.
    void parse(const std::string& text);

private:
    RuntimeConfig() = default;

    ge::Size _initViewSize{kDefaultViewWidth, kDefaultViewHeight};
    std::string _viewName = kDefaultViewName;
    std::string _entryFile = kDefaultEntryFile;
    bool _landscape = false;
};
