// The client's input file reader: what a good file gives, and that cut or
// damaged files are read or refused without reading out of bounds.
#include <gtest/gtest.h>

#include <string>

#include "InputReplay.h"

namespace {

using Kind = InputReplay::Event::Kind;

constexpr const char* kGood =
    "# play\n"
    "\n"
    "1 touch began 10 20\n"
    "2 touch moved -3.5 1e2 4\r\n"
    "2 touch ended 0 0 4\n"
    "7 touch cancelled 1 2 2147483647\n"
    "9 key pressed 7\n"
    "9 key released 0\n"
    "10 mouse move 5 6\n"
    "10 mouse down 2 7.5 8\n"
    "11 mouse up 0 7 8\n"
    "12 mouse scroll -1 2.5";

TEST(InputReplay, ReadsEveryFormWithItsDefaults) {
    InputReplay replay;
    std::string error;
    ASSERT_TRUE(replay.parse(kGood, &error)) << error;
    const auto& events = replay.events();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].frame, 1);
    EXPECT_EQ(events[0].kind, Kind::TOUCH_BEGAN);
    EXPECT_EQ(events[0].x, 10.0f);
    EXPECT_EQ(events[0].y, 20.0f);
    EXPECT_EQ(events[0].id, 0);
    EXPECT_EQ(events[1].kind, Kind::TOUCH_MOVED);
    EXPECT_EQ(events[1].x, -3.5f);
    EXPECT_EQ(events[1].y, 100.0f);
    EXPECT_EQ(events[1].id, 4);
    EXPECT_EQ(events[2].kind, Kind::TOUCH_ENDED);
    EXPECT_EQ(events[3].kind, Kind::TOUCH_CANCELLED);
    EXPECT_EQ(events[3].id, 2147483647);
    EXPECT_EQ(events[4].kind, Kind::KEY_PRESSED);
    EXPECT_EQ(events[4].code, 7);
    EXPECT_EQ(events[5].kind, Kind::KEY_RELEASED);
    EXPECT_EQ(events[5].frame, 9);
    EXPECT_EQ(events[6].kind, Kind::MOUSE_MOVE);
    EXPECT_EQ(events[6].x, 5.0f);
    EXPECT_EQ(events[6].y, 6.0f);
    EXPECT_EQ(events[7].kind, Kind::MOUSE_DOWN);
    EXPECT_EQ(events[7].code, 2);
    EXPECT_EQ(events[7].x, 7.5f);
    EXPECT_EQ(events[8].kind, Kind::MOUSE_UP);
    EXPECT_EQ(events[8].code, 0);
    EXPECT_EQ(events[9].kind, Kind::MOUSE_SCROLL);
    EXPECT_EQ(events[9].x, -1.0f);
    EXPECT_EQ(events[9].y, 2.5f);

    // Mouse lines that are not one of the forms.
    for (const char* bad : {"1 mouse", "1 mouse move 1", "1 mouse move 1 2 3", "1 mouse down 1 2", "1 mouse down 31 1 2",
                            "1 mouse down -1 1 2", "1 mouse up x 1 2", "1 mouse scroll 1 nan", "1 mouse click 0 1 2"}) {
        InputReplay refused;
        EXPECT_FALSE(refused.parse(bad, &error)) << bad;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }

    // A refused text leaves what was read before.
    EXPECT_FALSE(replay.parse("1 key pressed 7\n0 key pressed 7\n", &error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    EXPECT_EQ(replay.events().size(), 10u);
    EXPECT_TRUE(replay.parse("", &error));
    EXPECT_TRUE(replay.events().empty());
}

// Every cut of a good file, and each byte of it replaced by a few others
// (run under the sanitizers): read or refused with a line number.
TEST(InputReplay, CutAndDamagedFilesAreReadOrRefusedByLine) {
    const std::string good = kGood;
    auto check = [](const std::string& text) {
        InputReplay replay;
        std::string error;
        if (!replay.parse(text, &error)) {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
        for (const auto& event : replay.events()) EXPECT_GE(event.frame, 1);
    };
    for (size_t n = 0; n <= good.size(); ++n) check(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i) {
        for (char c : {'\0', ' ', '\n', '#', '-', '9', 'x', '\xff'}) {
            std::string damaged = good;
            damaged[i] = c;
            check(damaged);
        }
    }
}

}  // namespace
