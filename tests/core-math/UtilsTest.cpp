#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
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
