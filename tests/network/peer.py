#!/usr/bin/env python3
"""Peers for the network tests, on 127.0.0.1 at a port the system picks.

  peer.py http ROOT   an HTTP/1.1 server of the files under ROOT (Range and
                      HEAD), with the special paths below
  peer.py ws [HOST [NAME...]]  a frame-level WebSocket server (on HOST:
                      127.0.0.1 by default, another loopback address, or ::1)
                      that also takes a Host of each NAME with its port
  peer.py wss CERT KEY the same over TLS with that certificate and key
  peer.py https ROOT CERT KEY  the HTTP server over TLS
  peer.py dns ADDRESS a name server on UDP port 53 of ADDRESS (a loopback
                      address) for the names below

The first line on stdout is "PORT <n>"; the peer runs until killed.

Name server: "waitMS.<any>" has the address 127.0.0.1, answered after MS
milliseconds (both the IPv4 and the IPv6 question, each on its own); "dual.<any>"
has ::1 and 127.0.0.1, answered at once; any other name does not exist.

HTTP special paths:
  /status/N            answers status N with the body "status N"
  /redirect/N/PATH     answers 302 to /redirect/N-1/PATH, and /redirect/0/PATH
                       serves PATH
  /echo                answers 200 with "METHOD len=<Content-Length> body=<body>",
                       then " x-game=<value>" when the request has X-Game
  /goto/N?URL          answers status N (a redirect) with Location URL
  /headers             answers 200 with the request's header lines, one a line
  /hang, /hang/ANY     reads the request and never answers
  /garbage             answers bytes that are no HTTP and closes
  /lie                 announces 1000 bytes, sends 10 and closes
  /cut/N/PATH          announces PATH's full size, sends its first N bytes, closes
  /flaky/N/PATH        the first GET of it without a Range header is answered
                       as /cut/N/PATH; every other request serves PATH
  /norange/PATH        serves PATH whole with 200, ignoring Range, except that
                       "bytes=0-" is answered 206 (a server that passes a probe)
  /slow/PATH           serves PATH after 0.3 s (counts concurrent transfers)
  /delay/MS/PATH       serves PATH after MS milliseconds
  /blanks/N            answers N blanks with their Content-Length
  /blanks-unsized/N    answers N blanks without a length, ending with the
                       connection
  /drip                answers 200 and then 2 bytes every 0.5 s, without end
  /stats               "max=<most concurrent /slow transfers> requests=<lines>"
                       where lines are "METHOD PATH RANGE" of every request
WebSocket: a handshake whose Host header is not the address the peer listens
at ("HOST:PORT", an IPv6 host in brackets; "localhost:PORT" too) is answered
400, as servers that check it do. Every complete message is echoed with its own type. The text
"frames?" answers a text listing the frames received so far as
"opcode:fin:length" items joined by " ", and "protocol?" answers the protocol
list the client offered. "handshake?" answers the handshake's Host and Origin
header lines ("Host: ...\nOrigin: ..."), "handshakes?" the request lines of
every handshake the peer received so far, joined by "|". "fragment-me" is answered by the text "abcdefghi" in
three fragments. "fragments:COUNT:SIZE" is answered by a text of COUNT
fragments of SIZE letters each, fragment i starting at letter (7 * i) mod 26
of the repeated alphabet. "close-me" is answered by a close frame.
"flood:KIND:COUNT:SIZE" is answered by COUNT
messages (KIND "text" or "binary") of SIZE letters "f" each.
"raw:HEX" is answered by those bytes as they stand, and the peer hangs up.
"stall" makes the peer stop reading that connection (its bytes pile up in
the system's buffers). "stall-close:MS:THEN" stops reading too, and after
MS milliseconds sends a close frame (status 1001, a server going away);
THEN "hold" keeps the connection open, unread, "reset" drops it with the
client's bytes unread (the system answers them with a reset). "stall-reset:MS"
drops it so after MS milliseconds, without a close frame; "stall-say:MS:SIZE"
sends, after MS milliseconds, a text of SIZE letters "s" and holds the
connection, unread. "received?" waits (5 s at most) until it is asked on
the only connection left, then answers every text message and close frame
the peer received on any connection, as "text:<text>" ("text:<n> bytes"
past 100 bytes) and "close:<status>" items joined by "|" (the questions
themselves left out).
"""
import base64
import hashlib
import http.server
import os
import socket
import socketserver
import struct
import sys
import threading
import time

