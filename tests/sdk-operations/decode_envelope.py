#!/usr/bin/env python3
"""Decodes a captured SDK request URL the way the SDK server does, apart
from the client's code: prints {"digest_ok", "timestamp", "parameters"}.

    decode_envelope.py SALT URL
"""
import base64
import hashlib
import json
import sys
import urllib.parse


def main(salt, url):
    query = urllib.parse.urlsplit(url).query
    fields = dict(pair.split("=", 1) for pair in query.split("&"))
    envelope = urllib.parse.unquote(fields["param"])  # not unquote_plus: "+" came as %2B
    timestamp = int(fields["timestamp"])
    inner = base64.b64decode(envelope, validate=True).decode("ascii")
    digest, b1 = inner[-32:], inner[:-32]
    expected = {hashlib.md5(f"{salt}{t}".encode()).hexdigest() for t in (timestamp, timestamp - 1)}
    parameters = json.loads(base64.b64decode(b1, validate=True).decode("utf-8"))
    print(json.dumps({"digest_ok": "true" if digest in expected else "false",
                      "timestamp": str(timestamp), "parameters": parameters}))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
