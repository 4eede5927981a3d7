#include "network/HttpClient.h"

#include <curl/curl.h>

#include <cstring>
#include <thread>

#include "network/CurlSupport.h"
#include "network/MainThreadQueue.h"

namespace ge::network {
namespace {

constexpr size_t kErrorBufferSize = 256;

// Body and header sinks: append what arrives, up to the size bound; a
// response past the bound stops the transfer.
struct Sink {
    std::vector<char>* bytes;
    uint64_t limit;
};

size_t appendBytes(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t length = size * count;
    if (sink->bytes->size() + length > sink->limit) return 0;
    sink->bytes->insert(sink->bytes->end(), data, data + length);
    return length;
}

class EasyHandle {
public:
    EasyHandle() : _curl(curl_easy_init()) {}
    ~EasyHandle() {
        if (_curl) curl_easy_cleanup(_curl);
        if (_headers) curl_slist_free_all(_headers);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    CURL* get() const { return _curl; }
    template <typename T>
    bool set(CURLoption option, T value) {
        return curl_easy_setopt(_curl, option, value) == CURLE_OK;
    }
    bool setHeaders(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            curl_slist* appended = curl_slist_append(_headers, line.c_str());
            if (!appended) return false;
            _headers = appended;
        }
        return !_headers || set(CURLOPT_HTTPHEADER, _headers);
    }
    // Performs; the status when the transfer and the status read went well.
    bool perform(int64_t* status) {
        if (curl_easy_perform(_curl) != CURLE_OK) return false;
        long code = -1;
        if (curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return false;
        *status = code;
        return code >= 200 && code <= 299;
    }

private:
    CURL* _curl;
    curl_slist* _headers = nullptr;
};

}  // namespace

HttpClient* HttpClient::getInstance() {
    static HttpClient* instance = [] {
        ensureCurlInitialised();
        return new HttpClient();
    }();
    return instance;
}

void HttpClient::sendImmediate(HttpRequest* request) {
    if (!request) return;
    std::shared_ptr<MainThreadQueue> mainThread = MainThreadQueue::current();
    if (!mainThread) return;
    // Reference counts change on the main thread only: the hold of this call
    // and the response (which holds the request) are taken here and dropped
    // by the main-thread task.
    request->retain();
    auto* response = new HttpResponse(request);
    std::thread([this, request, response, mainThread = std::move(mainThread)]() mutable {
        networkThreadAlone(request, response);
        MainThreadQueue::postLast(std::move(mainThread), [this, request, response] {
            if (const ccHttpRequestCallback& callback = request->getCallback()) {
                callback(this, response);
            } else if (request->getTarget() && request->getSelector()) {
                (request->getTarget()->*request->getSelector())(this, response);
            }
            response->release();
            request->release();
        });
    }).detach();
}

void HttpClient::networkThreadAlone(HttpRequest* /*request*/, HttpResponse* response) {
    char errorBuffer[kErrorBufferSize] = {};
    processResponse(response, errorBuffer);
}

void HttpClient::processResponse(HttpResponse* response, char* errorBuffer) {
    HttpRequest* request = response->getHttpRequest();
    int64_t status = -1;
    HttpRequest::Type type = request->getRequestType();
    if (type != HttpRequest::Type::GET && type != HttpRequest::Type::POST && type != HttpRequest::Type::PUT &&
        type != HttpRequest::Type::DELETE) {
        // Nothing is sent for a request without a method, and that is a
        // failure, not a success.
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer("unsupported request type");
        return;
    }

    Sink body{response->getResponseData(), maxResponseBytes()};
    Sink header{response->getResponseHeader(), maxResponseBytes()};
    bool succeed = false;
    {
        EasyHandle curl;
        bool ok = curl.get() && curl.set(CURLOPT_ERRORBUFFER, errorBuffer) &&
                  curl.set(CURLOPT_TIMEOUT, static_cast<long>(_timeoutForRead)) &&
                  curl.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(_timeoutForConnect)) &&
                  configureSafeTransfer(curl.get());
        if (ok) {
            curl.set(CURLOPT_NOSIGNAL, 1L);
            ok = curl.setHeaders(request->getHeaders()) && curl.set(CURLOPT_URL, request->getUrl().c_str()) &&
                 curl.set(CURLOPT_WRITEFUNCTION, appendBytes) && curl.set(CURLOPT_WRITEDATA, &body) &&
                 curl.set(CURLOPT_HEADERFUNCTION, appendBytes) && curl.set(CURLOPT_HEADERDATA, &header);
        }
        if (ok) {
            // An empty body is sent as "" so that libcurl never falls back to
            // its read callback (standard input).
            const char* data = request->getRequestData() ? request->getRequestData() : "";
            long size = static_cast<long>(request->getRequestDataSize());
            switch (type) {
                case HttpRequest::Type::GET:
                    ok = curl.set(CURLOPT_FOLLOWLOCATION, 1L);
                    break;
                case HttpRequest::Type::POST:
                    ok = curl.set(CURLOPT_POST, 1L) && curl.set(CURLOPT_POSTFIELDS, data) &&
                         curl.set(CURLOPT_POSTFIELDSIZE, size);
                    break;
                case HttpRequest::Type::PUT:
                    ok = curl.set(CURLOPT_CUSTOMREQUEST, "PUT") && curl.set(CURLOPT_POSTFIELDS, data) &&
                         curl.set(CURLOPT_POSTFIELDSIZE, size);
                    break;
                default:  // DELETE
                    ok = curl.set(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.set(CURLOPT_FOLLOWLOCATION, 1L);
                    break;
            }
        }
        if (ok) succeed = curl.perform(&status);
    }
    response->setResponseCode(status);
    response->setSucceed(succeed);
    if (!succeed) response->setErrorBuffer(errorBuffer);
}

}  // namespace ge::network
