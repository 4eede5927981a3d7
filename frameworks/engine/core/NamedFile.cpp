#include "core/NamedFile.h"

#include <filesystem>

#include "core/FileUtils.h"

namespace ge {

namespace {

// "." and repeated slashes dropped and ".." folded by text; a leading ".."
// of a relative name stays (the search paths resolve it as before).
std::string foldedByText(const std::string& name) {
    std::string folded = std::filesystem::path(name).lexically_normal().string();
    if (folded.size() > 1 && folded.back() == '/') folded.pop_back();
    return folded == "." ? std::string() : folded;
}

}  // namespace

std::string namedFileName(const std::string& named, const std::string& document) {
    if (named.empty()) return "";
    FileUtils* files = FileUtils::getInstance();
    const std::string name = files ? files->getNewFilename(named) : named;
    return joinedToDocument(name, document);
}

std::string joinedToDocument(const std::string& name, const std::string& document) {
    if (name.empty()) return "";
    if (name[0] == '/') return foldedByText(name);
    const std::string folded = foldedByText(documentFolder(document) + name);
    return folded.empty() ? name : folded;
}

namespace {

// The full path of the file `document` names `named`, "" when it is nowhere.
std::string foundNamedFile(const std::string& named, const std::string& document) {
    const std::string name = namedFileName(named, document);
    FileUtils* files = FileUtils::getInstance();
    if (name.empty() || !files) return "";
    if (files->isAbsolutePath(name)) return files->isFileExist(name) ? name : "";
    const std::string found = files->searchFullPathForFilename(name);
    if (!found.empty()) return found;
    // A document found otherwise than through the search paths' folders (a
    // resolution folder, the lookup dictionary) names files beside itself.
    const std::string documentPath = document.empty() ? "" : files->searchFullPathForFilename(document);
    if (!documentPath.empty()) {
        const std::string beside = joinedToDocument(files->getNewFilename(named), documentPath);
        if (files->isFileExist(beside)) return beside;
    }
    return "";
}

}  // namespace

std::string namedFilePath(const std::string& named, const std::string& document) {
    const std::string found = foundNamedFile(named, document);
    return found.empty() ? namedFileName(named, document) : found;
}

std::string namedFilePathOrFileNameBeside(const std::string& named, const std::string& document) {
    const std::string found = foundNamedFile(named, document);
    if (!found.empty()) return found;
    const size_t slash = named.rfind('/');
    if (slash != std::string::npos && slash + 1 < named.size()) {
        const std::string beside = foundNamedFile(named.substr(slash + 1), document);
        if (!beside.empty()) return beside;
    }
    return namedFileName(named, document);
}

std::string documentFolder(const std::string& document) {
    const size_t slash = document.rfind('/');
    return slash == std::string::npos ? std::string() : document.substr(0, slash + 1);
}

std::string folderAsDocument(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace ge
