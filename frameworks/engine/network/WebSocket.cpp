#include "network/WebSocket.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/Director.h"
#include "core/EngineSettings.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/LoggableURL.h"
#include "core/RefPtr.h"
#include "core/Scheduler.h"
#include "network/CurlSupport.h"
#include "network/HostLookup.h"
#include "network/WsThreadHelper.h"
#include "foundation/WebAddress.h"

namespace ge::network {
namespace {

// Outgoing messages go out in frames of this many bytes.
constexpr size_t kChunkSize = 2048;
// Bytes one writeable callback writes at most, so that a long message
// leaves room for receiving and for the other connections of the service.
constexpr size_t kBytesPerPass = 256 * 1024;
constexpr uint64_t kDefaultMaxMessageBytes = 16ull << 20;
// Bytes the library reads from the socket per service pass (its default is
// 4,096) and hands over per receive callback.
constexpr size_t kReceiveBufferBytes = 64 * 1024;
// libwebsockets' first client-connection flag (bit 0) asks for TLS; the
// wss tests fail if it does not.
constexpr int kClientTlsFlag = 1 << 0;
// The write mode of a close frame: the library's own LWS_WRITE_CLOSE (4),
// which its public header leaves out since its close usually writes the
// frame; WebSocketTest.WhatWasQueuedBeforeACloseGoesOutThenTheCloseFrame
// sees the peer receive it.
constexpr auto kWriteCloseFrame = static_cast<lws_write_protocol>(4);

// The library's last error line on this thread (a socket's sub-thread): a
// failed connection's own line names it beside the address.
thread_local std::string t_libraryError;

// The library's error lines name no address: each is kept for the failure
// line of the connection it belongs to, and shown at the debug level only.
void libraryLogLine(int /*level*/, const char* line) {
    std::string text = line ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    ge::logDebug("websocket library: %s", text.c_str());
    t_libraryError = std::move(text);
}

void routeLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, &libraryLogLine); });
}

// What the library says of a failed connection, kept to printable
// characters: its last error line on this thread where it wrote one (a
// refused certificate's "SSL error: ..."; the reason it hands over then is
// OpenSSL's code alone), else the reason it hands over.
std::string failureReason(const void* in, size_t len) {
    std::string reason;
    if (!t_libraryError.empty()) {
        reason.swap(t_libraryError);
    } else if (in) {
        const char* text = static_cast<const char*>(in);
        reason.assign(text, len ? strnlen(text, len) : strlen(text));
    }
    constexpr size_t kMaxShown = 300;
    if (reason.size() > kMaxShown) reason.resize(kMaxShown);
    for (char& c : reason) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    return reason.empty() ? "no reason given" : reason;
}

int sharedCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    return WebSocket::protocolCallback(wsi, static_cast<int>(reason), user, in, len);
}

// A copy of an outgoing message (a zero after it), or null when memory ran out.
WebSocket::Data* outgoingData(const void* bytes, size_t len, bool isBinary) {
    auto* data = new WebSocket::Data();
    data->bytes = static_cast<char*>(std::malloc(len + 1));
    if (!data->bytes) {
        ge::log("websocket: no memory to send a message of %zu bytes", len);
        delete data;
        return nullptr;
    }
    if (len > 0) std::memcpy(data->bytes, bytes, len);
    data->bytes[len] = '\0';
    data->len = static_cast<int64_t>(len);
    data->isBinary = isBinary;
    return data;
}

}  // namespace

// ---------------------------------------------------------------- thread helper

WsThreadHelper::WsThreadHelper() {
    if (Director* director = Director::getInstance()) director->getScheduler()->scheduleUpdate(this, 0, false);
}

WsThreadHelper::~WsThreadHelper() {
    if (Director* director = Director::getInstance()) director->getScheduler()->unscheduleAllForTarget(this);
    joinSubThread();
    for (WsMessage* msg : _uiQueue) freeMessage(msg);
    for (WsMessage* msg : _subThreadQueue) freeMessage(msg);
}

