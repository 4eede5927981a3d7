#!/usr/bin/env python3
"""The opener check against the ways round the URL-opening policy: each
planted bypass must fail it, the ordinary forms around it must pass, and the
real openers fail it once their policy call is taken out."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from source_scan import run_check_on_tree  # noqa: E402

ROOT = os.path.dirname(HERE)
CHECK = os.path.join(HERE, "check_url_openers.py")

BYPASSES = {
    "a spawn with no policy": ("sdk/x/Open.cpp", """
#include <spawn.h>
bool openOutside(const std::string& url) {
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(url.c_str()), nullptr};
    pid_t pid;
    return posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) == 0;
}
"""),
    "a record with no policy": ("platform/app/Other.cpp", """
namespace platform {
bool SystemApplication::openQuietly(const std::string& url) {
    _openedURLs.push_back(url);
    return true;
}
}
"""),
    "the policy asked after the spawn": ("frameworks/engine/platform-linux/Late.cpp", """
bool Late::open(const std::string& url) {
    std::system(("xdg-open " + url).c_str());
    return platform::URLOpenPolicy::allows(url);
}
"""),
    "the policy only in a comment and a string": ("sdk/y/Text.cpp", """
bool open(const std::string& url) {
    // URLOpenPolicy::allows(url) is asked elsewhere
    const char* note = "URLOpenPolicy::allows(";
    return ::system(url.c_str()) == 0;
}
"""),
    "the policy in another function": ("sdk/z/Two.cpp", """
bool check(const std::string& url) { return platform::URLOpenPolicy::allows(url); }
void open(const std::string& url) {
    run([url] { FILE* pipe = popen(url.c_str(), "r"); pclose(pipe); });
}
"""),
    "an inline opener in a header": ("platform/app/Inline.h", """
class Opener {
public:
    int open(const char* url) const noexcept { return execlp("xdg-open", "xdg-open", url, nullptr); }
};
"""),
    "a record through a pointer": ("platform/app/Pointer.cpp", """
void remember(SystemApplication* self, const std::string& url) { self->_openedURLs.emplace_back(url); }
"""),
}

ORDINARY = ("sdk/ok/Fine.cpp", """
ui::Font title() { return ui::Font::system(12); }
void lay(Label* label) { label->font().system(3); Elimination system(4); }
bool open(const std::string& url) {
    if (!platform::URLOpenPolicy::allows(url)) return false;
    // posix_spawnp(&pid, ...) in a comment is no call
    later([url] { ::system(("xdg-open " + url).c_str()); });
    return true;
}
const char* kText = "popen(x) fork() system(y)";
""")


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=120)


def main():
    failures = []
    if run_check(ROOT).returncode != 0:
        failures.append("the source tree itself fails the check:\n" + run_check(ROOT).stdout)
    result = run_check_on_tree(CHECK, dict([ORDINARY]), timeout=120)
    if result.returncode != 0:
        failures.append("ordinary code fails the check:\n" + result.stdout)
    for name, planted in BYPASSES.items():
        result = run_check_on_tree(CHECK, dict([ORDINARY, planted]), timeout=120)
        if result.returncode != 1 or planted[0] not in result.stdout:
            failures.append("%s passes the check:\n%s" % (name, result.stdout))
    # The real openers, each without its policy call.
    for relative in ("platform/app/SystemApplication.cpp", "frameworks/engine/platform-linux/Application.cpp"):
        with open(os.path.join(ROOT, relative), encoding="utf-8") as handle:
            lines = handle.read().splitlines(keepends=True)
        stripped = "".join(line for line in lines if "URLOpenPolicy::allows" not in line)
        if stripped == "".join(lines):
            failures.append("%s no longer asks the policy" % relative)
            continue
        if run_check_on_tree(CHECK, {relative: stripped}, timeout=120).returncode != 1:
            failures.append("%s without its policy call passes the check" % relative)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
