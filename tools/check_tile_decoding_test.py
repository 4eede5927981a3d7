#!/usr/bin/env python3
"""Tests of the tile-data decoding check (tools/check_tile_decoding.py) on
made-up sources: decoding or inflating anywhere but the map's weighed
decoding is refused, as is calling that decoding from elsewhere; the
project's own shape passes.

    tools/check_tile_decoding_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_tile_decoding  # noqa: E402
from source_scan import run_check_on_tree  # noqa: E402

PATH = "frameworks/engine/tilemaps/TMXXMLParser.cpp"

# The shape the engine has: each use inside the one function allowed it.
GOOD = """
namespace {
bool inflateInto(const unsigned char* in, size_t n, unsigned char* out, size_t expected) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    while (stream.avail_out > 0) { if (inflate(&stream, Z_NO_FLUSH) != Z_OK) break; }
    inflateEnd(&stream);
    return true;
}
}  // namespace
bool TMXMapInfo::finishParse(bool parsed) {
    if (LoadBudget::exceeded()) return false;
    decodePendingData();
    return parsed;
}
void TMXMapInfo::decodePendingData() {
    for (PendingData& data : pending) { decodeLayerData(data.layer.get(), data.text, data.attribs); }
}
void TMXMapInfo::decodeLayerData(TMXLayerInfo* layer, const std::string& text, int attribs) {
    const int length = base64Decode(bytes, size, &decoded);
    const bool inflated = inflateInto(decoded, length, tiles, bytes);
    if (!inflated) log("base64Decode failed; inflate(...) too");
}
"""

REFUSED = [
    # Decoding as the end tag is read, before the later layers are weighed.
    ("void TMXMapInfo::endData() {\n    base64Decode(text, n, &out);\n}\n", "base64Decode in endData"),
    ("void TMXMapInfo::endData() {\n    if (zipped) {\n        inflateInto(in, n, out, m);\n    }\n}\n",
     "inflateInto in endData"),
    ("void TMXMapInfo::endData() {\n    ZipUtils::inflateMemoryWithHint(in, n, &out, hint);\n}\n",
     "ZipUtils in endData"),
    ("void Layer::setup() {\n    auto f = [&] { uncompress(out, &n, in, m); };\n}\n", "uncompress in setup"),
    # The weighed decoding called round the budget's check.
    ("void TMXMapInfo::endData() {\n    decodeLayerData(layer, text, bits);\n}\n", "decodeLayerData in endData"),
    ("bool TMXMapInfo::parseXMLString(const std::string& s) {\n    decodePendingData();\n    return true;\n}\n",
     "decodePendingData in parseXMLString"),
    ("static int n = base64Decode(a, 1, &b);\n", "base64Decode in file scope"),
]


class CheckTileDecoding(unittest.TestCase):
    def test_the_weighed_decoding_passes(self):
        self.assertEqual(check_tile_decoding.problems_in(PATH, GOOD), [])

    def test_decoding_elsewhere_is_refused(self):
        for text, expected in REFUSED:
            with self.subTest(text=text):
                found = check_tile_decoding.problems_in(PATH, text)
                self.assertTrue(found, text)
                self.assertIn(expected, found[0])

    def test_a_tree_decoding_as_it_reads_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_tile_decoding.py"), {
            PATH: GOOD + REFUSED[0][0],
            "frameworks/engine/core/Base64.cpp": "int f() { return base64Decode(a, 1, &b); }\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(PATH + ":", result.stdout)
        self.assertIn("1 use(s)", result.stdout)


if __name__ == "__main__":
    unittest.main()
