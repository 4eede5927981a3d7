#pragma once
// Pictures from the network for image views: PNGs fetched over http or
// https off the main thread, capped in size, and kept while they are among
// the most recently used, so a second view of the same address shows it at
// once. Each kept picture's bytes sit in the private folder "image-cache",
// which is bounded too: past its count or size the least recently used
// files go (at the first load of a run as well, so what earlier runs left
// cannot grow it without end). A failed fetch (another scheme, an error
// status, not a PNG, too big) gives no picture and is tried again next
// time. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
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
    // Forgets the kept pictures, the count and the limits (the files stay).
    void reset();

    struct Limits {
        size_t keptPictures = 128;          // in memory
        size_t cacheFiles = 512;            // in "image-cache"
        uint64_t cacheBytes = 32u << 20;    // in "image-cache"
    };
    void setLimits(const Limits& limits) { _limits = limits; }
    const Limits& limits() const { return _limits; }

private:
    struct Kept {
        ge::RefPtr<Image> image;
        std::list<std::string>::iterator recent;
    };
    void finish(const std::string& url, const std::string& data, long status, const std::string& error);
    void keep(const std::string& url, ge::RefPtr<Image> image);
    // Removes the least recently used files past the limits, sparing the
    // files of kept pictures.
    void trimCache();
    static std::string cacheFolder();
    static std::string cacheFile(const std::string& url);

    std::map<std::string, Kept> _kept;
    std::list<std::string> _recent;  // kept addresses, most recent first
    std::map<std::string, std::vector<Completion>> _waiting;
    size_t _fetches = 0;
    bool _trimmed = false;  // the folder was trimmed in this run
    Limits _limits;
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
