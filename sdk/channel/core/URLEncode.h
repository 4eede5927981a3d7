#pragma once
// The channel SDK's small string services: digests and the page sign,
// percent-escaping in GB 18030, white-space tests, input validators, the
// resource bundle's location, order numbers and time stamps, money
// arithmetic, text measuring, the price text and the device identifier.
// Every operation is total: absent or empty input gives the empty, false or
// fallback result.
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"
#include "views/ViewTypes.h"

// A text whose first character carries a font of its own (the price text).
struct KSAttributedText {
    std::string text;
    std::optional<platform::ui::Font> firstCharacterFont;
    size_t firstCharacterBytes = 0;  // the UTF-8 length of that character
};

namespace URLEncode {

// Operations on a receiver text.
std::string md5String(const std::string& text);
std::string stringFromBytes(const unsigned char* bytes, int32_t length);
std::string URLEncodedString(const std::string& text);
// Escapes the characters that may not stand in an address as they are; an
// existing escape stays. `keepFragment` also keeps '#', '[' and ']'.
std::string addressEscapedString(const std::string& text, bool keepFragment);
bool isEmptyOrWhitespace(const std::string& text);
std::string trimmedWhitespaceString(const std::string& text);
std::string trimmedWhitespaceAndNewlineString(const std::string& text);
bool isTelephone(const std::string& text);
bool isEmail(const std::string& text);
bool isWeakPswd(const std::string& text);
bool isSignWithUserName(const std::string& sign, const std::string& userName, const std::string& appKey,
                        const std::string& sinceTime);
std::string getImagePath(const std::string& name);
bool isURL(const std::string& text);

// The signed query of the SDK's web pages ("?gid=…&sign=…&device=ios").
std::string getWebViewURLArgument();
// The resource bundle "REVID.bundle" when the main bundle has one,
// otherwise the main bundle (both as folder paths ending in "/").
std::string getBundlePath();
std::string getSdkBundle();
// Milliseconds since 1970 followed by 0 to 9999.
std::string getOrderNumber();
bool isNumber(const std::optional<std::string>& text);
std::string getNowTimeTimestamp();
// The height a text needs in the system font of `fontSize` (13 when 0 or
// less) within `width` (0 when 0 or less), rounded up; empty text is
// measured as "无".
double getHeightWithText(const std::optional<std::string>& text, double width, double fontSize);
KSAttributedText getPriceAttribute(const std::string& text, const platform::ui::Font& firstFont);
// "-" or "*" of two decimal amounts, rounded up to 2 places, in plain form
// without trailing zeros; "(null)" for any other operation, "NaN" when an
// amount is not a number or the result does not fit.
std::string calculateMoney(const std::optional<std::string>& money, const std::optional<std::string>& money1,
                           const std::optional<std::string>& way);
// The device identifier kept in the keychain, made once.
std::string createUUID();

// A dictionary or array as the SDK logs it: one entry a line, tab-indented,
// text in any script shown as it is.
std::string describe(const ge::Value& value);

}  // namespace URLEncode
