#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "core/Utils.h"

TEST(NextPOT, RoundsUpToPowersOfTwo) {
    struct Case { int32_t in, out; };
    const Case cases[] = {
        {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048},
        {(1 << 30) - 1, 1 << 30}, {1 << 30, 1 << 30},
        {0, 0}, {-1, 0}, {-1000, 0}, {INT32_MIN, 0},
        // No 32-bit signed power of two is large enough.
        {(1 << 30) + 1, 0}, {INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ge::geNextPOT(c.in), c.out) << c.in;
    }
}

TEST(Atof, KeepsSevenDecimalsAndTheExponent) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"3.141592653", 3.1415926},
        {"12", 12},
        {"-0.5", -0.5},
        {"  +2.25xyz", 2.25},
        {"1.23456789e5", 1.2345678e5},
        {"1.5E-3", 1.5e-3},
        {"7.12345678901234e-2", 7.1234567e-2},
        {"1.0.123456789", 1.0},
        {"abc", 0},
        {"", 0},
        {".123456789", 0.1234567},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ge::utils::atof(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ge::utils::atof(nullptr), 0.0);
}

// Plain numbers take a shorter road: they must land on exactly the double
// the C library's parse gives, and text just outside that form must still
// be read as before (signs, spaces, exponents, long or cut decimals).
TEST(Atof, PlainNumbersReadExactlyAsTheLibraryReadsThem) {
    const char* const texts[] = {
        "0", "-0", "7", "-7", "480", "0.1", "0.5", "-12.25", "1.1234567", "0.3333333", "9007199254740993",
        "123456789012345678901234567890", "1234567890123456789012345678901234567", "99999999.9999999",
        "0.0000001", "-3.4028235", "16777217", "5.", ".5", "-.5", "+5", " 5", "5 ", "5e1", "1.5f", "--1", "-",
        "1.12345678", "0x10", "inf", "nan", "1,5"};
    for (const char* text : texts) {
        // The slow road's own result: at most seven decimals, then strtod.
        std::string copy = text;
        const size_t point = copy.find('.');
        if (point != std::string::npos) {
            size_t end = point + 1;
            while (end < copy.size() && copy[end] >= '0' && copy[end] <= '9') ++end;
            if (end > point + 8) copy.erase(point + 8, end - point - 8);
        }
        const double expected = std::strtod(copy.c_str(), nullptr);
        const double value = ge::utils::atof(text);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << ": " << value << " vs " << expected;
    }
}

TEST(Atof, ReadsOnlyTheFirst255Characters) {
    const std::string zeros(254, '0');
    EXPECT_DOUBLE_EQ(ge::utils::atof((zeros + "12").c_str()), 1.0);
}

TEST(Atof, IgnoresTheProcessLocale) {
    // Build a locale whose decimal separator is "," in a temp folder.
    ge::test::TempDir dir;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.str() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) > 1) {  // 1 is a warning
        GTEST_SKIP() << "localedef cannot build de_DE (package locales missing)";
    }
    const char* oldPath = std::getenv("LOCPATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("LOCPATH", dir.str().c_str(), 1);
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        GTEST_SKIP() << "cannot load the generated locale";
    }
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    EXPECT_DOUBLE_EQ(ge::utils::atof("3.25"), 3.25);
    EXPECT_DOUBLE_EQ(ge::utils::atof("1.5e2"), 150);

    std::setlocale(LC_NUMERIC, saved.c_str());
    if (oldPath) {
        setenv("LOCPATH", savedPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
}

TEST(Gettime, IsMonotonicSeconds) {
    const double a = ge::utils::gettime();
    const double b = ge::utils::gettime();
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0.0);
}
