#pragma once
// What came back for one HttpRequest.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "network/HttpRequest.h"

namespace ge::network {

class HttpResponse : public Ref {
public:
    // Retains the request when it is not null.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request.get(); }
    // True when the transfer completed with a status from 200 to 299.
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    // Every header line received, raw, status lines and line ends included.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    // The HTTP status; -1 when none was obtained.
    int64_t getResponseCode() const { return _responseCode; }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }

    void setSucceed(bool succeed) { _succeed = succeed; }
    void setResponseCode(int64_t code) { _responseCode = code; }
    void setErrorBuffer(const char* text) { _errorBuffer = text ? text : ""; }

private:
    RefPtr<HttpRequest> _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = -1;
    std::string _errorBuffer;
};

}  // namespace ge::network
