#pragma once
// The attribute component of a scene object: typed values by key, set at
// run time or read from a JSON file. A value set at run time wins over the
// file's member of the same key, which wins over the caller's default.
#include <string>

#include <rapidjson/document.h>

#include "core/Value.h"
#include "scene/Component.h"

namespace studio {

class ComAttribute : public ge::Component {
public:
    static ComAttribute* create();
    static ge::Ref* createInstance();

    ComAttribute();
    bool init() override { return true; }
    bool serialize(void* description) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Reads a JSON file into the component's document; true when it parsed.
    bool parse(const std::string& jsonFile);

private:
    const rapidjson::Value* documentMember(const std::string& key) const;

    ge::ValueMap _dict;
    rapidjson::Document _doc;
};

}  // namespace studio