bool WsThreadHelper::createThread(WebSocket& ws) {
    _ws = &ws;
    _subThread = std::thread(&WsThreadHelper::runSubThread, this);
    return true;
}

void WsThreadHelper::joinSubThread() {
    if (_subThread.joinable() && _subThread.get_id() != std::this_thread::get_id()) _subThread.join();
}

void WsThreadHelper::runSubThread() {
    _ws->onSubThreadStart();
    while (!_needQuit) {
        if (_ws->onSubThreadStep()) break;
    }
    _ws->destroyContext();
    // The close event is this thread's last act: the main thread, which
    // joins the thread as it delivers it, never waits for the network.
    _ws->postCloseOnce();
}

void WsThreadHelper::update(float /*dt*/) {
    // The messages that arrive while these are delivered wait for the next
    // frame, so one frame's work is bounded by the queue's bound.
    std::list<WsMessage*> batch;
    {
        std::lock_guard<std::mutex> lock(_uiQueueMutex);
        batch.swap(_uiQueue);
        _uiQueueBytes = 0;
    }
    // A handler may close the connection (nothing more is delivered) or
    // destroy it (which lets go of this helper): held while the batch is
    // delivered.
    RefPtr<WsThreadHelper> keep(this);
    while (!batch.empty()) {
        WsMessage* msg = batch.front();
        batch.pop_front();
        if (_ws && _delivering) _ws->onUIThreadMessage(msg);
        freeMessage(msg);
    }
}

uint64_t WsThreadHelper::queuedBytes(const WsMessage* msg) {
    // A message's bytes and what keeping it costs besides (the queue entry,
    // the records and the allocator's rounding), so that floods of tiny
    // messages are bounded too.
    constexpr uint64_t kBookkeeping = 128;
    if (msg->what != WsMessage::TO_UI_MESSAGE || !msg->obj) return kBookkeeping;
    return kBookkeeping + static_cast<uint64_t>(static_cast<const WebSocket::Data*>(msg->obj)->len);
}

bool WsThreadHelper::postToUIThread(WsMessage* msg) {
    const uint64_t bytes = queuedBytes(msg);
    std::lock_guard<std::mutex> lock(_uiQueueMutex);
    if (msg->what == WsMessage::TO_UI_MESSAGE && _uiQueueBytes + bytes > kMaxQueuedBytes) return false;
    _uiQueueBytes += bytes;
    _uiQueue.push_back(msg);
    return true;
}

void WsThreadHelper::postToSubThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_subThreadQueueMutex);
    _subThreadQueue.push_back(msg);
}

void WsThreadHelper::freeMessage(WsMessage* msg) {
    if (msg->what == WsMessage::TO_SUB_TEXT || msg->what == WsMessage::TO_SUB_BINARY ||
        msg->what == WsMessage::TO_UI_MESSAGE) {
        delete static_cast<WebSocket::Data*>(msg->obj);
    }
    delete msg;
}

// ---------------------------------------------------------------- connection

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    close();
    if (_threadHelper) {
        _threadHelper->_delivering = false;  // a delivery under way stops here
        if (Director* director = Director::getInstance()) {
            director->getScheduler()->unscheduleAllForTarget(_threadHelper);
        }
        endSubThread();
        _threadHelper->release();
    }
    delete[] _protocols;
    freeReceived();
}

void WebSocket::endSubThread() {
    if (!_threadHelper) return;
    _stopNow = true;
    wakeSubThread();
    _threadHelper->joinSubThread();
}

