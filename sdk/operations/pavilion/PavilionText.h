#pragma once
// Texts and time arithmetic of the resource pavilion: prices with at most
// two fraction digits (the number formatter's "##.##", half to even),
// countdown lines from a number of seconds, and the seconds between two
// local date-time texts.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Value.h"

namespace pavilion {

// The price as a number formatter with the pattern "##.##" writes it: no
// grouping, at most two fraction digits rounded half to even, no trailing
// zeros ("12.346" → "12.35", 12 → "12", 0.125 → "0.12"). A value that does
// not read as a number gives the empty text: a text must be a plain decimal
// number (no blanks, hexadecimal or trailing letters) of fewer than 64
// digits, and a number below 10^63 in size.
std::string formatPrice(const ge::Value& price);

// Days, hours, minutes and seconds of `seconds` (truncating, signed), each
// written with at least two digits, into the resource tab's line
// "倒计时:DD天HH小时MM分SS秒" or the privilege cell's "DD天HH时MM分SS秒".
std::string resourceCountdownText(int64_t seconds);
std::string privilegeCountdownText(int64_t seconds);

// A local date-time text ("yy-MM-dd HH:mm:ss"; a year of more than two
// digits, up to four, is read as written; the other fields take one or two
// digits) as seconds since 1970 in the process's time zone; nothing when it
// does not read as a date: blanks or signs around a field, or a day the
// month does not have (the 31st of February).
std::optional<int64_t> localDateSeconds(const std::string& text);
// (deadline − now) in seconds; a text that does not read counts as 0.
int64_t getDateDifferenceWithNowDateStr(const std::string& now, const std::string& deadline);
// "耗时…" with the largest non-zero unit first ("耗时7秒", "耗时1小时0分5秒").
std::string dateTimeDifferenceWithStartTime(const std::string& start, const std::string& end);

// Seconds left until `endTime` (seconds since 1970, a number or numeric
// text; absent reads as 0) from now: the countdowns work on epoch seconds,
// so a change of the clocks in between (daylight saving) does not move them.
int64_t secondsUntil(const ge::Value& endTime);

}  // namespace pavilion
