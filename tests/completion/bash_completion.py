#!/usr/bin/python3
"""zentuflash's bash completion in a real interactive bash on a pseudo-terminal.

For each case the line is typed, Tab pressed once and the line run; zentuflash
is a shell function here that prints the words it got, so the test sees what
the completed line means to the shell: a folder whose name has spaces and
letters beyond ASCII must arrive as one word, quoted as the shell quotes it.

Usage: bash_completion.py COMPLETION_FILE
"""

import os
import pty
import re
import select
import shutil
import sys
import tempfile
import time

FOLDERS = [
    "Firmware Pakete é ü 固件",
    "Firmware2",
    "über alles",
    "sub/Fiber Kanal",
    "sub/other",
]

# (what is typed before the Tab, the words zentuflash then gets)
CASES = [
    ("zentuflash --packages Firmware\\ ", ["--packages", "Firmware Pakete é ü 固件/"]),
    ("zentuflash --packages Firmware\\ Pakete\\ é\\ ü\\ 固", ["--packages", "Firmware Pakete é ü 固件/"]),
    ('zentuflash --packages "Firmware P', ["--packages", "Firmware Pakete é ü 固件/"]),
    ("zentuflash update --all --packages 'Firmware P", ["update", "--all", "--packages", "Firmware Pakete é ü 固件/"]),
    ("zentuflash list --packages ü", ["list", "--packages", "über alles/"]),
    ("zentuflash list --packages sub/F", ["list", "--packages", "sub/Fiber Kanal/"]),
    ("zentuflash --packages Firmware2", ["--packages", "Firmware2/"]),
    # Commands and options are still completed as words.
    ("zentuflash up", ["update"]),
    ("zentuflash update --rei", ["update", "--reinstall"]),
    ("zentuflash update --all --no-c", ["update", "--all", "--no-confirm"]),
    ("zentuflash update --all --confirm-t", ["update", "--all", "--confirm-timeout"]),
]

TIMEOUT_S = 10


class Shell:
    def __init__(self, folder, completion, lang):
        env = dict(os.environ, LANG=lang, LC_ALL=lang, TERM="dumb", HOME=folder, INPUTRC="/dev/null")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.buffer = b""
        self.run("PS1='$ '; bind 'set bell-style none'; source '%s'; "
                 "zentuflash() { printf '<%%s>' \"$@\"; printf '|done\\n'; }" % completion)

    def read_until(self, marker):
        deadline = time.monotonic() + TIMEOUT_S
        while marker not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %r in %r" % (marker, self.buffer[-400:]))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                self.buffer += os.read(self.fd, 4096)
        text, _, self.buffer = self.buffer.partition(marker)
        return text

    def run(self, line):
        os.write(self.fd, line.encode() + b"\necho '|'ready\n")
        self.read_until(b"|ready\r\n")

    def complete_and_run(self, typed):
        # Tab, then the line is run as it stands; readline handles the keys in
        # order, so the completion is in the line before it runs.
        os.write(self.fd, typed.encode() + b"\t\n")
        output = self.read_until(b"|done\r\n").decode("utf-8", "replace")
        return re.findall(r"<([^>]*)>", output[output.rfind("\n") + 1:])

    def close(self):
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    completion = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="zentuflash-completion-")
    failures = []
    try:
        for name in FOLDERS:
            os.makedirs(os.path.join(folder, name))
        # A fresh shell for each case: a wrong completion can leave a quote open.
        for typed, expected in CASES:
            shell = Shell(folder, completion, "C.UTF-8")
            try:
                got = shell.complete_and_run(typed)
            except TimeoutError as error:
                got = "no result (%s)" % error
            finally:
                shell.close()
            print("%s %r + Tab gives %r" % ("ok  " if got == expected else "FAIL", typed, got))
            if got != expected:
                failures.append("%r: expected %r, got %r" % (typed, expected, got))
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print("FAIL " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