void WebSocket::parseUrl(const std::string& url) {
    _host.clear();
    _hostHeader.clear();
    _origin.clear();
    _port = 0;
    _path = "/";
    _usesTls = false;
    _refusal.clear();
    // The parser the transfers use, so the host connected to is the host
    // every check reads ("ws://127.0.0.1:1@host/" names "host").
    const std::optional<platform::web::Address> address = platform::web::parseWebSocket(url);
    if (!address) {
        _refusal = "it is not a ws or wss address";
        return;
    }
    // Nothing carries user information to the peer: a name or password in
    // the address is refused rather than sent, looked up or logged.
    if (address->hasUserInfo) {
        _refusal = "an address with user information is refused";
        return;
    }
    const bool secure = address->scheme == "wss";
    int port = secure ? 443 : 80;
    if (!address->port.empty()) port = std::atoi(address->port.c_str());  // within 0..65535: the parser says so
    if (port <= 0) {
        _refusal = "port 0 is refused";
        return;
    }
    _usesTls = secure;
    _host = address->host;
    _port = port;
    // What servers check in the handshake: "Host" as the address names it
    // (its port unless the scheme's, an IPv6 host in brackets) and the
    // origin of the address.
    _hostHeader = platform::web::hostHeader(*address);
    _origin = platform::web::origin(*address);
    // The fragment is never sent.
    _path = address->query.empty() ? address->path : address->path + "?" + address->query;
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    routeLibraryLog();
    _delegate = &delegate;
    parseUrl(url);
    _shownAddress = ge::loggableURL(url);
    if (_refusal.empty()) {
        // The query often carries session tokens: it stays out of the log.
        std::string loggedPath = _path.substr(0, _path.find_first_of("?#"));
        ge::logDebug("[WebSocket::init] _host: %s, _port: %d, _path: %s", _host.c_str(), _port, loggedPath.c_str());
    } else {
        // Only the address's scheme, host, port and path are shown, whatever
        // shape the refused text has.
        ge::logWarning("websocket: %s: %s", _shownAddress.c_str(), _refusal.c_str());
    }

    _protocolNames.clear();
    if (protocols && !protocols->empty()) {
        _protocolNames = *protocols;
    } else {
        _protocolNames.push_back("default-protocol");
    }
    _protocols = new lws_protocols[_protocolNames.size() + 1];
    std::memset(_protocols, 0, sizeof(lws_protocols) * (_protocolNames.size() + 1));
    for (size_t i = 0; i < _protocolNames.size(); ++i) {
        _protocols[i].name = _protocolNames[i].c_str();
        _protocols[i].callback = &sharedCallback;
        _protocols[i].rx_buffer_size = kReceiveBufferBytes;
    }
    _maxMessageBytes = EngineSettings::getInstance().getUnsigned(kMaxMessageBytesSetting, kDefaultMaxMessageBytes);

    // The library would look the host up itself, inside its connect call on
    // the sub-thread, which a close must then wait for (as long as the name
    // servers take): it gets the addresses instead.
    if (_refusal.empty()) _lookup = HostLookup::start(_host);
    _threadHelper = new WsThreadHelper();
    _threadHelper->createThread(*this);
    return true;
}

std::string WebSocket::getProtocolList() const {
    std::string joined;
    for (const std::string& name : _protocolNames) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

void WebSocket::queueMessage(unsigned int what, Data* data) {
    auto* msg = new WsMessage();
    msg->what = what;
    msg->obj = data;
    _threadHelper->postToSubThread(msg);
    wakeSubThread();
}

void WebSocket::wakeSubThread() {
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_context) lws_cancel_service(_context);
}

void WebSocket::destroyContext() {
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _context;
        _context = nullptr;
    }
    if (context) lws_context_destroy(context);
}

bool WebSocket::maySend(const char* kind, size_t bytes) const {
    const State state = _readyState.load();
    if (state == State::OPEN) return true;
    ge::logWarning("websocket: %s: a %s message of %zu bytes is not sent: the socket is %s", _shownAddress.c_str(), kind,
                   bytes, state == State::CONNECTING ? "still connecting" : "no longer open");
    return false;
}

