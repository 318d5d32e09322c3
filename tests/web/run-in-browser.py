#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs a QtTest program built for the browser in a headless browser's page.

The program's folder, which holds qtest.html beside the program, is served
on 127.0.0.1; the browser (Chromium through chromedriver) opens
qtest.html?test=NAME, and what the test prints is printed here as it comes.
The test has passed when QtTest's closing lines say that no test function
failed; it fails when they say otherwise, when something ends it before
them (an exception, an abort) or when they do not come within --timeout
seconds.

Usage: run-in-browser.py [--timeout S] TEST.js [ARGUMENT...]
"""

import argparse
import functools
import http.server
import os
import re
import sys
import tempfile
import threading
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


# QtTest's closing lines: "Totals: N passed, M failed, ..." and then this.
TOTALS = re.compile(r"Totals: \d+ passed, (\d+) failed")
FINISHED = "********* Finished testing of "


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--window-size=1200,900", "--user-data-dir=" + profile):
        options.add_argument(argument)
    # Chromium refuses to run as root inside its sandbox.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("program")
    parser.add_argument("arguments", nargs="*")
    options = parser.parse_args()
    folder, name = os.path.split(os.path.abspath(options.program))
    name = name.removesuffix(".js")
    if not os.path.exists(os.path.join(folder, "qtest.html")):
        print(f"run-in-browser: no qtest.html beside {options.program}", file=sys.stderr)
        return 1

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    query = urllib.parse.urlencode([("test", name)] + [("arg", a) for a in options.arguments])
    address = f"http://127.0.0.1:{server.server_address[1]}/qtest.html?{query}"

    with tempfile.TemporaryDirectory() as profile:
        browser = chromium(profile)
        try:
            browser.get(address)
            printed = []
            ended = None
            deadline = time.monotonic() + options.timeout
            while not any(line.startswith(FINISHED) for line in printed):
                lines, ended = browser.execute_script(
                    "return [window.qtestOutput.slice(arguments[0]), window.qtestEnded];", len(printed))
                for line in lines:
                    print(line, flush=True)
                printed += lines
                if ended is not None or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
        finally:
            browser.quit()
            server.shutdown()
    if ended is not None:
        print(f"run-in-browser: {name} ended before its last test: {ended}", file=sys.stderr)
        return 1
    totals = [TOTALS.match(line) for line in printed]
    totals = [match for match in totals if match]
    if not any(line.startswith(FINISHED) for line in printed) or not totals:
        print(f"run-in-browser: {name} did not end within {options.timeout:g} s", file=sys.stderr)
        return 1
    return 0 if int(totals[-1].group(1)) == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
