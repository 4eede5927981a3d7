#pragma once
// A WebSocket client (RFC 6455) over libwebsockets. Each connection has a
// sub-thread that services the library; messages cross between it and the
// main thread through the two locked queues of its WsThreadHelper, and the
// delegate's callbacks always run on the main thread, in each frame those of
// the events that were queued when it began (their bytes are bounded).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;

namespace ge::network {

class HostLookup;
class WsThreadHelper;
struct WsMessage;

class WebSocket {
public:
    enum class State : int32_t { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
    enum class ErrorCode : int32_t { CONNECT_FAILED = 1 };

    // One message's bytes. A received text message has one zero byte after
    // its `len` bytes; a binary one has none. `bytes` comes from malloc (a
    // message being gathered grows with realloc) and is freed with the Data.
    struct Data {
        Data() = default;
        ~Data() { std::free(bytes); }
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;

        char* bytes = nullptr;
        int64_t len = 0;
        int64_t issued = 0;  // bytes of an outgoing message already written
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    WebSocket();
    virtual ~WebSocket();

    // Stores the delegate, parses the URL, starts looking its host up (off
    // every thread of this connection: HostLookup), builds the protocol table
    // and starts the sub-thread, which connects once the look-up ended, to
    // each address found in turn until one takes the connection. The
    // handshake's Host and Origin, and the name a TLS peer is verified
    // against, stay the address's host. Always true. The address is
    // read by the transfers' own parser (platform/foundation/WebAddress.h):
    // one that is not a ws or wss address, that names user information or
    // port 0 is refused, and its connection fails (an error, then a close)
    // without a look-up or a connection.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);

    // Queued for the sub-thread in OPEN only: true. In any other state
    // nothing is sent, then or later: false, and a log line names the
    // address and the state.
    bool send(const std::string& message);                      // a text message
    bool send(const unsigned char* binaryMsg, unsigned int len);  // a binary message

    // Closes as browsers do, and returns at once: the socket is CLOSING,
    // nothing more is sent from now on and no open, message or error event
    // is delivered any more. On the socket's own thread, what send() had
    // queued goes out first, then the close frame; once the peer answered
    // it (or the close time limit passed, or the connection failed) the
    // connection ends, and onClose follows from the main loop, once, never
    // inside this call. A socket still connecting (its host looked up, its
    // handshake under way) stops connecting and reports onClose the same
    // way. Nothing happens on a socket already closing or closed.
    void close();
    // How long a close waits for the queue to go out and the peer to answer
    // the close frame before the connection is dropped (2 s by default).
    // Set before close().
    static constexpr std::chrono::milliseconds kDefaultCloseTimeLimit{2000};
    void setCloseTimeLimit(std::chrono::milliseconds limit) { _closeTimeLimit = limit; }
    State getReadyState() const { return _readyState.load(); }

    // What init parsed (also used by tests): for a refused address an empty
    // host, port 0 and the reason.
    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool usesTls() const { return _usesTls; }
    const std::string& getRefusal() const { return _refusal; }
    // The protocol list offered in the handshake.
    std::string getProtocolList() const;

    // The largest message gathered from the peer (the setting
    // "network.maxWebSocketMessageBytes"); a larger one fails the connection.
    static constexpr const char* kMaxMessageBytesSetting = "network.maxWebSocketMessageBytes";
    // A lower bound for binary messages alone (the Lua connection sets one:
    // it hands each byte to the script as a table entry). A larger binary
    // message fails the connection.
    void setMaxBinaryMessageBytes(uint64_t bytes) { _maxBinaryMessageBytes = bytes; }

    // The library's callback of every protocol record: finds the connection
    // through the context's user pointer. Always 0 unless the connection
    // must be dropped.
    static int protocolCallback(lws* wsi, int reason, void* user, void* in, size_t len);

protected:
    // Ends the sub-thread at once and waits for it: a close under way stops
    // where it is (what was not yet written is dropped), so a destruction
    // never waits for the network. The sub-thread calls the virtual
    // functions below: a derived class calls this in its destructor, after
    // close(), so that no call meets the object while its own part goes.
    void endSubThread();

