#!/usr/bin/env python3
"""Tries each way around the bounded JSON parser on a small tree and checks
that tools/check_json_parsers.py refuses it, and lets tinyxml2 parses and
the parser's own files through."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from source_scan import run_check_on_tree  # noqa: E402

CHECK = os.path.join(HERE, "check_json_parsers.py")

REFUSED = {
    "document parse": "rapidjson::Document d;\nvoid f(const char* t) { d.Parse(t); }\n",
    "templated parse": "void f(const char* t) { rapidjson::Document doc; doc.Parse<0>(t); }\n",
    "parse through a pointer": "void f(rapidjson::Document* doc, const char* t) { doc->Parse(t); }\n",
    "member document": "void Reader::f(const char* t) { _doc.Parse(t); }\n",
    "in situ": "void f(char* t) { rapidjson::Document d; d.ParseInsitu(t); }\n",
    "stream": "void f(S& s) { rapidjson::Document d; d.ParseStream(s); }\n",
    "populate": "void f(H& h) { rapidjson::Document d; d.Populate(h); }\n",
    "reader": "void f(S& s, H& h) { rapidjson::Reader r; r.Parse(s, h); }\n",
    "generic reader": "using R = rapidjson::GenericReader<U, U>;\n",
    "after a comment on its line": "void f(const char* t) { rapidjson::Document d;\n/* note */ d.Parse(t); }\n",
    "on a line starting with a star": ("void f(const char* t, bool* bad) { rapidjson::Document d;\n"
                                       "*bad = d.Parse(t).HasParseError(); }\n"),
    "json shadowing an xml name": ("void g() { tinyxml2::XMLDocument document; document.Parse(\"<a/>\"); }\n"
                                   "void f(const char* t) { rapidjson::Document document; document.Parse(t); }\n"),
}
ALLOWED = {
    "xml document": "void f(const char* t) { tinyxml2::XMLDocument document; document.Parse(t); }\n",
    "xml pointer": "bool f(tinyxml2::XMLDocument* document, const char* t) { return document->Parse(t); }\n",
    "shared xml": "void f(const char* t) { auto doc = std::make_shared<tinyxml2::XMLDocument>(); doc->Parse(t); }\n",
    "the parser itself": None,
    "in a comment": "// rapidjson::Document d; d.Parse(t);\n/* d.ParseInsitu(t); */\n",
    "in a string": "const char* help = \"d.Parse(t) or r.ParseStream(s)\";\n",
}


def run(files):
    return run_check_on_tree(CHECK, files).returncode


def main():
    failures = []
    for name, text in REFUSED.items():
        for folder in ("frameworks/engine/studio", "sdk/channel/net", "platform/foundation"):
            if run({folder + "/Bypass.cpp": text}) != 1:
                failures.append(f"not refused: {name} in {folder}")
    for name, text in ALLOWED.items():
        files = {"frameworks/engine/core/JsonReader.cpp": REFUSED["reader"]} if text is None else \
                {"frameworks/engine/core/Xml.cpp": text}
        if run(files) != 0:
            failures.append(f"refused: {name}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
