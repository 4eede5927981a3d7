#pragma once
// A tolerant reader of flat key-value texts such as {"a":"1","b":"x"}: the
// braces, backslashes and quotes are dropped, the rest is cut at "," into
// pieces and each piece at ":" into a key and a value. Values holding a
// colon or a comma are cut there.
#include <map>
#include <vector>
#include <string>

class SPJson {
public:
    void endoreString(const std::string& text);

    int getIntByKey(const std::string& key, int def) const;
    std::string getStringByKey(const std::string& key, const char* def) const;
    bool getBooleanByKey(const std::string& key, bool def) const;

    std::map<std::string, std::string> dataMap;
};
