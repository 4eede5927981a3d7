// What a key given by its engine code types into an edited text: the
// printable keys' table at its seams, where the engine's order leaves
// ASCII's (the caret sign after the percent sign, none after the brackets),
// and the keys around it that type nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/KeyCodes.h"
#include "platform-linux/KeyboardInput.h"

namespace {

using ge::KeyCode;

TEST(KeyboardInput, EachPrintableKeyTypesItsSignAndNoOtherKeyTypes) {
    struct Case {
        KeyCode key;
        const char* typed;
    };
    const Case cases[] = {
        {KeyCode::KEY_SPACE, " "},          {KeyCode::KEY_EXCLAM, "!"},         {KeyCode::KEY_PERCENT, "%"},
        {KeyCode::KEY_CIRCUMFLEX, "^"},     {KeyCode::KEY_AMPERSAND, "&"},      {KeyCode::KEY_SLASH, "/"},
        {KeyCode::KEY_0, "0"},              {KeyCode::KEY_9, "9"},              {KeyCode::KEY_COLON, ":"},
        {KeyCode::KEY_AT, "@"},             {KeyCode::KEY_CAPITAL_A, "A"},      {KeyCode::KEY_CAPITAL_Z, "Z"},
        {KeyCode::KEY_LEFT_BRACKET, "["},   {KeyCode::KEY_BACK_SLASH, "\\"},    {KeyCode::KEY_UNDERSCORE, "_"},
        {KeyCode::KEY_GRAVE, "`"},          {KeyCode::KEY_A, "a"},              {KeyCode::KEY_Z, "z"},
        {KeyCode::KEY_LEFT_BRACE, "{"},     {KeyCode::KEY_TILDE, "~"},          {KeyCode::KEY_EURO, "\u20AC"},
        {KeyCode::KEY_POUND, "\u00A3"},     {KeyCode::KEY_YEN, "\u00A5"},       {KeyCode::KEY_MIDDLE_DOT, "\u00B7"},
        // Keys that type nothing, next to those that do.
        {KeyCode::KEY_F12, ""},             {KeyCode::KEY_SEARCH, ""},          {KeyCode::KEY_BACKSPACE, ""},
        {KeyCode::KEY_ENTER, ""},           {KeyCode::KEY_KP_PLUS, ""},         {KeyCode::KEY_NONE, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ge::keyboard::typedText(static_cast<int>(c.key)), c.typed) << static_cast<int>(c.key);
    }
    for (const int code : {-1, -59, 1 << 30, 100000}) EXPECT_TRUE(ge::keyboard::typedText(code).empty()) << code;
}

}  // namespace