bool WebSocket::send(const std::string& message) {
    if (!maySend("text", message.size())) return false;
    Data* data = outgoingData(message.data(), message.size(), false);
    if (!data) return false;
    queueMessage(WsMessage::TO_SUB_TEXT, data);
    return true;
}

bool WebSocket::send(const unsigned char* binaryMsg, unsigned int len) {
    if (!maySend("binary", len)) return false;
    Data* data = outgoingData(binaryMsg, len, true);
    if (!data) return false;
    queueMessage(WsMessage::TO_SUB_BINARY, data);
    return true;
}

void WebSocket::close() {
    if (!_threadHelper) return;
    {
        // Only a socket still connecting or open closes here. One that is
        // closing already (a failed connection) reports its close through
        // the main thread's queue as it is; one that is closed has reported
        // it. The sub-thread reads the state and the request together.
        std::lock_guard<std::mutex> lock(_contextMutex);
        State state = _readyState.load();
        while ((state == State::CONNECTING || state == State::OPEN) &&
               !_readyState.compare_exchange_weak(state, State::CLOSING)) {
        }
        if (state == State::CLOSING || state == State::CLOSED) return;
        _closeRequested = true;
        // Woken, the sub-thread asks for a writeable callback: the queue
        // goes out, then the close frame.
        if (_context) lws_cancel_service(_context);
    }
    ge::logDebug("websocket (%p) connection closed by client", static_cast<void*>(this));
    // A look-up under way is not waited for (it ends on its own).
    if (_lookup) _lookup->cancel();
}

bool WebSocket::closeRequested() {
    std::lock_guard<std::mutex> lock(_contextMutex);
    return _closeRequested;
}

bool WebSocket::serviceClose() {
    if (_stopNow || !_wasOpen || !_connection || !_context) return false;
    // The same for a close either side started: the client's (the queue,
    // then the close frame) or the peer's (the library's answer to its close
    // frame, behind what the library holds of a frame partly written).
    const auto now = std::chrono::steady_clock::now();
    if (!_closeStarted) {
        _closeStarted = true;
        _closeDeadline = now + _closeTimeLimit;
        lws_callback_on_writable(_connection);
        // A timer on the connection wakes the service below at the deadline
        // (its callback does nothing); a stop from the main thread wakes it too.
        lws_set_timer_usecs(_connection,
                            std::chrono::duration_cast<std::chrono::microseconds>(_closeTimeLimit).count());
    } else if (now >= _closeDeadline) {
        ge::logDebug("websocket: %s: the peer did not answer the close in time; the connection is dropped",
                     _shownAddress.c_str());
        return false;
    }
    lws_service(_context, 0);
    return _connection != nullptr;
}

// ---------------------------------------------------------------- sub-thread

void WebSocket::onSubThreadStart() {
    if (!_refusal.empty()) {
        // A refused address fails as a connection does, before any look-up.
        onConnectionError();
        return;
    }
    // A close ends this wait at once; the look-up goes on without this socket.
    if (!_lookup->wait()) return;
    _addresses = _lookup->addresses();
    if (_addresses.empty()) {
        ge::logWarning("websocket: %s: the host could not be looked up: %s", _shownAddress.c_str(),
                       _lookup->failure().c_str());
        onConnectionError();
        return;
    }
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _protocols;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    // Only a secure socket sets up TLS (and loads the system's CA store);
    // a plain one has no use for it.
    info.options = _usesTls ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0;
    // The Origin header is sent as given (the library otherwise puts
    // "http://" in front of it).
    info.options |= LWS_SERVER_OPTION_JUST_USE_RAW_ORIGIN;
    info.pt_serv_buf_size = kReceiveBufferBytes;
    // Peers are verified against the system's store, and against the
    // configured CA file when there is one.
    const std::string authorities = caFile();
    if (!authorities.empty()) info.client_ssl_ca_filepath = authorities.c_str();
    lws_context* context = lws_create_context(&info);
    if (!context) {
        // Reported, so that the owner is not left waiting in CONNECTING.
        onConnectionError();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _context = context;
    }
    // A close from the main thread may have come first: it stays closed.
    if (_readyState != State::CONNECTING) return;
    connectToNextAddress();
}