lock = threading.Lock()
state = {"active": 0, "max": 0, "log": [], "flaky": set(), "received": [], "sockets": 0}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def record(self):
        with lock:
            state["log"].append("%s %s %s" % (self.command, self.path, self.headers.get("Range", "-")))

    def send_body(self, code, body, extra=()):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def serve_file(self, rel, ranges=True):
        path = os.path.join(self.root, rel.lstrip("/"))
        if not os.path.isfile(path):
            return self.send_body(404, b"not found")
        data = open(path, "rb").read()
        rng = self.headers.get("Range")
        if ranges and rng and rng.startswith("bytes="):
            first, _, last = rng[6:].partition("-")
            start = int(first or 0)
            end = int(last) if last else len(data) - 1
            if start >= len(data):
                return self.send_body(416, b"", [("Content-Range", "bytes */%d" % len(data))])
            part = data[start:end + 1]
            return self.send_body(206, part, [("Content-Range", "bytes %d-%d/%d" % (start, start + len(part) - 1, len(data))),
                                              ("Accept-Ranges", "bytes")])
        self.send_body(200, data, [("Accept-Ranges", "bytes")] if ranges else [])

    def handle_any(self):
        self.record()
        p = self.path
        if p.startswith("/status/"):
            code = int(p.split("/")[2])
            return self.send_body(code, b"status %d" % code)
        if p.startswith("/redirect/"):
            _, _, n, rest = p.split("/", 3)
            if int(n) == 0:
                return self.serve_file(rest)
            self.send_response(302)
            self.send_header("Location", "/redirect/%d/%s" % (int(n) - 1, rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if p.startswith("/goto/"):
            code, _, target = p[len("/goto/"):].partition("?")
            return self.send_body(int(code), b"", [("Location", target)])
        if p == "/headers":
            return self.send_body(200, "".join("%s: %s\n" % (k, v) for k, v in self.headers.items()).encode())
        if p == "/echo":
            length = int(self.headers.get("Content-Length", "-1"))
            body = self.rfile.read(length) if length > 0 else b""
            text = b"%s len=%d body=%s" % (self.command.encode(), length, body)
            if "X-Game" in self.headers:
                text += b" x-game=" + self.headers["X-Game"].encode()
            return self.send_body(200, text)
        if p == "/hang" or p.startswith("/hang/"):
            time.sleep(60)
            return
        if p == "/garbage":
            self.wfile.write(b"\x00\x01garbage that is not http\r\n\r\n")
            self.close_connection = True
            return
        if p == "/lie":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            return
        if p.startswith("/cut/"):
            _, _, n, rest = p.split("/", 3)
            data = open(os.path.join(self.root, rest), "rb").read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:int(n)])
            self.wfile.flush()
            self.close_connection = True
            return
        if p.startswith("/flaky/"):
            _, _, n, rest = p.split("/", 3)
            with lock:
                first = self.command == "GET" and "Range" not in self.headers and p not in state["flaky"]
                if first:
                    state["flaky"].add(p)
            if not first:
                return self.serve_file(rest)
            data = open(os.path.join(self.root, rest), "rb").read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:int(n)])
            self.wfile.flush()
            self.close_connection = True
            return
        if p.startswith("/norange/"):
            probe = self.headers.get("Range") == "bytes=0-"
            return self.serve_file(p[len("/norange/"):], ranges=probe)
        if p.startswith("/slow/"):
            with lock:
                state["active"] += 1
                state["max"] = max(state["max"], state["active"])
            try:
                time.sleep(0.3)
                return self.serve_file(p[len("/slow/"):])
            finally:
                with lock:
                    state["active"] -= 1
        if p.startswith("/delay/"):
            _, _, ms, rest = p.split("/", 3)
            time.sleep(int(ms) / 1000.0)
            return self.serve_file(rest)
        if p.startswith("/blanks/") or p.startswith("/blanks-unsized/"):
            size = int(p.split("/")[2])
            self.send_response(200)
            if p.startswith("/blanks/"):
                self.send_header("Content-Length", str(size))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            block = b" " * 65536
            try:
                while size > 0:
                    self.wfile.write(block[:min(size, len(block))])
                    size -= len(block)
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/drip":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"1.")
                    self.wfile.flush()
                    time.sleep(0.5)
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/stats":
            with lock:
                text = "max=%d requests=%s" % (state["max"], "|".join(l for l in state["log"] if not l.startswith("GET /stats")))
            return self.send_body(200, text.encode())
        self.serve_file(p.split("?")[0])

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    request_queue_size = 128


