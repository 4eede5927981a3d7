/*
 * Turns one console line into simulated keyboard input. The handler splits off the first word,
 * checks the arguments at once and answers bad ones itself; valid input becomes a task for the
 * Director's scheduler and gets no reply. Each task captures its data by value and looks up the
 * platform view only when it runs, because the view belongs to the main thread and may have
 * changed by then.
 */
#include "director/ConsoleKeyboard.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/Utils.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLView.h"
#include "platform-linux/KeyboardInput.h"

namespace ge {
namespace {

const char kKeyboardHelp[] =
    "available keyboard directives:\n"
    "\ttype text: type the text (\\n is the return key) into the native text control being edited, else the GL view\n"
    "\tbackspace: delete the last character\n"
    "\treturn: press the return key\n"
    "\tmark text: compose text in the GL view; commit: commit it\n"
    "\tframe x y w h [seconds]: the simulated keyboard's frame (view points, top left)\n"
    "\tshow, hide: slide the simulated keyboard in or out\n";

const char kKeyboardInvalid[] = "keyboard: invalid arguments.\n";

// Null while the Director has no GL view. The cast is unchecked and relies on the GL view's native
// handle being an EglView.
EglView* platformView() {
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? static_cast<EglView*>(view->getEAGLView()) : nullptr;
}

// Replaces each backslash followed by n with a real newline, so a typed a\nb of four characters
// becomes three. Other backslashes, including one at the very end, are kept.
std::string unescapeNewlines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Without a Director or a scheduler the task is silently dropped.
void runOnMainThread(std::function<void()> task) {
    Director* director = Director::getInstance();
    if (director && director->getScheduler()) director->getScheduler()->performFunctionInEngineThread(std::move(task));
}

// Text goes where a user's typing would: the native text control being
// edited, else the GL view (and through it the input-method dispatcher).
void keyboardCommand(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        Console::sendFormatted(fd, "%s", kKeyboardHelp);
        return;
    }
    // Only the first space separates, so "type a  b" keeps both inner spaces in its text. Without
    // a space the whole line is the directive and rest is empty.
    const size_t space = args.find(' ');
    const std::string directive = args.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : args.substr(space + 1);
    if (directive == "type" || directive == "mark") {
        if (rest.empty()) {
            Console::sendFormatted(fd, "%s", kKeyboardInvalid);
            return;
        }
        const std::string text = unescapeNewlines(rest);
        const bool mark = directive == "mark";
        runOnMainThread([text, mark] {
            if (!mark) {
                // Typed text goes through the keyboard functions, which choose the target; marked
                // text goes to the view alone and is dropped without one.
                keyboard::typeText(platformView(), text);
            } else if (EglView* view = platformView()) {
                view->setMarkedText(text);
            }
        });
    } else if (directive == "backspace" || directive == "return" || directive == "commit" || directive == "show" ||
               directive == "hide") {
        // These directives take no arguments, and whatever follows the word is ignored.
        runOnMainThread([directive] {
            EglView* view = platformView();
            if (directive == "backspace") {
                keyboard::deleteBackward(view);
            } else if (directive == "return") {
                keyboard::pressReturn(view);
            } else if (view) {
                if (directive == "commit") view->unmarkText();
                if (directive == "show") view->showKeyboard();
                if (directive == "hide") view->hideKeyboard();
            }
        });
    } else if (directive == "frame") {
        const std::vector<std::string> pieces = Console::splitBySpace(rest);
        // An empty list also counts as all numbers, so the count test below is what rejects a bare
        // "frame".
        const bool numbers = std::all_of(pieces.begin(), pieces.end(), [](const std::string& p) { return Console::isFloatText(p); });
        if ((pieces.size() != 4 && pieces.size() != 5) || !numbers) {
            Console::sendFormatted(fd, "%s", kKeyboardInvalid);
            return;
        }
        auto number = [&pieces](size_t i) { return static_cast<float>(utils::atof(pieces[i].c_str())); };
        const Rect frame(number(0), number(1), number(2), number(3));
        // "frame 0 568 320 216" gives a 320 by 216 rectangle at (0,568) and the default of 0.25
        // seconds; a fifth number replaces that default.
        const float duration = pieces.size() == 5 ? number(4) : 0.25f;
        runOnMainThread([frame, duration] {
            if (EglView* view = platformView()) view->setSimulatedKeyboard(frame, duration);
        });
    } else {
        // Unknown words and an empty line end up here and do get a reply.
        Console::sendFormatted(fd, "%s", kKeyboardInvalid);
    }
}

}  // namespace

void addKeyboardCommand(Console* console) {
    if (!console) return;
    console->addCommand({"keyboard", "type text as the on-screen keyboard would, type -h or [keyboard help] to list supported directives",
                         &keyboardCommand});
}

}  // namespace ge
