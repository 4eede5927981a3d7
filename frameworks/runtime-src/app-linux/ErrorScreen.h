#pragma once
// What the window shows when the game cannot run: its error, as text on a
// plain background, in place of whatever the game put up.
#include <string>

void showErrorScreen(const std::string& error);
