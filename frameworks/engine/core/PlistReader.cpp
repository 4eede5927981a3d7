/*
 * Property list bytes go through readDocument, which hands a binary list to readBinaryPlist and
 * other bytes to a SAXParser whose delegator is the DictMaker itself. The parser first builds a
 * whole tinyxml2 tree and then walks it, so the callbacks come only from a document that parsed.
 * They fill the result in place: a stack of states follows the open containers, two more stacks
 * hold pointers into the maps and vectors being built, and scalar text gathers in _text until its
 * element ends. The read's flags and results are not reset, which ties a DictMaker to a single
 * read.
 */
#include "core/PlistReader.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BinaryPlistReader.h"
#include "core/Data.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/Utils.h"

namespace ge {

namespace {

// Reports the elements and text of a document to the parser's delegator.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    // Flattens the attributes into the delegator's form: x="1" y="2" becomes x, 1, y, 2, null, and
    // an element without attributes gives just the null. The array dies when the call returns and
    // the strings belong to the document, so a delegator must copy what it keeps.
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        _parser->getDelegator()->startElement(_parser, element.Value(), attributes.data());
        // True lets tinyxml2 go on into the children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        _parser->getDelegator()->endElement(_parser, element.Value());
        return true;
    }

    // Runs once per text node, so text split by a comment or a CDATA section reaches the delegator
    // in several pieces.
    bool Visit(const tinyxml2::XMLText& text) override {
        const char* value = text.Value();
        _parser->getDelegator()->textHandler(_parser, value, static_cast<int>(std::strlen(value)));
        return true;
    }

private:
    SAXParser* _parser;
};

}  // namespace

bool SAXParser::init(const char*) { return true; }

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    // Cleared ahead of the early returns, so that parseError never speaks of a previous document.
    _parseError.clear();
    if (!_delegator || !xmlData || dataLength == 0) return false;
    // The first argument has entities turned into their characters; the whitespace mode keeps
    // leading, trailing and repeated blanks inside strings.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        _parseError = document.ErrorStr();
        // Said through the load's scope, which names the file it reads.
        LoadBudget::refuse("the XML does not parse (%s)", _parseError.c_str());
        // The result alone does not tell a damaged document from a good one; readDocument
        // therefore checks parseError as well.
        return true;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
    _parseError.clear();
    // Read once per load of content: the map many entries of a load name.
    FileUtils* files = FileUtils::getInstance();
    const std::shared_ptr<const Data> data = LoadBudget::readOnce<Data>(
        "xml", filename,
        [&] { return std::make_shared<const Data>(files->getDataFromFile(filename)); });
    // `data` stays in scope through the parse below, so the bytes outlive every callback.
    if (data->isNull()) return false;
    return parse(reinterpret_cast<const char*>(data->getBytes()), static_cast<size_t>(data->getSize()));
}

// Leading blanks are skipped and reading stops at the first character that is not a digit: "42abc"
// gives 42 and an empty text gives 0. "9223372036854775808", one above the int64_t maximum, sets
// ERANGE and becomes a double.
Value plistIntegerValue(const std::string& text) {
    // strtoll leaves errno alone on success, so an old ERANGE would send a small number down the
    // double path.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Beyond 64 bits the text is kept as the nearest double.
    if (errno == ERANGE) return Value(std::strtod(text.c_str(), nullptr));
    return Value(static_cast<int64_t>(number));
}

// --------------------------------------------------------------- DictMaker

ValueMap DictMaker::dictionaryWithContentsOfFile(const std::string& fileName) {
    // Set before reading, since openContainer and readDocument compare the root against it.
    _rootKind = RootKind::DICTIONARY;
    Data data = FileUtils::getInstance()->getDataFromFile(fileName);
    readDocument(reinterpret_cast<const char*>(data.getBytes()), data.isNull() ? 0 : static_cast<size_t>(data.getSize()));
    return _rootMap;
}

ValueMap DictMaker::dictionaryWithDataOfFile(const char* filedata, int filesize) {
    _rootKind = RootKind::DICTIONARY;
    // Tested before the cast below, which would turn a negative size into a huge one.
    if (!filedata || filesize <= 0) return _rootMap;
    readDocument(filedata, static_cast<size_t>(filesize));
    return _rootMap;
}

ValueVector DictMaker::arrayWithContentsOfFile(const std::string& fileName) {
    _rootKind = RootKind::ARRAY;
    Data data = FileUtils::getInstance()->getDataFromFile(fileName);
    readDocument(reinterpret_cast<const char*>(data.getBytes()), data.isNull() ? 0 : static_cast<size_t>(data.getSize()));
    return _rootVector;
}

// Every way a list gives nothing says why, through the load's scope (which
// names the file): a document that does not parse, a binary list the reader
// refuses, and a root that is missing or of another kind. An empty file was
// said by the file reader.
void DictMaker::readDocument(const char* bytes, size_t size) {
    if (!bytes || size == 0) return;
    const bool wantDict = _rootKind == RootKind::DICTIONARY;
    const char* wanted = wantDict ? "a dictionary" : "an array";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    if (!isBinaryPlist(data, size)) {
        SAXParser parser;
        parser.init("UTF-8");
        parser.setDelegator(this);
        // A parse error was already reported by the parser, so only a document that parsed without
        // showing a container is reported here.
        if (parser.parse(bytes, size) && parser.parseError().empty() && !_rootSeen) {
            LoadBudget::refuse("ge: property list: no %s at its root", wanted);
        }
        return;
    }
    // A binary list reads into the same result its XML form gives.
    Value root;
    if (!readBinaryPlist(data, size, &root)) return;
    if (wantDict && root.getType() == Value::Type::MAP) {
        _rootMap = std::move(root.asValueMap());
    } else if (!wantDict && root.getType() == Value::Type::VECTOR) {
        _rootVector = std::move(root.asValueVector());
    } else if (root.getType() == Value::Type::MAP || root.getType() == Value::Type::VECTOR) {
        LoadBudget::refuse("ge: property list: the root is %s, %s was expected", wantDict ? "an array" : "a dictionary",
                           wanted);
    } else {
        LoadBudget::refuse("ge: property list: no %s at its root", wanted);
    }
}

