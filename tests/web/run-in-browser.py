#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs a QtTest program built for the browser in a browser's page (headless,
or for WebKit on an X server of its own).

The program's folder, which holds qtest.html beside the program, is served
on 127.0.0.1; the browser, with a profile of its own, opens
qtest.html?test=NAME, and the page posts back what the test prints, line by
line, and the status QtTest ends with (tests/web/qtest.html.in). What the
test prints is printed here as it comes. The test has passed when QtTest
ended with status 0 and its totals say that no test function failed, and
nothing it printed is a warning; it fails when they say otherwise, when
something ends it before (an abort, an exception), and when its end does
not come within --timeout seconds.

Usage: run-in-browser.py [--timeout S] chromium|firefox|webkit TEST.js
"""

import argparse
import functools
import http.server
import os
import queue
import re
import signal
import subprocess
import sys
import sysconfig
import tempfile
import threading

TOTALS = re.compile(r"^Totals: \d+ passed, (\d+) failed")
# What QtTest reports as a warning, and what Qt says outside a test
# function, as on Linux (tests/CMakeLists.txt).
WARNING = re.compile(r"QWARN|QCRITICAL|QFATAL|qt\.[a-z]+\.[a-z.]+: ")


MINIBROWSER = "/usr/lib/" + sysconfig.get_config_var("MULTIARCH") + "/webkit2gtk-4.1/MiniBrowser"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def __init__(self, *args, reports, **kwargs):
        self.reports = reports
        super().__init__(*args, **kwargs)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        self.reports.put((self.path, body))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def browser_command(browser, profile, address):
    if browser == "chromium":
        command = ["chromium", "--headless=new", "--user-data-dir=" + profile, "--no-first-run",
                   "--no-default-browser-check", "--password-store=basic", "--use-angle=swiftshader",
                   "--enable-unsafe-swiftshader", "--window-size=1200,900", address]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        return command
    if browser == "firefox":
        # A profile that asks nothing at the first start.
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            prefs.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                        'user_pref("browser.startup.homepage_override.mstone", "ignore");\n'
                        'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
                        'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);\n')
        return ["firefox-esr", "--headless", "--no-remote", "--profile", profile, "--window-size=1200,900", address]
    return [MINIBROWSER, "--private", address]


def start(command, **options):
    """A process in a group of its own, which stop() ends whole."""
    return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True, **options)


def stop(process):
    os.killpg(process.pid, signal.SIGKILL)
    process.wait()


def x_server():
    """An X server of its own (WebKitGTK's small browser has no headless
    mode), and its display's name."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1200x900x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write)
    with os.fdopen(read) as displays:
        number = displays.readline().strip()
    if not number:
        stop(server)
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def main():
    sys.stdout.reconfigure(errors="backslashreplace")
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("browser", choices=("chromium", "firefox", "webkit"))
    parser.add_argument("program")
    options = parser.parse_args()
    folder, name = os.path.split(os.path.abspath(options.program))
    name = name.removesuffix(".js")
    if not os.path.exists(os.path.join(folder, "qtest.html")):
        print(f"run-in-browser: no qtest.html beside {options.program}", file=sys.stderr)
        return 1

    reports = queue.Queue()
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=folder, reports=reports))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = f"http://127.0.0.1:{server.server_address[1]}/qtest.html?test={name}"

    printed, status, ended = [], None, None
    display, environment = None, None
    if options.browser == "webkit":
        display, name_of_display = x_server()
        environment = {**os.environ, "DISPLAY": name_of_display}
        environment.pop("WAYLAND_DISPLAY", None)
    with tempfile.TemporaryDirectory() as profile:
        # The browser's own temporary files go with its profile.
        environment = {**(environment or os.environ), "TMPDIR": profile}
        browser = start(browser_command(options.browser, profile, address), env=environment)
        try:
            while status is None and ended is None:
                path, body = reports.get(timeout=options.timeout)
                if path == "/print":
                    print(body, flush=True)
                    printed.append(body)
                elif path == "/status":
                    status = int(body)
                else:
                    ended = body
        except queue.Empty:
            ended = f"no end within {options.timeout:g} s"
        finally:
            # The browser and the processes it started, which share its group.
            stop(browser)
            if display:
                # Asked to end, the X server removes its socket and lock.
                display.terminate()
                display.wait()
            server.shutdown()
    if ended is not None:
        print(f"run-in-browser: {name} ended before its last test: {ended}", file=sys.stderr)
        return 1
    failed = [int(match[1]) for match in map(TOTALS.match, printed) if match]
    warnings = [line for line in printed if WARNING.search(line)]
    if status != 0 or failed != [0] or warnings:
        print(f"run-in-browser: {name} failed in {options.browser}"
              + (f" ({len(warnings)} warnings)" if warnings else ""), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
