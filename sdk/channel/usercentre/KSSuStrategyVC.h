#pragma once
// The user centre's guides tab: the game's guides and its reviews, two
// pages under a segmented bar.
#include "channel/usercentre/KSPagedTabsVC.h"

class KSSuStrategyVC : public KSPagedTabsVC {
public:
    const char* className() const override { return "KSSuStrategyVC"; }

protected:
    std::string title() const override { return "攻略"; }
    std::vector<std::string> pageTitles() const override { return {"攻略", "评论"}; }
    double barWidth(double) const override { return 240; }
    void addVcs() override;
};
