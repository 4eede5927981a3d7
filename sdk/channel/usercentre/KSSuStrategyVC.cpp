/*
 * Adds the guides page and the reviews page, in the order of pageTitles().
 */
#include "channel/usercentre/KSSuStrategyVC.h"

#include "channel/usercentre/KSArticleListVC.h"
#include "channel/usercentre/KSPingVC.h"

namespace ui = platform::ui;

void KSSuStrategyVC::addVcs() {
    addPage(ui::make<KSStrategyVC>().get());
    addPage(ui::make<KSPingVC>().get());
}