// Stores the new container empty in its parent, then fills it through a pointer to that stored
// value. This holds because values go only to the innermost open container: a parent array cannot
// grow, and so move its elements, until the child has closed and its pointer has been popped.
void DictMaker::openContainer(State kind) {
    _state = kind;
    const bool isDict = kind == State::DICT;
    if (_stateStack.empty()) {
        // The root container: it must be the kind the caller asked for.
        const RootKind wanted = isDict ? RootKind::DICTIONARY : RootKind::ARRAY;
        if (_rootSeen || wanted != _rootKind) {
            if (!_rootSeen) {
                LoadBudget::refuse("ge: property list: the root is %s, %s was expected",
                                   isDict ? "a dictionary" : "an array", isDict ? "an array" : "a dictionary");
            }
            // Marks a root of the wrong kind as seen too, or readDocument would add a second
            // message saying there is no root.
            _rootSeen = true;
            _ignoreRest = true;
            return;
        }
        _rootSeen = true;
        if (isDict) _currentMap = &_rootMap;
        else _currentVector = &_rootVector;
    } else if (_stateStack.top() == State::DICT) {
        // A repeated key replaces the earlier entry, so the last one wins.
        Value& entry = (*_mapStack.top())[_key];
        entry = isDict ? Value(ValueMap()) : Value(ValueVector());
        if (isDict) _currentMap = &entry.asValueMap();
        else _currentVector = &entry.asValueVector();
    } else {
        ValueVector& array = *_vectorStack.top();
        array.push_back(isDict ? Value(ValueMap()) : Value(ValueVector()));
        if (isDict) _currentMap = &array.back().asValueMap();
        else _currentVector = &array.back().asValueVector();
    }
    // _stateStack records both kinds in nesting order, while the other two stacks hold one kind
    // each. A dictionary in an array in a dictionary gives three states, two maps and one vector.
    _stateStack.push(kind);
    if (isDict) _mapStack.push(_currentMap);
    else _vectorStack.push(_currentVector);
}

void DictMaker::startElement(void*, const char* name, const char**) {
    if (_ignoreRest) return;
    const std::string element(name ? name : "");
    if (element == "dict") {
        openContainer(State::DICT);
    } else if (element == "array") {
        openContainer(State::ARRAY);
    } else if (element == "key") {
        _state = State::KEY;
        _key.clear();  // an empty key element names the empty key
    } else if (element == "integer") {
        _state = State::INTEGER;
    } else if (element == "real") {
        _state = State::REAL;
    } else if (element == "string") {
        _state = State::STRING;
    } else {
        // Covers plist, true, false and unknown elements, whose text is then ignored; the booleans
        // are stored when their element ends.
        _state = State::NONE;
    }
}

// The top of _stateStack picks the target, because both pointers can be set at once, as in an
// array inside a dictionary. A scalar directly under plist has no container and is dropped,
// leaving _rootSeen false.
void DictMaker::storeValue(Value&& value) {
    if (_stateStack.empty()) return;  // outside any container
    if (_stateStack.top() == State::ARRAY) {
        if (_currentVector) _currentVector->push_back(std::move(value));
    } else if (_currentMap) {
        (*_currentMap)[_key] = std::move(value);
    }
}

// Closing a container brings back the nearest open one of the same kind, which need not be the
// direct parent. In {a: [{b: 1}], c: 2}, the end of the inner dictionary points _currentMap at the
// root map while the state on top is still ARRAY; once the array closes, c goes into the root map.
void DictMaker::endElement(void*, const char* name) {
    if (_ignoreRest) return;
    const std::string element(name ? name : "");
    if (element == "dict" || element == "array") {
        const bool isDict = element == "dict";
        if (!_stateStack.empty()) _stateStack.pop();
        if (isDict) {
            if (!_mapStack.empty()) _mapStack.pop();
            _currentMap = _mapStack.empty() ? nullptr : _mapStack.top();
        } else {
            if (!_vectorStack.empty()) _vectorStack.pop();
            _currentVector = _vectorStack.empty() ? nullptr : _vectorStack.top();
        }
        // Anything after the root container is not part of the result.
        if (_stateStack.empty()) _ignoreRest = true;
    } else if (element == "true" || element == "false") {
        storeValue(Value(element == "true"));
    } else if (element == "string") {
        storeValue(Value(_text));
        // Emptied after each value because textHandler appends. An empty element gets no text call
        // and so stores an empty string, or 0 for an integer.
        _text.clear();
    } else if (element == "integer") {
        storeValue(plistIntegerValue(_text));
        _text.clear();
    } else if (element == "real") {
        storeValue(Value(utils::atof(_text.c_str())));
        _text.clear();
    }
    // With no state set, the blanks between this element and the next are not taken for a value.
    _state = State::NONE;
}

void DictMaker::textHandler(void*, const char* text, int len) {
    if (_ignoreRest || !text || len <= 0) return;
    switch (_state) {
        case State::KEY: _key.assign(text, static_cast<size_t>(len)); break;
        case State::INTEGER:
        case State::REAL:
        // Appended, since one value may arrive in several pieces.
        case State::STRING: _text.append(text, static_cast<size_t>(len)); break;
        default: break;
    }
}

}  // namespace ge
