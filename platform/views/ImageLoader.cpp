/*
 * Fetches PNGs by address and hands them to callers through completions, holding recent ones in
 * memory and their bytes in a bounded folder. A request goes from load either straight to its
 * completion, for a kept picture or a refused address, or into a waiting list that finish empties
 * when the fetch ends. The order of use lives in a list whose iterators the map of kept pictures
 * stores, so the two must change together. A miss in memory goes to the network even if the
 * address's file is still in the folder.
 */
#include "views/ImageLoader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/Log.h"
#include "foundation/Crypto.h"
#include "foundation/PrivateFiles.h"
#include "foundation/URLSession.h"
#include "foundation/WebAddress.h"
#include "core/LoggableURL.h"

namespace platform::ui {

namespace {
bool isWebAddress(const std::string& url) { return web::parse(url).has_value(); }
}  // namespace

ImageLoader& ImageLoader::shared() {
    static ImageLoader loader;
    return loader;
}

void ImageLoader::reset() {
    _kept.clear();
    _recent.clear();
    _waiting.clear();
    _fetches = 0;
    _trimmed = false;
    _limits = Limits();
}

std::string ImageLoader::cacheFolder() { return files::privateFolder("image-cache"); }

// A name made from the address.
std::string ImageLoader::cacheFile(const std::string& url) {
    // The digest gives a name of fixed length without the address's slashes or query, and the same
    // address maps to the same file, so a new fetch overwrites the old bytes.
    return cacheFolder() + crypto::hexLower(crypto::md5(url)) + ".png";
}

void ImageLoader::keep(const std::string& url, ge::RefPtr<Image> image) {
    // An address already kept loses its old list node first; otherwise the list would hold it
    // twice and outgrow the map.
    if (auto old = _kept.find(url); old != _kept.end()) {
        _recent.erase(old->second.recent);
        _kept.erase(old);
    }
    _recent.push_front(url);
    _kept[url] = Kept{std::move(image), _recent.begin()};
    // At least one picture stays, so a limit of 0 still keeps the one just added. The map entry
    // goes first, while the list's last element still holds its key.
    while (_kept.size() > std::max<size_t>(_limits.keptPictures, 1)) {
        _kept.erase(_recent.back());
        _recent.pop_back();
    }
    trimCache();
}

void ImageLoader::trimCache() {
    _trimmed = true;
    namespace fs = std::filesystem;
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        uint64_t bytes;
    };
    std::set<std::string> spared;
    for (const auto& [url, kept] : _kept) spared.insert(fs::path(cacheFile(url)).filename().string());
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(cacheFolder(), error), end; !error && it != end; it.increment(error)) {
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        Entry entry{it->path(), it->last_write_time(statError), it->file_size(statError)};
        if (statError) continue;
        total += entry.bytes;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    size_t count = entries.size();
    // Oldest first, until both limits hold: with 514 files, a limit of 512 and the bytes within
    // bounds, the two oldest unspared files go. Spared files can leave the folder over its limits.
    for (const Entry& entry : entries) {
        if (count <= _limits.cacheFiles && total <= _limits.cacheBytes) break;
        if (spared.count(entry.path.filename().string())) continue;
        std::error_code removeError;
        if (fs::remove(entry.path, removeError)) {
            --count;
            total -= entry.bytes;
        }
    }
}

void ImageLoader::load(const std::string& url, Completion completion) {
    if (!_trimmed) trimCache();  // what earlier runs left
    auto kept = _kept.find(url);
    if (kept != _kept.end()) {
        // A use: the most recent in memory and, by its file's time, on disk.
        _recent.splice(_recent.begin(), _recent, kept->second.recent);
        // Null times set the file's times to now; trimCache sorts by the write time, so this moves
        // the file to the end of its queue.
        utimensat(AT_FDCWD, cacheFile(url).c_str(), nullptr, 0);
        if (completion) completion(kept->second.image.get());
        return;
    }
    if (!isWebAddress(url) || url.size() > 2048) {
        if (completion) completion(nullptr);
        return;
    }
    // An entry in _waiting means a fetch is in flight. The first caller makes the list's size 1
    // and starts it; a second makes it 2 and just waits.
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
        ge::log("image loader: %s gave status %ld %s", ge::loggableURL(url).c_str(), status, error.c_str());
    } else if (data.size() > kMaxBytes || !Image::pngSize(data)) {
        ge::log("image loader: %s is not a PNG of at most %zu bytes", ge::loggableURL(url).c_str(), kMaxBytes);
    } else {
        // The toolkit's images come from files: keep the bytes in a private
        // folder under a name made from the address.
        std::string path = cacheFile(url);
        if (files::ensurePrivateFolder(cacheFolder()) && files::writePrivateFile(path, data))
            image = Image::contentsOfFile(path);
    }
    if (image) keep(url, image);
    auto waiting = _waiting.find(url);
    if (waiting == _waiting.end()) return;  // reset while fetching
    // The list is taken out and its entry erased before any completion runs, so a completion that
    // loads the same address again after a failure starts a new fetch instead of growing the list
    // being walked.
    std::vector<Completion> completions = std::move(waiting->second);
    _waiting.erase(waiting);
    for (auto& completion : completions)
        if (completion) completion(image.get());
}

void RemoteImageView::setImageURL(const std::string& url) {
    // Stored before load, since a kept picture's completion runs inside that call and compares its
    // address with this one.
    _url = url;
    setImage(nullptr);
    if (url.empty()) return;
    ge::RefPtr<RemoteImageView> self(this);
    ImageLoader::shared().load(url, [self, url](Image* image) {
        if (self->_url == url) self->setImage(image);
    });
}

}  // namespace platform::ui
