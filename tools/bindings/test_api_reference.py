#!/usr/bin/env python3
"""The API reference's lines on hand-written functions: read from
hand-written.yaml, refused when they name a table or function the client does
not have (or one the descriptions generate), and shown beside the function.
Runs on a made-up dump of the client, without the client."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import api_reference  # noqa: E402

# What a client might register: ge.Node with one generated and two
# hand-written functions.
TABLES = {"ge.Node": {"base": None, "functions": {"addChild", "scheduleUpdateWithPriorityLua", "getPosition"},
                      "constants": set()}}
FORMS = {"ge.Node": {"addChild": ("(Node) -> nothing", None)}}


def read(text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, api_reference.HAND_WRITTEN)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return api_reference.hand_written_lines(path)


class HandWrittenLines(unittest.TestCase):
    def test_lines_naming_what_the_client_has_pass_and_are_shown(self):
        lines, checks, problems = read(
            "ge.Node:\n"
            "  scheduleUpdateWithPriorityLua:\n"
            "    sig: \"(function, int) -> nothing\"\n"
            "    doc: >-\n      calls f(dt) once a frame,\n      dt in seconds\n"
            "    check: assert(true)\n"
            "  getPosition: gives two numbers, x and y\n")
        self.assertEqual(problems, [])
        self.assertEqual(checks, [("ge.Node.scheduleUpdateWithPriorityLua", "assert(true)")])
        self.assertEqual(api_reference.stale_hand_written(lines, TABLES, FORMS), [])
        page = api_reference.render(TABLES, set(), FORMS, lines)["ge.md"]
        self.assertIn("- `scheduleUpdateWithPriorityLua` `(function, int) -> nothing` *hand-written*: "
                      "calls f(dt) once a frame, dt in seconds", page)
        self.assertIn("- `getPosition` *hand-written*: gives two numbers, x and y", page)
        self.assertIn("- `addChild` `(Node) -> nothing`\n", page)

    def test_lines_that_name_nothing_by_hand_are_refused(self):
        cases = [
            ("ge.Nod:\n  getPosition: x and y\n", "names ge.Nod, which the client does not register"),
            ("ge.Node:\n  getPositon: x and y\n", "names ge.Node:getPositon, which the client does not have"),
            ("ge.Node:\n  addChild: adds it\n", "names ge.Node:addChild, which is generated"),
        ]
        for text, refusal in cases:
            with self.subTest(text=text):
                lines, _, problems = read(text)
                stale = problems + api_reference.stale_hand_written(lines, TABLES, FORMS)
                self.assertEqual(len(stale), 1, stale)
                self.assertIn(refusal, stale[0])

    def test_entries_without_a_line_or_with_unknown_keys_are_refused(self):
        cases = [
            ("ge.Node:\n  getPosition: {sig: \"() -> number, number\"}\n", "has no doc line"),
            ("ge.Node:\n  getPosition: {doc: x and y, chek: assert(false)}\n", "unknown keys ['chek']"),
            ("ge.Node: [getPosition]\n", "is not a map of functions"),
        ]
        for text, refusal in cases:
            with self.subTest(text=text):
                _, checks, problems = read(text)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(refusal, problems[0])
                self.assertEqual(checks, [])


if __name__ == "__main__":
    unittest.main()
