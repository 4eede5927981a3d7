/*
 * Out-of-line definitions for a request and its response, each of which keeps the object it refers
 * to through a RefPtr.
 */
#include "network/HttpRequest.h"

#include "network/HttpResponse.h"

namespace ge::network {

HttpRequest::~HttpRequest() = default;

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector) {
    _target = target;
    _selector = selector;
}

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {}

HttpResponse::~HttpResponse() = default;

}  // namespace ge::network
