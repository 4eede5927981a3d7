// Pictures from the local SDK server: PNGs are shown and kept, anything
// else (an error status, text, a huge body, another scheme) shows nothing,
// and a view shows only its latest address's picture.
#include "ScreensFixture.h"
#include "views/ImageLoader.h"

namespace screentest {
namespace {

using ImageLoading = ScreensFixture;

TEST_F(ImageLoading, PngsAreShownAndKeptOtherRepliesShowNothing) {
    const std::string png = solidPng(8, 6, 1, 2, 3);
    server.reply("/icons/a.png", {200, "image/png", png});
    server.reply("/icons/missing.png", {404, "text/plain", "no"});
    server.reply("/icons/text.png", {200, "text/plain", "not a picture"});
    server.reply("/icons/huge.png", {200, "image/png", png + std::string(ui::ImageLoader::kMaxBytes, 'x')});
    server.reply("/icons/cut.png", {200, "image/png", png, std::chrono::milliseconds(0), true});
    struct Case {
        std::string url;
        bool shown;
    } cases[] = {
        {server.baseURL() + "/icons/a.png", true},
        {server.baseURL() + "/icons/missing.png", false},
        {server.baseURL() + "/icons/text.png", false},
        {server.baseURL() + "/icons/huge.png", false},
        {server.baseURL() + "/icons/cut.png", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"not an address", false},
    };
    for (const Case& c : cases) {
        auto view = ui::RemoteImageView::create({0, 0, 42, 42});
        view->setImageURL(c.url);
        settle();
        EXPECT_EQ(view->image() != nullptr, c.shown) << c.url;
        if (c.shown) {
            EXPECT_EQ(view->image()->pixelWidth(), 8);
        }
    }
    // A kept picture shows at once, without another fetch.
    size_t fetches = ui::ImageLoader::shared().fetchCount();
    auto again = ui::RemoteImageView::create();
    again->setImageURL(cases[0].url);
    EXPECT_NE(again->image(), nullptr);
    EXPECT_EQ(ui::ImageLoader::shared().fetchCount(), fetches);
}

TEST_F(ImageLoading, AViewShowsOnlyItsLatestAddressAndFetchesAreShared) {
    server.reply("/icons/slow.png", {200, "image/png", solidPng(4, 4, 9, 9, 9), std::chrono::milliseconds(200)});
    server.reply("/icons/fast.png", {200, "image/png", solidPng(2, 2, 9, 9, 9)});
    auto reused = ui::RemoteImageView::create();
    auto other = ui::RemoteImageView::create();
    reused->setImageURL(server.baseURL() + "/icons/slow.png");
    other->setImageURL(server.baseURL() + "/icons/slow.png");
    reused->setImageURL(server.baseURL() + "/icons/fast.png");  // the cell was reused for another row
    settle();
    ASSERT_NE(reused->image(), nullptr);
    EXPECT_EQ(reused->image()->pixelWidth(), 2) << "the late picture of the old address is not shown";
    ASSERT_NE(other->image(), nullptr);
    EXPECT_EQ(requestsTo("/icons/slow.png").size(), 1u) << "one fetch for two views";
}

}  // namespace
}  // namespace screentest