def ws_frame(opcode, payload, fin=True):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack(">H", n)
    else:
        head += bytes([127]) + struct.pack(">Q", n)
    return head + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def ws_client(conn, own_hosts):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = conn.recv(4096)
        if not chunk:
            return
        request += chunk
    headers = {}
    for line in request.split(b"\r\n")[1:]:
        if b":" in line:
            k, v = line.split(b":", 1)
            headers[k.strip().lower().decode()] = v.strip().decode()
    with lock:
        state["log"].append(request.split(b"\r\n")[0].decode(errors="replace"))
    if headers.get("host") not in own_hosts:
        conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        conn.close()
        return
    handshake = "Host: %s\nOrigin: %s" % (headers.get("host"), headers.get("origin", "(none)"))
    key = headers.get("sec-websocket-key", "")
    accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
    offered = headers.get("sec-websocket-protocol", "")
    reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n" % accept
    if offered:
        reply += "Sec-WebSocket-Protocol: %s\r\n" % offered.split(",")[0].strip()
    conn.sendall((reply + "\r\n").encode())
    frames = []
    message, message_op = b"", 0
    with lock:
        state["sockets"] += 1
    try:
        while True:
            b0, b1 = read_exact(conn, 2)
            fin, opcode, n = b0 & 0x80, b0 & 0x0F, b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", read_exact(conn, 2))[0]
            elif n == 127:
                n = struct.unpack(">Q", read_exact(conn, 8))[0]
            mask = read_exact(conn, 4) if b1 & 0x80 else b"\0\0\0\0"
            payload = bytes(c ^ mask[i % 4] for i, c in enumerate(read_exact(conn, n)))
            if opcode == 8:
                with lock:
                    status = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0
                    state["received"].append("close:%d" % status)
                conn.sendall(ws_frame(8, payload[:2]))
                return
            if opcode == 9:
                conn.sendall(ws_frame(10, payload))
                continue
            if opcode in (1, 2, 0):
                frames.append("%d:%d:%d" % (opcode, 1 if fin else 0, n))
                if opcode:
                    message_op, message = opcode, b""
                message += payload
                if not fin:
                    continue
                if message_op == 1 and message != b"received?":
                    shown = message.decode(errors="replace") if len(message) <= 100 else "%d bytes" % len(message)
                    with lock:
                        state["received"].append("text:" + shown)
                if message == b"stall":
                    time.sleep(3600)
                elif message.startswith(b"stall-say:"):
                    wait, size = (int(v) for v in message.split(b":")[1:3])
                    time.sleep(wait / 1000)
                    conn.sendall(ws_frame(1, b"s" * size))
                    time.sleep(3600)
                elif message.startswith(b"stall-close:") or message.startswith(b"stall-reset:"):
                    parts = message.decode().split(":")
                    time.sleep(int(parts[1]) / 1000)
                    if parts[0] == "stall-close":
                        conn.sendall(ws_frame(8, struct.pack(">H", 1001)))
                        if parts[2] == "hold":
                            time.sleep(3600)
                    # Closed with the client's bytes unread: a reset.
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return
                elif message == b"received?":
                    # What the other connections still had in their buffers
                    # is read first.
                    deadline = time.time() + 5
                    while time.time() < deadline:
                        with lock:
                            if state["sockets"] <= 1:
                                break
                        time.sleep(0.01)
                    with lock:
                        conn.sendall(ws_frame(1, "|".join(state["received"]).encode()))
                elif message == b"frames?":
                    frames.pop()
                    conn.sendall(ws_frame(1, " ".join(frames).encode()))
                elif message == b"handshake?":
                    conn.sendall(ws_frame(1, handshake.encode()))
                elif message == b"handshakes?":
                    with lock:
                        conn.sendall(ws_frame(1, "|".join(state["log"]).encode()))
                elif message == b"protocol?":
                    conn.sendall(ws_frame(1, offered.encode()))
                elif message == b"fragment-me":
                    conn.sendall(ws_frame(1, b"abc", False) + ws_frame(0, b"def", False) + ws_frame(0, b"ghi"))
                elif message.startswith(b"fragments:"):
                    count, size = (int(v) for v in message.split(b":")[1:3])
                    letters = bytes(range(97, 123)) * (size // 26 + 2)
                    for i in range(count):
                        start = (7 * i) % 26
                        conn.sendall(ws_frame(0 if i else 1, letters[start:start + size], i == count - 1))
                elif message.startswith(b"flood:"):
                    kind, count, size = message.split(b":")[1:4]
                    frame = ws_frame(2 if kind == b"binary" else 1, b"f" * int(size))
                    for _ in range(int(count)):
                        conn.sendall(frame)
                elif message.startswith(b"raw:"):
                    conn.sendall(bytes.fromhex(message[4:].decode()))
                    return
                elif message == b"close-me":
                    conn.sendall(ws_frame(8, struct.pack(">H", 1000)))
                else:
                    conn.sendall(ws_frame(message_op, message))
    except (EOFError, OSError):
        pass
    finally:
        with lock:
            state["sockets"] -= 1
        conn.close()


def dns_answer(sock, query, peer):
    end = 12
    while query[end]:
        end += 1 + query[end]
    end += 5  # the name's last zero, its type and its class
    labels, at = [], 12
    while query[at]:
        labels.append(query[at + 1:at + 1 + query[at]].decode(errors="replace").lower())
        at += 1 + query[at]
    qtype = struct.unpack(">H", query[end - 4:end - 2])[0]
    first = labels[0] if labels else ""
    records = []
    if first.startswith("wait") and first[4:].isdigit():
        time.sleep(int(first[4:]) / 1000)
        if qtype == 1:
            records.append((1, socket.inet_aton("127.0.0.1")))
    elif first == "dual":
        if qtype == 1:
            records.append((1, socket.inet_aton("127.0.0.1")))
        elif qtype == 28:
            records.append((28, socket.inet_pton(socket.AF_INET6, "::1")))
    exists = first == "dual" or first.startswith("wait")
    answer = b"".join(b"\xc0\x0c" + struct.pack(">HHIH", rtype, 1, 60, len(data)) + data for rtype, data in records)
    flags = 0x8180 if exists else 0x8183  # a reply, recursion available; NXDOMAIN for an unknown name
    head = struct.pack(">HHHHHH", struct.unpack(">H", query[:2])[0], flags, 1, len(records), 0, 0)
    sock.sendto(head + query[12:end] + answer, peer)


def dns_server(address):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    print("PORT 53", flush=True)
    while True:
        query, peer = sock.recvfrom(512)
        threading.Thread(target=dns_answer, args=(sock, query, peer), daemon=True).start()


def main():
    mode = sys.argv[1]
    if mode == "dns":
        dns_server(sys.argv[2])
        return
    if mode in ("http", "https"):
        Handler.root = sys.argv[2]
        server = Server(("127.0.0.1", 0), Handler)
        if mode == "https":
            import ssl
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(sys.argv[3], sys.argv[4])
            server.socket = tls.wrap_socket(server.socket, server_side=True)
        print("PORT %d" % server.server_address[1], flush=True)
        server.serve_forever()
    else:
        host = sys.argv[2] if mode == "ws" and len(sys.argv) > 2 else "127.0.0.1"
        listener = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET)
        listener.bind((host, 0))
        listener.listen(16)
        port = listener.getsockname()[1]
        own_hosts = {"%s:%d" % ("[%s]" % host if ":" in host else host, port), "localhost:%d" % port}
        if mode == "ws":
            own_hosts.update("%s:%d" % (name, port) for name in sys.argv[3:])
        print("PORT %d" % port, flush=True)
        tls = None
        if mode == "wss":
            import ssl
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(sys.argv[2], sys.argv[3])
        while True:
            conn, _ = listener.accept()

            def serve(conn=conn):
                if tls:
                    try:
                        conn = tls.wrap_socket(conn, server_side=True)
                    except (OSError, ValueError):
                        conn.close()
                        return
                ws_client(conn, own_hosts)
            threading.Thread(target=serve, daemon=True).start()


if __name__ == "__main__":
    main()