void WebSocket::connectToNextAddress() {
    const std::string protocolList = getProtocolList();
    while (_readyState == State::CONNECTING && _nextAddress < _addresses.size()) {
        const std::string& address = _addresses[_nextAddress++];
        _handshakeSent = false;
        _attemptFailed = false;
        lws_client_connect_info connect;
        std::memset(&connect, 0, sizeof connect);
        connect.context = _context;
        connect.address = address.c_str();
        connect.port = _port;
        // A handshake answered with a redirect fails, as in browsers: the
        // library would follow it to a host no check of this address read.
        connect.ssl_connection = (_usesTls ? kClientTlsFlag : 0) | LCCSCF_HTTP_NO_FOLLOW_REDIRECT;
        connect.path = _path.c_str();
        // The library takes the name a TLS peer is verified against (and
        // names in SNI) from the Host header: the address's host, whatever
        // numeric address is connected to.
        connect.host = _hostHeader.c_str();
        connect.origin = _origin.c_str();
        connect.protocol = protocolList.c_str();
        connect.ietf_version_or_minus_one = -1;
        connect.pwsi = &_connection;
        if (lws_client_connect_via_info(&connect) && !_attemptFailed) return;
        _connection = nullptr;
    }
    if (_readyState == State::CONNECTING) onConnectionError();
}

bool WebSocket::onSubThreadStep() {
    State state = _readyState.load();
    // A close goes on, within its time limit, while what it must write goes
    // out: the client's queue and close frame, or the answer to the peer's.
    if (state == State::CLOSING && (_peerClosed || closeRequested()) && serviceClose()) return false;
    state = _readyState.load();
    // A connection that failed, or that either side closed, ends here; the
    // thread posts its close event once it let go of the connection.
    if (state == State::CLOSING || state == State::CLOSED || _stopNow) return true;
    // Waits for the socket or a wake-up from the main thread (a send or a
    // close cancels the wait).
    if (_context) lws_service(_context, 0);
    if (_attemptFailed) connectToNextAddress();
    return false;
}

void WebSocket::postCloseOnce() {
    if (!_closePosted.exchange(true)) _threadHelper->postToUIThread(new WsMessage{WsMessage::TO_UI_CLOSE, nullptr});
}

void WebSocket::onConnectionError() {
    // Only a connecting or open socket fails; a closed one stays closed (a
    // close from the main thread has reported it already).
    State state = _readyState.load();
    while ((state == State::CONNECTING || state == State::OPEN) &&
           !_readyState.compare_exchange_weak(state, State::CLOSING)) {
    }
    if (state != State::CONNECTING && state != State::OPEN) return;
    _threadHelper->postToUIThread(new WsMessage{WsMessage::TO_UI_ERROR, nullptr});
}

