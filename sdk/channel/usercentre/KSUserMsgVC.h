#pragma once
// The message centre, "消息中心": the player's platform messages
// ("Mynews/listnews", paged by the footer; no pull-down header), each with
// its title, time, preview and an unread dot. A tap opens the message's web
// page; an unread message is then marked read on the server
// ("Mynews/news"), loses its dot and lets the opener lower its count.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "channel/usercentre/KSRefreshViewController.h"
#include "views/Controls.h"

// One message ("id" is read as msgId; every other key by its own name).
struct KSUserMsgModel {
    ge::Value msgId;
    std::string status, title, content, addtime, url;

    static KSUserMsgModel fromValue(const ge::Value& element);
    ge::Value toValue() const;
    // The read mark reads as true ("1", "Y", "t", ...).
    bool isRead() const;
};

class KSUserMsgCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSUserMsgCell";
    KSUserMsgCell();
    const char* kindName() const override { return "KSUserMsgCell"; }
    void setModel(const KSUserMsgModel& model);
    const KSUserMsgModel& model() const { return _model; }

    platform::ui::ImageView* iconView;
    platform::ui::Label *nameL, *timeL, *showL;
    platform::ui::View* pointView;

private:
    KSUserMsgModel _model;
};

class KSUserMsgVC : public KSRefreshViewController {
public:
    static constexpr const char* kListPath = "Mynews/listnews";
    static constexpr const char* kReadPath = "Mynews/news";

    KSUserMsgVC();
    ~KSUserMsgVC() override;
    const char* className() const override { return "KSUserMsgVC"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void tableViewDidTriggerHeaderRefresh() override { load(true); }
    void tableViewDidTriggerFooterRefresh() override { load(false); }

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;
    void didSelectRow(platform::ui::TableView* table, size_t row) override;

    // Tells the server that the row's message was read; on its yes the row
    // loses its dot and refreshBlock runs.
    void readNewsWithModel(const KSUserMsgModel& model, size_t row);

    // Called after each message that the server marked read.
    std::function<void()> refreshBlock;

protected:
    ge::Value rowFromReply(const ge::Value& element) override;

private:
    void load(bool first);
    void layoutTable();
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Messages whose read mark is on its way (by id).
    std::shared_ptr<std::set<std::string>> _pendingReads = std::make_shared<std::set<std::string>>();
};
