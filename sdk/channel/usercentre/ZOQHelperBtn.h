#pragma once
// The floating button shown over the game after a login, and the
// online-time timer. The button rests half hidden at an edge; a drag moves
// it and on release it snaps to an edge within 60 points; a tap opens the
// user centre. Every 120 seconds (the first report 120 s after the start)
// the online time goes to the server; when the server refuses more play, a
// stop view covers the game and its button logs the player out (-9).
// There is one timer: starting it again replaces the running one.
#include <functional>
#include <optional>
#include <string>

#include "views/Clock.h"
#include "views/Controls.h"
#include "views/Window.h"

class ZOQHelperBtn : public platform::ui::Button {
public:
    using FailedBlock = std::function<void(const std::optional<std::string>& message, const std::string& code)>;

    static ZOQHelperBtn* shared();
    static void show();
    static void hide();
    // Drops the shared button (tests; a new one is made on the next use).
    static void destroyShared();

    ZOQHelperBtn();
    ~ZOQHelperBtn() override;

    void startTimer();
    // Cancels the running timer, if any.
    void stopTimer();
    bool hasTimer() const { return _timer != nullptr; }

    int status() const { return _status; }
    void setStatus(int status);
    int btnAnimations() const { return _btnAnimations; }
    int screenFlag() const { return _screenFlag; }
    bool isMoving() const { return _isMoving; }
    int touchCount() const { return _touchCount; }
    const std::string& imageName() const { return _imageName; }
    double keyWindowWidth() const { return _width; }
    double keyWindowHeight() const { return _height; }

    FailedBlock failedBlock;
    // Replaces the user centre that a tap opens (tests); the button hides
    // while it is open.
    static std::function<void()>& userCentreOpener();
    // The window of the open user centre, or null.
    platform::ui::Window* keyWindow() const { return _keyWindow.get(); }
    // Fades the user centre's window out over 0.3 s, then removes it.
    void destoryWindow();

    void touchesMoved(const platform::ui::Touch& touch) override;
    // Touch-up inside: a release after a drag snaps, otherwise it is a tap.
    void endDo();
    int checkingDirection() const;
    void startAnimation(int direction);

private:
    void recordScreenStatus();
    void moveWhenTouchToChangesStatus();
    void starMoveToCenter(platform::ui::Point point);
    void useImage(const std::string& name, double rightInset, double leftInset);
    void requestTimer();
    void doShowHelperVC();
    void destoryWindowNow();

    double _width = 0, _height = 0;
    int _status = 0;
    int _btnAnimations = 4;
    int _screenFlag = 0;
    bool _isMoving = false;
    int _touchCount = 0;
    std::string _imageName;
    ge::RefPtr<platform::ui::Timer> _timer;
    ge::RefPtr<platform::ui::Window> _keyWindow;
};

// The stop view: a message over the whole screen and one button that runs
// backBlock and then removes the view.
class KSGameOverView : public platform::ui::View {
public:
    static ge::RefPtr<KSGameOverView> create(const platform::ui::Rect& frame, const std::optional<std::string>& text);
    KSGameOverView(const platform::ui::Rect& frame, const std::optional<std::string>& text);
    void doBtnClick();

    std::optional<std::string> text;
    std::function<void()> backBlock;
    platform::ui::Label* showL() const { return _body.get(); }
    platform::ui::Button* confirmButton() const { return _confirm.get(); }

private:
    ge::RefPtr<platform::ui::Label> _body;
    ge::RefPtr<platform::ui::Button> _confirm;
};