int WebSocket::protocolCallback(lws* wsi, int reason, void* /*user*/, void* in, size_t len) {
    lws_context* context = wsi ? lws_get_context(wsi) : nullptr;
    auto* ws = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    if (!ws) return 0;
    return ws->onSocketCallback(wsi, reason, in, len);
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void* in, size_t len) {
    switch (reason) {
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            if (const unsigned status = wsi ? lws_http_client_http_response(wsi) : 0; status >= 300 && status < 400) {
                ge::logWarning("websocket: %s: the handshake was answered with a redirect (%u), which is not followed",
                               _shownAddress.c_str(), status);
            }
            _connection = nullptr;
            // An address that refused the connection, or could not be
            // reached, before the handshake went out: the next one is tried
            // (after the service pass, by onSubThreadStep).
            if (_readyState == State::CONNECTING && !_handshakeSent && _nextAddress < _addresses.size()) {
                t_libraryError.clear();
                _attemptFailed = true;
                break;
            }
            if (_readyState != State::CLOSED && _readyState != State::CLOSING) {
                // The library's own line names no address (a refused
                // certificate is its "SSL error"): this one does.
                ge::logWarning("websocket: %s: the connection failed: %s", _shownAddress.c_str(),
                               failureReason(in, len).c_str());
                onConnectionError();
            }
            break;
        case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
            _handshakeSent = true;
            break;
        case LWS_CALLBACK_CLIENT_ESTABLISHED: {
            // A socket closed meanwhile does not open.
            State expected = State::CONNECTING;
            if (!_readyState.compare_exchange_strong(expected, State::OPEN)) return -1;
            _wasOpen = true;
            lws_callback_on_writable(wsi);
            _threadHelper->postToUIThread(new WsMessage{WsMessage::TO_UI_OPEN, nullptr});
            break;
        }
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_CLIENT_CLOSED:
            ge::logDebug("%s", "connection closing..");
            _connection = nullptr;
            _readyState = State::CLOSED;
            _threadHelper->quitSubThread();
            // The library may go on into a wait for its next timer (tens of
            // seconds) within the same service call, as when its own time
            // limit on answering the peer's close ended the connection: the
            // wait ends at once and the thread with it.
            lws_cancel_service(lws_get_context(wsi));
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            // Empty messages are messages too.
            if (in || len == 0) {
                // A message past the bound (or no memory for it) drops the
                // connection; a client's close under way goes on receiving
                // until the peer's close frame comes.
                if (!receive(wsi, in, len)) return -1;
            }
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            // -1 drops a connection whose close frame could not be written.
            if (writeFromQueue(wsi)) return -1;
            break;
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
            // The peer's answer to our close frame: the connection ends
            // without a second close frame (nonzero).
            if (_closeFrameSent) return 1;
            // A close the peer started is answered by the library (0), behind
            // what it holds of a frame partly written, which a peer that
            // stopped reading never takes: the socket is closing, nothing
            // more of the queue goes out, and the connection ends once the
            // answer went out or at the close's time limit.
            State expected = State::OPEN;
            _readyState.compare_exchange_strong(expected, State::CLOSING);
            _peerClosed = true;
            return 0;
        }
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
            // A send or close from the main thread woke the service.
            if (_connection && _readyState == State::CLOSING && closeRequested()) {
                lws_callback_on_writable(_connection);
                break;
            }
            std::lock_guard<std::mutex> lock(_threadHelper->_subThreadQueueMutex);
            if (_connection && _readyState == State::OPEN && !_threadHelper->_subThreadQueue.empty()) {
                lws_callback_on_writable(_connection);
            }
            break;
        }
        case LWS_CALLBACK_WSI_DESTROY:
            // A connection that goes before its handshake completed failed,
            // unless the next address is tried.
            if (_readyState == State::CONNECTING && !_attemptFailed) onConnectionError();
            break;
        default:
            break;
    }
    return 0;
}

void WebSocket::freeReceived() {
    std::free(_receivedData);
    _receivedData = nullptr;
    _receivedLength = 0;
    _receivedCapacity = 0;
}

