#pragma once
// The game's application object: it asks for the GL surface the game
// needs, prepares the file search paths and the script engine, and starts
// the entry script. Exactly one exists per process (the client's main makes
// it); it is the Application singleton.
#include <string>

#include "platform-linux/Application.h"
#include "runtime/RuntimeConfig.h"

class AppDelegate : public ge::Application {
public:
    // The entry script run at launch unless "config.json" names another.
    static constexpr const char* kEntryFile = RuntimeConfig::kDefaultEntryFile;
    // What scripts are told when the app leaves or re-enters the foreground.
    static constexpr const char* kEnterBackgroundChunk = "if __G__ONBACKGROUND__ then __G__ONBACKGROUND__(true) end";
    static constexpr const char* kEnterForegroundChunk = "if __G__ONBACKGROUND__ then __G__ONBACKGROUND__(false) end";

    AppDelegate();
    ~AppDelegate() override;

    // 8 bits each of red, green, blue and alpha; 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;
    // The first view (size and name from RuntimeConfig) when the shell made
    // none, writable folder first in the search paths, the Lua engine with
    // its modules and script key, the entry script. Always true: the frame loop
    // runs whatever the script did.
    bool applicationDidFinishLaunching() override;
    // The Lua engine with its modules and script key, ahead of the launch
    // (it needs no GL: the client makes it while the GL driver loads); the
    // launch then only runs the entry script. Without it the launch does all.
    void prepareScripts();
    // Stop and start the animation and tell the scripts; entering the
    // background also cancels the touches still down.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Whether the entry script failed at launch (unreadable, not compiling or
    // raising at its top level), and its error text with the traceback.
    bool entryScriptFailed() const { return _entryScriptFailed; }
    const std::string& entryScriptError() const { return _entryScriptError; }

private:
    bool _entryScriptFailed = false;
    std::string _entryScriptError;
};
