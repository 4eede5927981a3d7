#!/usr/bin/env python3
"""scripts/common.sh's configure step shows CMake's stages as they come
("configure: ... ..." lines on standard error), keeps CMake's own lines in
the build folder's configure.log, and on a failure shows that log's end and
returns non-zero. CMake is stood in for by a script on PATH that prints what
the real one prints for this project's stages; CMakeLists.txt must announce
its stages with "ge: " status messages.

    configure_progress_test.py ROOT
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FAKE_CMAKE = """#!/bin/sh
if [ "$1" = "--build" ]; then exit 0; fi
echo "-- The C compiler identification is GNU"
echo "-- ge: finding the dependencies"
echo "-- Found PkgConfig"
echo "-- ge: the tests"
if [ -n "$FAKE_CMAKE_FAILS" ]; then echo "CMake Error at CMakeLists.txt:1 (broken)"; exit 1; fi
echo "-- Generating done"
touch "$4/build.ninja"
"""


def run(root, build, fails):
    with tempfile.TemporaryDirectory() as bin_dir:
        cmake = pathlib.Path(bin_dir) / "cmake"
        cmake.write_text(FAKE_CMAKE)
        cmake.chmod(0o755)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        if fails:
            env["FAKE_CMAKE_FAILS"] = "1"
        script = f'set -euo pipefail; source "{root}/scripts/common.sh"; configure_and_build "{build}"'
        return subprocess.run(["bash", "-c", script], env=env, capture_output=True, text=True, timeout=60)


def main(argv):
    root = pathlib.Path(argv[1]).resolve()
    failures = []
    stages = re.findall(r'message\(STATUS "ge: ', (root / "CMakeLists.txt").read_text())
    if len(stages) < 3:
        failures.append(f"CMakeLists.txt announces {len(stages)} stages with \"ge: \" status messages")
    with tempfile.TemporaryDirectory() as work:
        build = pathlib.Path(work) / "build"
        done = run(root, build, fails=False)
        if done.returncode != 0:
            failures.append(f"a configuration that works failed: {done.stderr}")
        for line in ("configure: finding the dependencies ...", "configure: the tests ...", "configure: done in "):
            if line not in done.stderr:
                failures.append(f"no {line!r} on standard error: {done.stderr!r}")
        if "Found PkgConfig" in done.stderr or "Found PkgConfig" in done.stdout:
            failures.append("CMake's own lines are shown, not only its stages")
        log = build / "configure.log"
        if "Found PkgConfig" not in (log.read_text() if log.exists() else ""):
            failures.append("configure.log does not keep CMake's lines")
        again = run(root, build, fails=False)
        if "configure:" in again.stderr:
            failures.append("a configured tree is configured again")

        broken = run(root, pathlib.Path(work) / "broken", fails=True)
        if broken.returncode == 0:
            failures.append("a failing configuration returned 0")
        if "CMake Error at CMakeLists.txt:1" not in broken.stderr or "configure: CMake failed" not in broken.stderr:
            failures.append(f"a failing configuration does not show its log's end: {broken.stderr!r}")
    for failure in failures:
        print("configure_progress:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
