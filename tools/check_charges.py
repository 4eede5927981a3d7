#!/usr/bin/env python3
"""Charges go through their two gates.

Prices: in sdk, platform and frameworks/runtime-src, amounts are read with
ge::Money's price readers (frameworks/engine/core/Money.h:
Money::priceFromHundredthsText, priceFromUnitsText), which refuse zero in
every spelling ("0", "-0", "0e9", "0.00", "000"). Read with the plain amount
readers, a charge or top-up of zero registered a 0.00 order with the SDK
server and opened a 0.00 pay sheet. A call of Money::fromHundredthsText or
Money::fromUnitsText there is refused.

Server prices: a reply's "amount" (the price a pay way or pay/pre_pay
gives, which the pay sheet shows and sends back with the order) is read
through the pay sheet's price reader, priceIn (sdk/channel/pay/KSPayVC.cpp,
over Money::priceFromUnitsText); a reply reader (replyText, entryText,
field, member, textAt, textOf, labelText) handed "amount" is refused.

Orders: the SDK server's order request ("/pay/createOrder?") is named only
by StatisticsSDKAPI::doCreateOrderNo (sdk/operations/facade/
StatisticsSDKAPIOrders.cpp), which refuses an order without a price and
one made while the channel's pay sheet is open; a request sent from
anywhere else would register an order the channel then refuses.

Comments do not count, nor literals for the price readers. Exits 1 when
anything is reported.

    check_charges.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("sdk", "platform", "frameworks/runtime-src")

PLAIN_READ = re.compile(r"\b(fromHundredthsText|fromUnitsText)\s*\(")
ORDER_REQUEST = re.compile(r"createOrder\?")
AMOUNT_READ = re.compile(r"\b(replyText|entryText|field|member|textAt|textOf|labelText)\s*\([^;()]*\"amount\"")

# path -> (kinds, why).
ALLOWED = {
    "sdk/operations/facade/StatisticsSDKAPIOrders.cpp": (
        {"the order request"}, "doCreateOrderNo: the one sender, behind the price and open-payment checks"),
}


def problems_in(path, text, used=None):
    found = []
    allowed = ALLOWED.get(path, (set(), ""))[0]
    code = blank_comments_and_strings(text)
    for match in PLAIN_READ.finditer(code):
        found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}: read a price with "
                     "Money::priceFromHundredthsText or priceFromUnitsText, which refuse zero")
    with_strings = blank_comments_and_strings(text, keep_strings=True)
    for match in AMOUNT_READ.finditer(with_strings):
        found.append(f"{path}:{line_of(with_strings, match.start())}: a reply's \"amount\" read by {match.group(1)}; "
                     "read it with priceIn, over Money::priceFromUnitsText")
    for match in ORDER_REQUEST.finditer(with_strings):
        kind = "the order request"
        if used is not None:
            used.add((path, kind))
        if kind in allowed:
            continue
        found.append(f"{path}:{line_of(with_strings, match.start())}: {kind} sent around "
                     "StatisticsSDKAPI::doCreateOrderNo")
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "charges: {} way(s) around the price readers or the order gate")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
