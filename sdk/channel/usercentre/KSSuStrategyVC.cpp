#include "channel/usercentre/KSSuStrategyVC.h"

#include "channel/usercentre/KSArticleListVC.h"

namespace ui = platform::ui;

void KSSuStrategyVC::addVcs() {
    addPage(ui::make<KSStrategyVC>().get());
    // The reviews page.
    auto reviews = ui::ViewController::create();
    reviews->navigationItem().title = "评论";
    addPage(reviews.get());
}
