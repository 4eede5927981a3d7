#pragma once
// Reading property lists (Apple's XML form, and the binary form through
// core/BinaryPlistReader.h) into Values.
//
// SAXParser walks an XML document and reports its elements and text to a
// SAXDelegator; DictMaker is the delegator that builds a ValueMap or a
// ValueVector from a property list. FileUtils offers them through
// getValueMapFromFile, getValueMapFromData and getValueVectorFromFile.
#include <stack>
#include <string>

#include "core/Value.h"

namespace ge {

class SAXParser;

class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // `atts` is name1, value1, name2, value2, ..., ended by a null entry.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* text, int len) = 0;
};

class SAXParser {
public:
    SAXParser() = default;

    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }
    SAXDelegator* getDelegator() const { return _delegator; }

    // A document that does not parse yields no callbacks (and true).
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the file through FileUtils (deciphering resource files); false
    // when it is empty or unreadable.
    bool parse(const std::string& filename);
    // What was wrong with the last document that did not parse; empty when
    // it parsed. A reader that must tell a damaged file from an empty one
    // asks it.
    const std::string& parseError() const { return _parseError; }

private:
    SAXDelegator* _delegator = nullptr;
    std::string _parseError;
};

// Builds Values from one property list. One object serves one read.
class DictMaker : public SAXDelegator {
public:
    enum class RootKind { NONE = 0, DICTIONARY = 1, ARRAY = 2 };
    enum class State { NONE = 0, KEY, DICT, INTEGER, REAL, STRING, ARRAY };

    // A root container of the other kind gives an empty result.
    ValueMap dictionaryWithContentsOfFile(const std::string& fileName);
    ValueMap dictionaryWithDataOfFile(const char* filedata, int filesize);
    ValueVector arrayWithContentsOfFile(const std::string& fileName);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int len) override;

private:
    // Reads an XML or a binary ("bplist00") property list from memory.
    void readDocument(const char* bytes, size_t size);
    void storeValue(Value&& value);
    void openContainer(State kind);

    RootKind _rootKind = RootKind::NONE;
    ValueMap _rootMap;
    ValueVector _rootVector;
    std::string _key;
    std::string _text;
    State _state = State::NONE;
    ValueMap* _currentMap = nullptr;
    ValueVector* _currentVector = nullptr;
    std::stack<ValueMap*> _mapStack;
    std::stack<ValueVector*> _vectorStack;
    std::stack<State> _stateStack;
    bool _rootSeen = false;
    // Set when the root container closed or was of the wrong kind: the rest
    // of the document is not part of the result.
    bool _ignoreRest = false;
};

// Reads a number written in an <integer> element like C atoi, but keeps all
// 64 bits: an INTEGER for every value of int64_t, so that it is written back
// unchanged; larger integers become the nearest DOUBLE.
Value plistIntegerValue(const std::string& text);

}  // namespace ge
