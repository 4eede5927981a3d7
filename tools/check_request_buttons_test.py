#!/usr/bin/env python3
"""Tests of the request-buttons check (tools/check_request_buttons.py) on
made-up sources: a button whose action sends a request, itself or through a
helper of its class, without a guard's hold is refused; one that takes a
hold first, hands the request to a guarded door, or sends nothing passes
(a block stored for later is not this tap's); one that sends on a branch
before its hold, through `self->`, or from a row's tap recogniser is
refused; a call on another object is not followed.

    tools/check_request_buttons_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_request_buttons  # noqa: E402
from source_scan import run_check_on_tree  # noqa: E402

HEADER = ("sdk/channel/pay/Form.h", """
class Form : public View {
    platform::ui::InFlightGuard _sending;
};
""")

PATH = "sdk/channel/pay/Form.cpp"

GOOD = """
Form::Form() {
    ok->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { send(); });
    code->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { askCode(); });
    close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { leave(); });
    other->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { relay(); });
}
void Form::send() {
    ui::InFlightGuard::HoldPtr hold = _sending.begin();
    if (!hold) return;
    post();
}
void Form::post() { NetWorkManager::sharedInstance()->PostCouponURL("a/b", {}, [](auto) {}, [](auto) {}); }
void Form::askCode() { _codeButton->requestCode("1", "", "8", this); }
void Form::leave() { removeFromSuperview(); }
// PostCouponURL( in a comment, "PostCouponURL(" in a literal
void Form::relay() { _pay->post(); }
void Form::mode() { page(); }
void Form::page() {
    Form* self = this;
    _page->loginBlock = [self](const std::string& name) { self->post(); };
}
Form::Other() {
    m->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { mode(); });
    row->addGestureRecognizer(ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { send(); }).get());
}
"""

REFUSED = [
    ("Form::Form() {\n    ok->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { pay(); });\n}\n"
     "void Form::pay() { KSPayAPI::doCommonPay(order, \"1\", nullptr, nullptr); }\n", "action pay sends"),
    ("Form::Form() {\n    ok->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { claim(); });\n}\n"
     "void Form::claim() { sendClaim(); }\n"
     "void Form::sendClaim() { ZOQSdpNetTool::sharedTool()->PostWithURLString(\"x\", p, ok, failed); }\n",
     "action claim sends"),
    ("Form::Form() {\n    b->addAction(platform::ui::ControlEvent::TouchUpInside, [this](ui::Control*) { login(); });\n}\n"
     "void Form::login() {\n    _other.begin();\n    TKNetWorkManager::shareManager()->post(\"/account/login?\", p, this, a, b);\n}\n",
     "action login sends"),
    # A branch that sends before the hold is taken.
    ("Form::Form() {\n    ok->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { buy(); });\n}\n"
     "void Form::buy() {\n    if (bought) {\n        claim();\n        return;\n    }\n"
     "    ui::InFlightGuard::HoldPtr hold = _sending.begin();\n    post();\n}\n"
     "void Form::claim() { TKNetWorkManager::shareManager()->post(\"/claim?\", p, this, a, b); }\n"
     "void Form::post() { TKNetWorkManager::shareManager()->post(\"/buy?\", p, this, a, b); }\n",
     "action buy sends"),
    # Through `self->` in an alert's confirm block.
    ("Form::Form() {\n    add->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { ask(); });\n}\n"
     "void Form::ask() {\n    Form* self = this;\n    alert->addAction({\"OK\", style, [self] { self->add(); }});\n}\n"
     "void Form::add() { NetWorkManager::sharedInstance()->PostCouponURL(\"a/add\", {}, ok, failed); }\n",
     "action ask sends"),
    # A row's tap recogniser.
    ("Form::Form() {\n    cell->addGestureRecognizer(ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) {\n"
     "        if (auto row = rowOf(cell)) choose(*row);\n    }).get());\n}\n"
     "void Form::choose(size_t row) { ZOQSdpNetTool::sharedTool()->PostWithURLString(\"x\", p, ok, failed); }\n",
     "action choose sends"),
]


class CheckRequestButtons(unittest.TestCase):
    def test_guarded_doors_and_quiet_actions_pass(self):
        self.assertEqual(check_request_buttons.problems_in([HEADER, (PATH, GOOD)]), [])

    def test_unguarded_requests_are_refused(self):
        for text, expected in REFUSED:
            with self.subTest(text=text):
                found = check_request_buttons.problems_in([HEADER, (PATH, text)])
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])
                self.assertTrue(found[0].startswith(PATH + ":2:"), found[0])

    def test_a_tree_with_an_unguarded_button_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_request_buttons.py"), {
            HEADER[0]: HEADER[1],
            PATH: REFUSED[0][0],
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("1 action(s)", result.stdout)


if __name__ == "__main__":
    unittest.main()
