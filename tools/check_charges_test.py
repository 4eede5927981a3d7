#!/usr/bin/env python3
"""Tests of the charge check (tools/check_charges.py) on made-up sources:
every plain amount read and every order request outside the facade's order
gate is refused, the price readers and look-alikes pass, and a tree with
either fails.

    tools/check_charges_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_charges  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    "auto price = ge::Money::fromHundredthsText(text, &problem);",
    "auto price = ge::Money::fromUnitsText(text);",
    "if (!Money::fromUnitsText (money)) return false;",
    "using ge::Money; auto p = Money :: fromUnitsText(text);",
    "bool ok = ge::Money::fromUnitsText(text).has_value();",
    'TKNetWorkManager::shareManager()->post("/pay/createOrder?", order, window, done, failed);',
    'constexpr const char* kOrders = "/pay/createOrder?";',
    'std::optional<std::string> amount = replyText(data, "amount");',
    '_realMoney = entryText(entry, "amount");',
    'auto price = ks_reply::field(*reply, "amount");',
]

ACCEPTED = [
    "auto price = ge::Money::priceFromHundredthsText(text, &problem);",
    "auto price = ge::Money::priceFromUnitsText(text);",
    "// Money::fromUnitsText took zero as a price; so did /pay/createOrder? sent twice",
    "const char* why = \"Money::fromUnitsText(0)\";",
    "auto money = ge::Money::fromHundredths(10);",
    "std::string text = money.unitsText();",
    "StatisticsSDKAPI::sharedInstance()->doCreateOrderNo(order);",
    'showPrice(priceIn(data, "amount"), replyText(data, "amount_str").value_or(""));',
    'given("amount", amount);',
    'userInfo["amount"] = ge::Value(total);',
]


def problems(line):
    return check_charges.problems_in("sdk/channel/pay/Probe.cpp", line + "\n")


class CheckCharges(unittest.TestCase):
    def test_every_way_around_the_gates_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_the_gates_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_tree_going_around_either_gate_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_charges.py"), {
            "frameworks/runtime-src/Classes/Shop.cpp": "#include \"core/Money.h\"\n"
                                                      "auto p = ge::Money::fromHundredthsText(t);\n",
            "sdk/operations/giftbag/Quick.cpp": "void buy() {\n    post(\"/pay/createOrder?\", order);\n}\n",
            "sdk/operations/facade/StatisticsSDKAPIOrders.cpp": "post(\"/pay/createOrder?\", order);\n",
            "platform/aggregator/Orders.cpp": "auto p = ge::Money::priceFromUnitsText(t);\n",
            "frameworks/engine/core/Money.cpp": "return fromUnitsText(text);\n",
            "tools/channel-server/Payments.cpp": "auto m = ge::Money::fromUnitsText(t);\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("frameworks/runtime-src/Classes/Shop.cpp:2: fromHundredthsText", result.stdout)
        self.assertIn("sdk/operations/giftbag/Quick.cpp:2: the order request", result.stdout)
        for passing in ("StatisticsSDKAPIOrders.cpp", "Orders.cpp", "Money.cpp", "Payments.cpp"):
            self.assertNotIn(passing + ":", result.stdout)
        self.assertIn("charges: 2 way(s)", result.stdout)

    def test_an_order_gate_that_no_longer_sends_is_reported(self):
        result = run_check_on_tree(os.path.join(HERE, "check_charges.py"), {
            "sdk/operations/facade/StatisticsSDKAPIOrders.cpp": "void f() {}\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("allowed to use the order request but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
