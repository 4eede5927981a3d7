#!/usr/bin/env python3
# Writes each price given on the command line as a number formatter with the
# pattern "##.##" and rounding half to even writes it (PyICU), one a line.
import sys

import icu

formatter = icu.DecimalFormat("##.##", icu.DecimalFormatSymbols(icu.Locale("en_US_POSIX")))
formatter.setRoundingMode(icu.DecimalFormat.kRoundHalfEven)
for text in sys.argv[1:]:
    print(formatter.format(float(text)))
