/*
 * Runs a small state machine whose state picks the label's text and decides whether a start is
 * accepted. beginRefreshing moves from Idle to Refreshing and runs the action; endRefreshing,
 * called later by the owner, moves back. The header and footer differ in height and titles, and
 * the footer can also enter a third state that blocks starts.
 */
#include "views/RefreshViews.h"

namespace platform::ui {

RefreshComponent::RefreshComponent(double height) {
    setFrame({0, 0, 0, height});
    _label = Label::create({0, 0, 0, height});
    _label->setTextAlignment(TextAlignment::Center);
    addSubview(_label.get());
}

void RefreshComponent::setTitle(const std::string& text, State state) {
    _titles[state] = text;
    if (state == _state) _label->setText(text);
}

const std::string& RefreshComponent::title(State state) const {
    // Static, so the reference returned for a state without a title stays valid.
    static const std::string none;
    auto found = _titles.find(state);
    return found == _titles.end() ? none : found->second;
}

void RefreshComponent::setState(State state) {
    _state = state;
    _label->setText(title(state));
}

void RefreshComponent::beginRefreshing() {
    if (_state != State::Idle) return;
    // Set before the action runs, so a nested beginRefreshing returns at once and an endRefreshing
    // inside the action takes effect.
    setState(State::Refreshing);
    // The action may end the refresh or drop this view: hold it meanwhile.
    ge::RefPtr<RefreshComponent> self(this);
    // Runs a copy, so the action may replace refreshingAction meanwhile.
    if (auto action = refreshingAction) action();
}

void RefreshComponent::endRefreshing() {
    // NoMoreData is left alone, so a late end does not reopen the footer.
    if (_state == State::Refreshing) setState(State::Idle);
}

RefreshHeader::RefreshHeader() : RefreshComponent(kHeight) {
    setTitle("下拉可以刷新", State::Idle);
    setTitle("正在刷新数据中...", State::Refreshing);
}

ge::RefPtr<RefreshHeader> RefreshHeader::create(std::function<void()> action) {
    auto header = make<RefreshHeader>();
    header->refreshingAction = std::move(action);
    return header;
}

RefreshFooter::RefreshFooter() : RefreshComponent(kHeight) {
    setTitle("点击或上拉加载更多", State::Idle);
    setTitle("正在加载更多的数据...", State::Refreshing);
    setTitle("已经全部加载完毕", State::NoMoreData);
}

ge::RefPtr<RefreshFooter> RefreshFooter::create(std::function<void()> action) {
    auto footer = make<RefreshFooter>();
    footer->refreshingAction = std::move(action);
    return footer;
}

void RefreshFooter::endRefreshingWithNoMoreData() { setState(State::NoMoreData); }

void RefreshFooter::resetNoMoreData() { setState(State::Idle); }

}  // namespace platform::ui
