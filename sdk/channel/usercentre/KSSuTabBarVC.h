#pragma once
// The user centre: five tabs (my account, welfare, tasks, guides, customer
// service), each in a KSNavigationController. It is closed only through its
// own paths, each reported to the floating button: logout (logoutBlock),
// back (backBlock(true)), and the stop view's "kREVIDNotiViewDestoryed"
// (backBlock(false)). A dismissal asked of it otherwise closes only what it
// presents.
#include <functional>
#include <memory>
#include <string>

#include "views/TabBarController.h"

class KSSuTabBarVC : public platform::ui::TabBarController {
public:
    static constexpr const char* kViewDestroyedNotification = "kREVIDNotiViewDestoryed";

    KSSuTabBarVC();
    ~KSSuTabBarVC() override;
    const char* className() const override { return "KSSuTabBarVC"; }
    void viewDidLoad() override;

    bool isShouldDismiss = false;
    std::function<void()> logoutBlock;
    std::function<void(bool showButton)> backBlock;

    bool dismissViewController(bool animated, std::function<void()> completion = nullptr) override;
    void doViewDestoryed();
    // The first tab's two ways out (and a tab page's own back button).
    void closeByLogout();
    void closeByBack();

    bool shouldAutorotate() const override { return false; }
    unsigned int preferredInterfaceOrientationForPresentation() const override;

    // The task page's and the service page's addresses, as the tabs got them.
    const std::string& taskURL() const { return _taskURL; }
    const std::string& serviceURL() const { return _serviceURL; }

    // The task page's address for the time stamp `loginTime`: signed with
    // the task-page key of the settings.
    static std::string taskAddress(const std::string& loginTime);
    static std::string serviceAddress();

private:
    void addChildVcs();
    void addChildViewController(platform::ui::ViewController* controller, const std::string& title,
                                const std::string& image, const std::string& selectedImage);
    void closeThen(std::function<void()> after);

    std::string _taskURL, _serviceURL;
    // The first tab's blocks hold the tab bar only through this.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
