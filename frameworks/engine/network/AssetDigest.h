#pragma once
// Checksums of downloaded files, as the manifests write them: MD5 in hex.
#include <string>

namespace ge::extension {

// The MD5 of the file's bytes in lower-case hex; false when it cannot be read.
bool md5OfFile(const std::string& path, std::string* hex);
// Two hex digests name the same bytes (case aside); an empty one matches none.
bool sameDigest(const std::string& a, const std::string& b);

}  // namespace ge::extension