    virtual void onSubThreadStart();
    // True when the sub-thread should stop.
    virtual bool onSubThreadStep();
    virtual void onSubThreadEnd() {}
    virtual void onUIThreadMessage(WsMessage* msg);

private:
    friend class WsThreadHelper;
    int onSocketCallback(lws* wsi, int reason, void* in, size_t len);
    void parseUrl(const std::string& url);
    bool maySend(const char* kind, size_t bytes) const;
    void queueMessage(unsigned int what, Data* data);
    void connectToNextAddress();
    void onConnectionError();
    // Sub-thread, at its end: the close event, unless it was posted already.
    void postCloseOnce();
    // Writes what is queued; on a socket the client closes, once all of it
    // went out, the close frame. True when the connection must be dropped.
    bool writeFromQueue(lws* wsi);
    // Main thread: the client's close was asked for (under _contextMutex,
    // with the state's move to CLOSING).
    bool closeRequested();
    // Sub-thread: services the close under way, the client's or the peer's;
    // false once it is over (the connection ended, the time limit passed or
    // the owner stops it now).
    bool serviceClose();
    // False when the connection failed (a message past the bound, no memory).
    bool receive(lws* wsi, const void* in, size_t len);
    void freeReceived();
    void wakeSubThread();
    void destroyContext();

    std::atomic<State> _readyState{State::CONNECTING};
    std::string _host;
    std::string _hostHeader;    // "host[:port]", as the handshake's Host header names it
    std::string _origin;        // "ws://host[:port]", the handshake's Origin header
    std::string _shownAddress;  // what log lines show of the address (ge::loggableURL)
    int _port = 80;
    std::string _path;
    std::string _refusal;  // why the address is refused; empty when it is not
    uint64_t _remainingPayload = 0;
    int64_t _receivedLength = 0;
    int64_t _receivedCapacity = 0;  // bytes of _receivedData, grown by doubling
    char* _receivedData = nullptr;
    bool _receivedBinary = false;
    uint64_t _maxMessageBytes = 0;
    uint64_t _maxBinaryMessageBytes = UINT64_MAX;
    WsThreadHelper* _threadHelper = nullptr;
    // Made by init before the sub-thread starts, then only read; cancelled by close.
    std::shared_ptr<HostLookup> _lookup;
    // Sub-thread only: the addresses the look-up found, the next one to try,
    // and whether the attempt under way sent its handshake (a connection
    // that fails before it goes on with the next address) or failed so.
    std::vector<std::string> _addresses;
    size_t _nextAddress = 0;
    bool _handshakeSent = false;
    bool _attemptFailed = false;
    lws* _connection = nullptr;
    lws_context* _context = nullptr;  // written by the sub-thread under _contextMutex
    std::mutex _contextMutex;
    Delegate* _delegate = nullptr;
    bool _usesTls = false;  // a "wss:" address
    std::vector<std::string> _protocolNames;
    lws_protocols* _protocols = nullptr;
    std::atomic<bool> _closePosted{false};
    // Set with the move to CLOSING by close(), under _contextMutex, so the
    // sub-thread tells a client's close from a failure.
    bool _closeRequested = false;
    // Set by endSubThread: a close under way ends at once.
    std::atomic<bool> _stopNow{false};
    std::chrono::milliseconds _closeTimeLimit{kDefaultCloseTimeLimit};
    // Sub-thread only: when the close under way gives up.
    bool _closeStarted = false;
    bool _closeFrameSent = false;  // the client's close frame was written
    bool _peerClosed = false;      // the peer's close frame came first
    bool _wasOpen = false;  // the handshake completed: there is a queue to flush and a close frame to send
    std::chrono::steady_clock::time_point _closeDeadline;
    std::vector<unsigned char> _sendFrame;  // one outgoing frame with the library's room around it
};

}  // namespace ge::network
