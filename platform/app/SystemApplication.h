#pragma once
// The phone's application object as the shell and the device services see
// it: the idle-timer flag, the interface orientation, opening URLs and ending
// the process. Nothing here acts on the desktop: URLs are recorded and
// answered as configured, so tests can look at what was asked.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Interface orientations, with the system's values.
enum class InterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// Orientation masks: 1 << orientation.
constexpr unsigned int kOrientationMaskPortrait = 1u << 1;
constexpr unsigned int kOrientationMaskPortraitUpsideDown = 1u << 2;
constexpr unsigned int kOrientationMaskLandscapeRight = 1u << 3;
constexpr unsigned int kOrientationMaskLandscapeLeft = 1u << 4;
constexpr unsigned int kOrientationMaskAll = kOrientationMaskPortrait | kOrientationMaskPortraitUpsideDown |
                                             kOrientationMaskLandscapeRight | kOrientationMaskLandscapeLeft;

// The URL that opens the app's page of the system settings.
constexpr const char* kOpenSettingsURLString = "app-settings:";

class SystemApplication {
public:
    static SystemApplication& shared();

    bool isIdleTimerDisabled() const { return _idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { _idleTimerDisabled = disabled; }

    InterfaceOrientation statusBarOrientation() const { return _orientation; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { _orientation = orientation; }
    bool isStatusBarHidden() const { return _statusBarHidden; }
    void setStatusBarHidden(bool hidden, bool /*animated*/) { _statusBarHidden = hidden; }

    // Whether the application offers openURL at all (old systems did not).
    bool respondsToOpenURL() const { return _respondsToOpenURL; }
    void setRespondsToOpenURL(bool responds) { _respondsToOpenURL = responds; }
    // Records the URL when the opening policy allows it (URLOpenPolicy.h);
    // the answer is the configured one, false for a refused URL.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return _openedURLs; }
    void setOpenURLAnswer(bool answer) { _openURLAnswer = answer; }
    // Whether an installed app takes the URL's scheme (letter case aside):
    // "http" and "https" unless configured otherwise.
    bool canOpenURL(const std::string& url) const;
    void setInstalledSchemes(std::set<std::string> schemes) { _installedSchemes = std::move(schemes); }

    // Ends the process with the status through the terminate handler
    // (std::exit unless a test installed another).
    void terminate(int status);
    void setTerminateHandler(std::function<void(int)> handler) { _terminate = std::move(handler); }

    // Back to the state of a fresh process.
    void reset();

private:
    SystemApplication() { reset(); }

    bool _idleTimerDisabled = false;
    bool _statusBarHidden = false;
    InterfaceOrientation _orientation = InterfaceOrientation::Portrait;
    bool _respondsToOpenURL = true;
    bool _openURLAnswer = true;
    std::vector<std::string> _openedURLs;
    std::set<std::string> _installedSchemes;
    std::function<void(int)> _terminate;
};

}  // namespace platform