bool WebSocket::receive(lws* wsi, const void* in, size_t len) {
    if (_receivedLength == 0) _receivedBinary = lws_frame_is_binary(wsi) != 0;
    const uint64_t limit = _receivedBinary ? std::min(_maxMessageBytes, _maxBinaryMessageBytes) : _maxMessageBytes;
    if (static_cast<uint64_t>(_receivedLength) + len > limit) {
        ge::log("websocket: a %s message longer than %llu bytes is refused", _receivedBinary ? "binary" : "text",
                static_cast<unsigned long long>(limit));
        freeReceived();
        onConnectionError();
        return false;
    }
    _remainingPayload = lws_remaining_packet_payload(wsi);
    // Room for the whole frame when the library knows it, and for the
    // terminating zero; the buffer doubles otherwise. It grows with realloc,
    // which extends a large block in place or remaps its pages where it can:
    // the gathered bytes are not copied again at each doubling.
    const int64_t needed = _receivedLength + static_cast<int64_t>(len) + 2;
    if (needed > _receivedCapacity) {
        const int64_t bound = static_cast<int64_t>(_maxMessageBytes) + 2;
        const int64_t frame = std::min<int64_t>(
            bound, needed + static_cast<int64_t>(std::min<uint64_t>(_remainingPayload, _maxMessageBytes)));
        const int64_t capacity = std::max({needed, frame, std::min(_receivedCapacity * 2, bound)});
        char* gathered = static_cast<char*>(std::realloc(_receivedData, static_cast<size_t>(capacity)));
        if (!gathered) {
            ge::log("websocket: no memory for a message of %lld bytes", static_cast<long long>(capacity));
            freeReceived();
            onConnectionError();
            return false;
        }
        _receivedData = gathered;
        _receivedCapacity = capacity;
    }
    if (len > 0) std::memcpy(_receivedData + _receivedLength, in, len);
    _receivedLength += static_cast<int64_t>(len);
    // A message ends with the last byte of its final fragment; fragments are
    // gathered into one message.
    if (_remainingPayload != 0 || !lws_is_final_fragment(wsi)) return true;

    // The gathered bytes become the message (a zero after text).
    auto* data = new Data();
    data->isBinary = _receivedBinary;
    data->len = _receivedLength;
    data->bytes = _receivedData;
    data->bytes[_receivedLength] = '\0';
    _receivedData = nullptr;
    freeReceived();
    auto* msg = new WsMessage{WsMessage::TO_UI_MESSAGE, data};
    if (!_threadHelper->postToUIThread(msg)) {
        // The main thread is that far behind: the connection fails rather
        // than holding more.
        ge::log("websocket: more than %llu bytes of messages wait for delivery; the connection fails",
                static_cast<unsigned long long>(WsThreadHelper::kMaxQueuedBytes));
        WsThreadHelper::freeMessage(msg);
        onConnectionError();
        return false;
    }
    return true;
}

