#pragma once
// Pull-to-refresh views of a table (TableView::setRefreshHeader/Footer).
// The header starts refreshing when the list is pulled down past it and let
// go; the footer starts when the list is scrolled to its end. A start runs
// the refreshing action once; the owner ends the refresh when its load is
// done. A footer told there is no more data shows that and starts no more
// until it is reset.
#include <functional>
#include <map>
#include <string>

#include "views/Controls.h"

namespace platform::ui {

class RefreshComponent : public View {
public:
    enum class State { Idle, Refreshing, NoMoreData };

    State state() const { return _state; }
    bool isRefreshing() const { return _state == State::Refreshing; }
    // Run on every start.
    std::function<void()> refreshingAction;
    // Starts refreshing, unless refreshing already or out of data.
    void beginRefreshing();
    void endRefreshing();
    // The label that shows the state's text.
    Label* stateLabel() const { return _label.get(); }
    // The text shown in a state.
    void setTitle(const std::string& text, State state);
    const std::string& title(State state) const;

protected:
    explicit RefreshComponent(double height);
    void setState(State state);

private:
    State _state = State::Idle;
    std::map<State, std::string> _titles;
    ge::RefPtr<Label> _label;
};

class RefreshHeader : public RefreshComponent {
public:
    static constexpr double kHeight = 54;
    static ge::RefPtr<RefreshHeader> create(std::function<void()> action);
    RefreshHeader();
    const char* kindName() const override { return "RefreshHeader"; }
};

class RefreshFooter : public RefreshComponent {
public:
    static constexpr double kHeight = 44;
    static ge::RefPtr<RefreshFooter> create(std::function<void()> action);
    RefreshFooter();
    const char* kindName() const override { return "RefreshFooter"; }
    // Ends a refresh (if any) and shows that every page is loaded.
    void endRefreshingWithNoMoreData();
    // Back to idle, ready to load (from no more data, or from a load the
    // owner dropped).
    void resetNoMoreData();
};

}  // namespace platform::ui
