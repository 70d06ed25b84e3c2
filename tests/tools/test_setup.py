#!/usr/bin/env python3
"""scripts/setup.sh asks apt for the missing packages of its group, and only for them.

dpkg-query, apt-get, sudo and id are stand-ins earlier on PATH that log their calls.
"""

import os
import re
import stat
import subprocess
import tempfile
import unittest

SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "setup.sh")

DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE: the status the test wrote for it, or not found.
package="$3"
status="$(sed -n "s/^$package=//p" "$FAKE_DIR/status")"
if [ -z "$status" ]; then
    echo "dpkg-query: no packages found matching $package" >&2
    exit 1
fi
printf '%s' "$status"
"""

LOGGING = """#!/bin/sh
echo "$(basename "$0") $*" >> "$FAKE_DIR/calls"
"""

SUDO = """#!/bin/sh
echo "sudo $1" >> "$FAKE_DIR/calls"
exec "$@"
"""

ID = """#!/bin/sh
echo "$FAKE_UID"
"""

INSTALLED = "install ok installed"


def group(name):
    """The packages setup.sh lists in one of its arrays."""
    with open(SETUP, encoding="utf-8") as f:
        text = f.read()
    body = re.search(rf"^{name}=\((.*?)^\)", text, re.S | re.M).group(1)
    return [line.strip() for line in body.splitlines() if line.strip() and not line.strip().startswith("#")]


BUILD = group("build_packages")
TESTING = group("test_packages")


class Setup(unittest.TestCase):
    def run_setup(self, statuses, *arguments, uid=0):
        """Runs setup.sh with the given package statuses; returns (status, calls)."""
        with tempfile.TemporaryDirectory() as fake:
            for name, body in (("dpkg-query", DPKG_QUERY), ("apt-get", LOGGING), ("sudo", SUDO), ("id", ID)):
                path = os.path.join(fake, name)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(body)
                os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
            with open(os.path.join(fake, "status"), "w", encoding="utf-8") as f:
                f.writelines(f"{package}={status}\n" for package, status in statuses.items())
            environment = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"], FAKE_DIR=fake,
                               FAKE_UID=str(uid))
            result = subprocess.run(["bash", SETUP, *arguments], env=environment, capture_output=True, text=True)
            calls_path = os.path.join(fake, "calls")
            calls = []
            if os.path.exists(calls_path):
                with open(calls_path, encoding="utf-8") as f:
                    calls = f.read().splitlines()
            return result.returncode, calls

    def test_the_groups_are_apart_and_build_has_the_framework(self):
        self.assertEqual(set(BUILD) & set(TESTING), set())
        for package in ("juce-modules-source", "libfftw3-dev", "cmake", "ninja-build"):
            self.assertIn(package, BUILD)
        for package in ("xvfb", "jackd2", "jalv", "espeak-ng", "libgtest-dev"):
            self.assertIn(package, TESTING)

    def test_apt_is_asked_only_for_what_is_missing(self):
        everything = {p: INSTALLED for p in BUILD + TESTING}
        some_missing = dict(everything)
        del some_missing["cmake"]                               # never installed
        some_missing["xvfb"] = "deinstall ok config-files"      # removed, configuration kept
        only_tests_missing = {p: INSTALLED for p in BUILD}
        install = "apt-get install -y --no-install-recommends"
        cases = [
            ("everything installed, all", everything, [], []),
            ("everything installed, build", everything, ["build"], []),
            ("two missing, all", some_missing, ["all"], ["apt-get update", f"{install} cmake xvfb"]),
            ("two missing, default group", some_missing, [], ["apt-get update", f"{install} cmake xvfb"]),
            ("two missing, build", some_missing, ["build"], ["apt-get update", f"{install} cmake"]),
            ("test packages missing, build", only_tests_missing, ["build"], []),
            ("nothing installed, build", {}, ["build"], ["apt-get update", f"{install} {' '.join(BUILD)}"]),
        ]
        for name, statuses, arguments, expected in cases:
            with self.subTest(name):
                status, calls = self.run_setup(statuses, *arguments)
                self.assertEqual(status, 0)
                self.assertEqual(calls, expected)

    def test_check_installs_nothing_and_answers_by_its_status(self):
        complete = {p: INSTALLED for p in BUILD}
        self.assertEqual(self.run_setup(complete, "build", "--check"), (0, []))
        self.assertEqual(self.run_setup(complete, "all", "--check"), (1, []))

    def test_a_user_other_than_root_goes_through_sudo(self):
        status, calls = self.run_setup({p: INSTALLED for p in BUILD if p != "ccache"}, "build", uid=1000)
        self.assertEqual(status, 0)
        self.assertEqual(calls, ["sudo env", "apt-get update", "sudo env",
                                 "apt-get install -y --no-install-recommends ccache"])

    def test_an_unknown_group_is_refused(self):
        self.assertEqual(self.run_setup({}, "everything"), (2, []))


if __name__ == "__main__":
    unittest.main()