bool WebSocket::writeFromQueue(lws* wsi) {
    // The peer closed: what is queued would go to a peer that reads no more.
    if (_peerClosed) return false;
    std::lock_guard<std::mutex> lock(_threadHelper->_subThreadQueueMutex);
    auto& queue = _threadHelper->_subThreadQueue;
    // The library writes a frame's header in front of its payload and masks
    // the payload in place: each frame is copied into this buffer once.
    if (_sendFrame.empty()) _sendFrame.resize(LWS_PRE + kChunkSize + 4);
    unsigned char* frame = _sendFrame.data() + LWS_PRE;
    size_t passBytes = 0;
    bool passEnded = false;
    for (auto it = queue.begin(); it != queue.end() && !passEnded;) {
        WsMessage* msg = *it;
        if (msg->what != WsMessage::TO_SUB_TEXT && msg->what != WsMessage::TO_SUB_BINARY) {
            ++it;
            continue;
        }
        auto* data = static_cast<Data*>(msg->obj);
        const size_t firstRemaining = static_cast<size_t>(data->len - data->issued);
        ge::logDebug("[websocket:send] total: %d, sent: %d, remaining: %d, buffer size: %d", static_cast<int>(data->len),
                static_cast<int>(data->issued), static_cast<int>(firstRemaining),
                static_cast<int>(std::min(firstRemaining, kChunkSize)));
        // Frames of kChunkSize bytes, written while the socket takes them
        // (up to kBytesPerPass a pass): one line of log per message and pass.
        int64_t passWritten = 0;
        bool sent = false;
        for (;;) {
            const size_t remaining = static_cast<size_t>(data->len - data->issued);
            const size_t chunk = std::min(remaining, kChunkSize);
            if (chunk > 0) std::memcpy(frame, data->bytes + data->issued, chunk);
            int mode;
            if (data->issued == 0) {
                mode = msg->what == WsMessage::TO_SUB_TEXT ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
                if (data->len > static_cast<int64_t>(kChunkSize)) mode |= LWS_WRITE_NO_FIN;
            } else {
                mode = LWS_WRITE_CONTINUATION;
                if (remaining > kChunkSize) mode |= LWS_WRITE_NO_FIN;
            }
            const int written = lws_write(wsi, frame, chunk, static_cast<lws_write_protocol>(mode));
            if (written < 0) {
                // The same frame is tried again at the next callback.
                passWritten = written;
                passEnded = true;
                break;
            }
            passWritten += written;
            passBytes += chunk;
            if (remaining <= kChunkSize) {
                sent = true;
                break;
            }
            data->issued += static_cast<int64_t>(chunk);
            if (passBytes >= kBytesPerPass || lws_send_pipe_choked(wsi)) {
                passEnded = true;
                break;
            }
        }
        ge::logDebug("[websocket:send] bytesWrite => %d", static_cast<int>(passWritten));
        if (!sent) break;
        WsThreadHelper::freeMessage(msg);
        it = queue.erase(it);
        if (passBytes >= kBytesPerPass || lws_send_pipe_choked(wsi)) break;
    }
    if (!queue.empty()) {
        lws_callback_on_writable(wsi);
        return false;
    }
    // Asked with the queue still locked: every send() made before close()
    // is in the queue by now, so an empty queue means all of it was written.
    // After the peer's close the library writes the answer itself.
    if (_readyState != State::CLOSING || !closeRequested() || _peerClosed) return false;
    // What the library holds of a partly written frame goes out before the
    // close (the library drops it when the connection ends).
    if (lws_send_pipe_choked(wsi)) {
        lws_callback_on_writable(wsi);
        return false;
    }
    if (_closeFrameSent) return false;
    // The close frame (status 1000), written here rather than by the
    // library's own close, which ends the connection at once: the socket
    // then still held the peer's unread messages, and the system answered
    // the peer with a reset that discarded what it had not read yet, our
    // last messages among them. The connection ends when the peer answers
    // with its close frame (LWS_CALLBACK_WS_PEER_INITIATED_CLOSE), or at
    // the close's time limit.
    unsigned char closeFrame[LWS_PRE + 2];
    closeFrame[LWS_PRE] = static_cast<unsigned char>(LWS_CLOSE_STATUS_NORMAL >> 8);
    closeFrame[LWS_PRE + 1] = static_cast<unsigned char>(LWS_CLOSE_STATUS_NORMAL & 0xff);
    if (lws_write(wsi, closeFrame + LWS_PRE, 2, kWriteCloseFrame) < 0) return true;
    _closeFrameSent = true;
    return false;
}

// ---------------------------------------------------------------- main thread

void WebSocket::onUIThreadMessage(WsMessage* msg) {
    if (!_delegate) return;
    // After the client's close only the close itself is delivered, as in
    // browsers.
    if (msg->what != WsMessage::TO_UI_CLOSE && closeRequested()) return;
    switch (msg->what) {
        case WsMessage::TO_UI_OPEN:
            _delegate->onOpen(this);
            break;
        case WsMessage::TO_UI_MESSAGE:
            _delegate->onMessage(this, *static_cast<Data*>(msg->obj));
            break;
        case WsMessage::TO_UI_ERROR:
            _delegate->onError(this, ErrorCode::CONNECT_FAILED);
            break;
        case WsMessage::TO_UI_CLOSE:
            _threadHelper->joinSubThread();
            _readyState = State::CLOSED;
            _delegate->onClose(this);
            break;
        default:
            break;
    }
}

}  // namespace ge::network
