#!/usr/bin/env python3
"""scripts/check-build-log.sh fails a build log with a warning in it, and only such a log."""

import os
import shutil
import subprocess
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-build-log.sh")

CLEAN = """-- Configuring done
-- Generating done
-- Build files have been written to: /src/build
ninja: Entering directory `build'
[1/4] Building CXX object CMakeFiles/Corvane.dir/engine/WarningFreeStage.cpp.o
[2/4] Building CXX object tests/CMakeFiles/corvane_tests.dir/unit/CompilerWarningsTest.cpp.o
[3/4] Linking CXX static library libCorvane.a
[4/4] Linking CXX executable corvane-render
"""


def check(log_text):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "build.log")
        with open(log, "w", encoding="utf-8") as f:
            f.write(log_text)
        return subprocess.run(["bash", CHECK, log], capture_output=True, text=True)


class CheckBuildLog(unittest.TestCase):
    def test_each_kind_of_warning_fails_the_log(self):
        cases = {
            "a clean build": ("", 0),
            "the compiler's": ("In file included from /src/engine/Stage.cpp:1:\n"
                               "/src/engine/Stage.h:12:9: warning: unused variable 'x' [-Wunused-variable]\n", 1),
            "the compiler's, coloured": ("\x1b[01m\x1b[K/src/a.cpp:3:9:\x1b[m\x1b[K \x1b[01;35m\x1b[Kwarning: "
                                         "\x1b[m\x1b[Kunused variable\n", 1),
            "the linker's": ("/usr/bin/ld: warning: libfoo.so.1, needed by libbar.so, not found\n", 1),
            "ninja's": ("ninja: warning: multiple rules generate corvane-render\n", 1),
            "CMake's": ("CMake Warning at CMakeLists.txt:10 (message):\n  something\n", 1),
            "CMake's deprecation": ("CMake Deprecation Warning at CMakeLists.txt:1 (cmake_minimum_required):\n", 1),
        }
        for name, (extra, status) in cases.items():
            with self.subTest(name):
                result = check(CLEAN + extra)
                self.assertEqual(result.returncode, status, result.stderr)
                if status:
                    self.assertIn("The build printed 1 warning line(s)", result.stderr)

    @unittest.skipUnless(shutil.which("g++"), "needs g++")
    def test_a_real_warning_from_the_compiler_is_caught_in_colour(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "unused.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write("int f() { int unused = 0; return 1; }\n")
            compiled = subprocess.run(["g++", "-Wall", "-fdiagnostics-color=always", "-c", source,
                                       "-o", os.path.join(folder, "unused.o")], capture_output=True, text=True)
            self.assertEqual(compiled.returncode, 0)
            self.assertIn("\x1b[", compiled.stderr)
            self.assertEqual(check(CLEAN + compiled.stderr).returncode, 1)

    def test_a_missing_log_is_an_error_not_a_pass(self):
        result = subprocess.run(["bash", CHECK, "/nonexistent/build.log"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
