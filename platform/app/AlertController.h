#pragma once
// System alerts as recorded prompts. The shell builds an alert with buttons
// and presents it; nothing is drawn: the presenter keeps the alerts on
// screen so that tests (or a console) can read them and press a button.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Ref.h"

namespace platform {

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;
};

class AlertController : public ge::Ref {
public:
    static AlertController* create(const std::string& title, const std::string& message);

    void addAction(AlertAction action) { _actions.push_back(std::move(action)); }
    const std::string& title() const { return _title; }
    const std::string& message() const { return _message; }
    const std::vector<AlertAction>& actions() const { return _actions; }
    // Text fields under the message (an alert's prompt): their placeholders
    // and what the player typed.
    void addTextField(const std::string& placeholder) { _fields.push_back({placeholder, {}}); }
    size_t textFieldCount() const { return _fields.size(); }
    const std::string& textFieldPlaceholder(size_t index) const { return _fields.at(index).first; }
    // "" for a field that is not there.
    std::string textFieldText(size_t index) const { return index < _fields.size() ? _fields[index].second : std::string(); }
    bool setTextFieldText(size_t index, const std::string& text) {
        if (index >= _fields.size()) return false;
        _fields[index].second = text;
        return true;
    }

private:
    AlertController() = default;
    std::string _title;
    std::string _message;
    std::vector<AlertAction> _actions;
    std::vector<std::pair<std::string, std::string>> _fields;  // (placeholder, text)
};

// Presents alerts over the app's root view controller.
class AlertPresenter {
public:
    static AlertPresenter& shared();

    // Keeps the alert on screen (retained) until it is dismissed.
    void present(AlertController* alert, bool animated);
    // Nothing when the alert is not on screen.
    void dismiss(AlertController* alert, bool animated);

    // The alerts on screen, oldest first.
    const std::vector<AlertController*>& visibleAlerts() const { return _visible; }
    AlertController* topAlert() const { return _visible.empty() ? nullptr : _visible.back(); }
    int presentedCount() const { return _presentedCount; }

    // What a tap on a button does: the alert goes away, then the button's
    // handler runs. False when no alert is on screen or no such button.
    bool tapButton(size_t index);
    bool tapButton(const std::string& title);

    // Dismisses everything and forgets the count.
    void reset();

private:
    AlertPresenter() = default;
    std::vector<AlertController*> _visible;
    int _presentedCount = 0;
};

}  // namespace platform
