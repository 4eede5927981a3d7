#pragma once
// What the manifest-based asset manager reports: one custom event per step,
// named after the manager that sends it, dispatched synchronously on the main
// thread. It lives only during its dispatch.
#include <cstdint>
#include <string>

#include "core/EventCustom.h"

namespace ge::extension {

class AssetsManagerEx;

class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode : int32_t {
        LOCAL_MANIFEST_MISSING = 0,
        MANIFEST_DOWNLOAD_FAILED = 1,
        MANIFEST_PARSE_FAILED = 2,
        NEW_VERSION_AVAILABLE = 3,
        ALREADY_CURRENT = 4,
        PROGRESS = 5,
        ASSET_DONE = 6,
        ASSET_FAILED = 7,
        UPDATE_DONE = 8,
        UPDATE_INCOMPLETE = 9,
        DECOMPRESS_FAILED = 10,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code,
                         const std::string& assetId = "", const std::string& message = "", int curleCode = 0,
                         int curlmCode = 0, float percent = 0, float percentByFile = 0);
    ~EventAssetsManagerEx() override;

    EventCode getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getMessage() const { return _message; }
    const std::string& getAssetId() const { return _assetId; }
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;  // not retained
    std::string _message;
    std::string _assetId;
    int32_t _curleCode;
    int32_t _curlmCode;
    float _percent;
    float _percentByFile;
};

}  // namespace ge::extension
