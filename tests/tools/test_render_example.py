#!/usr/bin/env python3
"""scripts/render-example.sh leaves the checkout as git found it.

The script runs in a copy of itself inside a fresh repository holding the
project's .gitignore, with stand-ins for setup.sh, cmake and the render command.
"""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

SETUP = """#!/bin/sh
# Everything building needs is there; the tests' packages are not.
[ "$1" = build ]
"""

# cmake -S SRC -B DIR ... configures nothing; cmake --build DIR ... "builds" a
# render command that copies its input to its output.
CMAKE = """#!/bin/sh
if [ "$1" = --build ]; then
    mkdir -p "$2"
    printf '#!/bin/sh\\ncp "$1" "$2"\\n' > "$2/corvane-render"
    chmod +x "$2/corvane-render"
fi
"""


def write_executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


@unittest.skipUnless(shutil.which("git"), "git is not installed")
class RenderExample(unittest.TestCase):
    def test_git_status_stays_clean(self):
        # The README tells users to run it from the checkout's root; from
        # another folder of the checkout it must not leave a file either.
        for folder in ("", "scripts"):
            with self.subTest(folder=folder or "root"), tempfile.TemporaryDirectory() as temporary:
                checkout = os.path.join(temporary, "checkout")
                fakes = os.path.join(temporary, "fakes")
                os.makedirs(os.path.join(checkout, "examples"))
                write_executable(os.path.join(checkout, "scripts", "setup.sh"), SETUP)
                shutil.copy(os.path.join(ROOT, "scripts", "render-example.sh"), os.path.join(checkout, "scripts"))
                shutil.copy(os.path.join(ROOT, ".gitignore"), checkout)
                with open(os.path.join(checkout, "examples", "speech.wav"), "wb") as f:
                    f.write(b"RIFF")
                write_executable(os.path.join(fakes, "cmake"), CMAKE)

                git = ["git", "-C", checkout, "-c", "user.name=Test", "-c", "user.email=test@example.com"]
                subprocess.run(git[:3] + ["init", "-q"], check=True)
                subprocess.run(git + ["add", "-A"], check=True)
                subprocess.run(git + ["commit", "-q", "-m", "checkout"], check=True)

                environment = dict(os.environ, PATH=fakes + os.pathsep + os.environ["PATH"])
                environment.pop("CORVANE_BUILD_DIR", None)
                result = subprocess.run(["bash", os.path.join(checkout, "scripts", "render-example.sh")],
                                        cwd=os.path.join(checkout, folder), env=environment,
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(os.path.exists(os.path.join(checkout, folder, "example-phone.wav")), result.stdout)

                status = subprocess.run(git + ["status", "--porcelain", "--untracked-files=all"],
                                        capture_output=True, text=True, check=True)
                self.assertEqual(status.stdout, "")


if __name__ == "__main__":
    unittest.main()
