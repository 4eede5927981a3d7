#pragma once
// The photo album: pictures saved as PNG files into the user's pictures
// folder ($XDG_PICTURES_DIR, else $HOME/Pictures; tests name another). The
// player may refuse the app access; a refused or failed save reports an
// error and writes nothing. Each file is written whole or not at all.
// Completions run on the main queue. Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "views/Image.h"

namespace platform {

class PhotoAlbum {
public:
    static PhotoAlbum& shared();

    using Completion = std::function<void(const std::optional<std::string>& error)>;
    // Saves the image's pixels (or copies its PNG file) as a new picture;
    // the completion gets nullopt on success, else the error.
    void saveImage(const ui::Image* image, Completion completion);

    const std::string& folder() const { return _folder; }
    void setFolder(std::string folder) { _folder = std::move(folder); }
    bool isAuthorized() const { return _authorized; }
    void setAuthorized(bool authorized) { _authorized = authorized; }
    // The files saved so far, oldest first.
    const std::vector<std::string>& savedFiles() const { return _saved; }
    // The default folder, access granted, nothing saved.
    void reset();

private:
    PhotoAlbum();
    std::optional<std::string> write(const ui::Image* image);

    std::string _folder;
    bool _authorized = true;
    std::vector<std::string> _saved;
};

}  // namespace platform
