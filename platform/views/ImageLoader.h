#pragma once
// Pictures from the network for image views: PNGs fetched over http or
// https off the main thread, capped in size, kept for the rest of the run
// so a second view of the same address shows it at once. A failed fetch
// (another scheme, an error status, not a PNG, too big) gives no picture
// and is tried again next time. Main thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "views/Controls.h"

namespace platform::ui {

class ImageLoader {
public:
    // The picture, or null when it could not be had.
    using Completion = std::function<void(Image* image)>;
    static constexpr size_t kMaxBytes = 2u << 20;

    static ImageLoader& shared();
    // Runs `completion` at once for a kept picture, otherwise from the main
    // queue when the fetch ends (one fetch per address at a time).
    void load(const std::string& url, Completion completion);
    // Fetches started so far (tests and benchmarks).
    size_t fetchCount() const { return _fetches; }
    // Forgets the kept pictures and the count.
    void reset();

private:
    void finish(const std::string& url, const std::string& data, long status, const std::string& error);

    std::map<std::string, ge::RefPtr<Image>> _kept;
    std::map<std::string, std::vector<Completion>> _waiting;
    size_t _fetches = 0;
};

// An image view that shows the picture of an address: a new address clears
// the picture at once, and only the latest address's picture is shown.
class RemoteImageView : public ImageView {
public:
    static ge::RefPtr<RemoteImageView> create(const Rect& frame = {}) { return make<RemoteImageView>(frame); }
    explicit RemoteImageView(const Rect& frame = {}) : ImageView() { setFrame(frame); }
    const char* kindName() const override { return "RemoteImageView"; }
    void setImageURL(const std::string& url);
    const std::string& imageURL() const { return _url; }

private:
    std::string _url;
};

}  // namespace platform::ui
