#!/usr/bin/env python3
"""Compiles every product source for Windows with -fsyntax-only: the MinGW-w64 compiler, Qt's Linux
headers (Debian has no Qt for Windows) and each file's own options from the Linux build's
compile_commands.json, the export headers from the Windows build. Prints one line a file and a summary.

Qt's Linux headers describe a Linux Qt (its qconfig.h, its features): a file may fail on them for reasons
that a Windows Qt would not have; such a failure is shown with its first error, to be read, and fails the
pass only when it is in a file that needs no Qt (those are built for Windows for real as well).

Usage: syntax-pass.py LINUX_BUILD WINDOWS_BUILD
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

PRODUCT = ("common/", "widget_kit/", "live_tool/", "platform/netrove/", "platform/kxlog2/", "platform/sys/",
           "plugin_sdk/", "platform/devhost/")
WITHOUT_QT = ("platform/kxlog2/", "platform/sys/")
DROPPED_PREFIXES = ("-o", "-c", "-f", "-O", "-g", "-W", "-m")
COMPILER = "x86_64-w64-mingw32-g++-posix"
# Headers that only Debian's Linux side ships but that are written for either system (cpp-httplib, which
# takes Winsock on Windows): offered to the cross compiler from a folder of their own, nothing else of
# /usr/include.
BORROWED = ("httplib.h",)


def borrowed_headers(windows_build):
    folder = os.path.join(windows_build, "borrowed-headers")
    os.makedirs(folder, exist_ok=True)
    for name in BORROWED:
        link = os.path.join(folder, name)
        if not os.path.lexists(link):
            os.symlink(os.path.join("/usr/include", name), link)
    return folder


def windows_command(entry, linux_generated, windows_generated, borrowed):
    args = shlex.split(entry["command"])[1:]
    kept = []
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
            continue
        if arg == "-o":
            skip_next = True
            continue
        if arg == entry["file"] or arg.startswith(DROPPED_PREFIXES):
            continue
        kept.append(arg.replace(linux_generated, windows_generated))
    return [COMPILER, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-D_WIN32_WINNT=0x0602",
            "-DUNICODE", "-D_UNICODE"] + kept + ["-idirafter", borrowed, entry["file"]]


def check(job):
    relative, command, cwd = job
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    lines = [line for line in done.stderr.splitlines() if "error:" in line or "warning:" in line]
    return relative, done.returncode, lines


def main():
    linux_build, windows_build = (os.path.abspath(p) for p in sys.argv[1:3])
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(linux_build, "compile_commands.json")) as f:
        entries = json.load(f)
    tracked = set(subprocess.run(["git", "ls-files", "*.cpp"], cwd=root, capture_output=True, text=True,
                                 check=True).stdout.split())
    borrowed = borrowed_headers(windows_build)
    jobs = {}
    for entry in entries:
        relative = os.path.relpath(entry["file"], root)
        if relative in tracked and relative.startswith(PRODUCT) and relative not in jobs:
            command = windows_command(entry, os.path.join(linux_build, "sdk_generated"),
                                      os.path.join(windows_build, "sdk_generated"), borrowed)
            jobs[relative] = (relative, command, entry["directory"])
    clean, warned, failed, strict_failures = 0, 0, 0, 0
    with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "6"))) as pool:
        for relative, code, lines in sorted(pool.map(check, jobs.values())):
            if code != 0:
                failed += 1
                strict_failures += relative.startswith(WITHOUT_QT)
                print(f"FAIL  {relative}: {lines[0] if lines else 'no message'}")
            elif lines:
                warned += 1
                print(f"WARN  {relative}: {lines[0]}")
            else:
                clean += 1
                print(f"ok    {relative}")
    print(f"syntax pass for Windows: {len(jobs)} files, {clean} clean, {warned} with warnings, {failed} failed")
    return 1 if strict_failures else 0


if __name__ == "__main__":
    sys.exit(main())
