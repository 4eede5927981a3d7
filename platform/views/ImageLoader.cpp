#include "views/ImageLoader.h"

#include "core/Log.h"
#include "foundation/Crypto.h"
#include "foundation/PrivateFiles.h"
#include "foundation/URLSession.h"

namespace platform::ui {

namespace {
bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace

ImageLoader& ImageLoader::shared() {
    static ImageLoader loader;
    return loader;
}

void ImageLoader::reset() {
    _kept.clear();
    _waiting.clear();
    _fetches = 0;
}

void ImageLoader::load(const std::string& url, Completion completion) {
    auto kept = _kept.find(url);
    if (kept != _kept.end()) {
        if (completion) completion(kept->second.get());
        return;
    }
    if (!isWebAddress(url) || url.size() > 2048) {
        if (completion) completion(nullptr);
        return;
    }
    auto& waiting = _waiting[url];
    waiting.push_back(std::move(completion));
    if (waiting.size() > 1) return;  // a fetch of this address is under way
    ++_fetches;
    URLRequest request;
    request.url = url;
    request.timeoutInterval = 20;
    URLSession::dataTask(request, [url](const std::string& data, const HTTPURLResponse& response,
                                        const std::string& error) {
        ImageLoader::shared().finish(url, data, response.statusCode, error);
    });
}

void ImageLoader::finish(const std::string& url, const std::string& data, long status, const std::string& error) {
    ge::RefPtr<Image> image;
    if (!error.empty() || status < 200 || status > 299) {
        ge::log("image loader: %s gave status %ld %s", url.c_str(), status, error.c_str());
    } else if (data.size() > kMaxBytes || !Image::pngSize(data)) {
        ge::log("image loader: %s is not a PNG of at most %zu bytes", url.c_str(), kMaxBytes);
    } else {
        // The toolkit's images come from files: keep the bytes in a private
        // folder under a name made from the address.
        std::string folder = files::privateFolder("image-cache");
        std::string path = folder + crypto::hexLower(crypto::md5(url)) + ".png";
        if (files::ensurePrivateFolder(folder) && files::writePrivateFile(path, data))
            image = Image::contentsOfFile(path);
    }
    if (image) _kept[url] = image;
    auto waiting = _waiting.find(url);
    if (waiting == _waiting.end()) return;  // reset while fetching
    std::vector<Completion> completions = std::move(waiting->second);
    _waiting.erase(waiting);
    for (auto& completion : completions)
        if (completion) completion(image.get());
}

void RemoteImageView::setImageURL(const std::string& url) {
    _url = url;
    setImage(nullptr);
    if (url.empty()) return;
    ge::RefPtr<RemoteImageView> self(this);
    ImageLoader::shared().load(url, [self, url](Image* image) {
        if (self->_url == url) self->setImage(image);
    });
}

}  // namespace platform::ui
