#pragma once
// The console command "keyboard": typing as the on-screen keyboard would.
// `type text` (with \n for return), `backspace` and `return` go to the
// native text control being edited, else to the platform view; `mark text`
// and `commit` compose in the platform view; `frame x y w h [seconds]`,
// `show` and `hide` drive its simulated keyboard. The client adds it to the
// Director's console at launch.
namespace ge {

class Console;

void addKeyboardCommand(Console* console);

}  // namespace ge
