#pragma once
// Files that a document names by a relative name: a map's sheets, pictures
// and templates, a sheet's picture, a font's pages, a model's materials, a
// UI file's pictures. Every reader resolves such a name here, never by
// joining it to its document's folder itself.
//
// The name is taken relative to the document's name as the game asked for
// it ("art/level.tmx" naming "tiles.tsx" names "art/tiles.tsx"), and that
// relative name goes through the search paths like any other relative name:
// the update's storage, which an update puts first, then the bundle. So an
// update that ships only the document still finds the bundle's named files,
// and one that ships only a named file has its copy found beside a bundled
// document. Only when the search paths find nothing is the file looked for
// beside the document's own file (a document found through a resolution
// folder or the lookup dictionary). A document named by an absolute path
// names its files beside itself.
#include <string>

namespace ge {

// `named` as `document` names it: the document's folder joined with the
// name (through the files' lookup dictionary), ".", ".." and repeated
// slashes folded by their text. Relative when both are; `named` itself
// when it is absolute. This is the name to hand on as a nested document's
// own name (a map's external sheet naming its picture).
std::string namedFileName(const std::string& named, const std::string& document);

// `name` (taken as it is) in the folder of `document`, folded by text: the
// join namedFileName makes after the lookup dictionary.
std::string joinedToDocument(const std::string& name, const std::string& document);

// The full path of the file `document` names `named`: namedFileName through
// the search paths, else beside the document's own file, else the name
// unchanged (so the reader's failure names it). "" for an empty name.
std::string namedFilePath(const std::string& named, const std::string& document);

// For documents whose editors may save a folder of their author's machine
// in a name (a particle definition's picture): namedFilePath when the file
// is found as named; else the name's file part as the document names it,
// when that is found; else what namedFilePath gives. A folder in the name is
// never dropped while the file it names is there.
std::string namedFilePathOrFileNameBeside(const std::string& named, const std::string& document);

// The folder part of a document's name, through its last '/'; "" without
// one. For readers whose files name others from a folder they keep.
std::string documentFolder(const std::string& document);

// For readers that keep the folder their names are relative to rather than
// the document: the folder as a `document` argument ('/' added at its end).
std::string folderAsDocument(const std::string& folder);

}  // namespace ge
