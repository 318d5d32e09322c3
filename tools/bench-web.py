#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The page's benchmark (make bench-web): build/web/ served as a static host
serves it (tools/serve-web.py), opened in headless Chromium with a fresh
profile on two cores, driven through the DevTools protocol (over a pipe):

- a first visit, in a browser that has finished starting, with the network
  throttled to 20 Mbit/s, and one from localhost: the time from the
  navigation's start to the first frame that shows the colour picture, by
  the page's own clock, and the bytes on the wire;
- the renderer's CPU time during one walk of 99 steps.

It prints a table and writes it to build/bench-web.txt. Targets: at most
3.5 MB on the wire, the first frame within 2.0 s at 20 Mbit/s and 0.5 s
from localhost.

Usage: tools/bench-web.py [--folder build/web] [--cores 0,1]"""

import argparse
import base64
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Where the window's parts are, in CSS pixels of the page's screen
# (app/layout.h): a pixel of the colour picture inside the set, where a
# press walks 99 steps, and the same point of the grey picture, which shows
# the walk's outcome.
PICTURE1 = (2, 2)
WALK_START = (199, 198)
PICTURE2 = (402, 2)
LANDMARK = (PICTURE1[0] + 100, PICTURE1[1] + 100)
MBIT = 1e6 / 8


def png_pixels(data):
    """The pixels of an 8-bit RGB or RGBA PNG, as rows of (r, g, b)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6)
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(chunks), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return rows


class Browser:
    """Chromium, headless, with the DevTools protocol on fds 3 and 4."""

    def __init__(self, cores, width=1200, height=900):
        self.profile = tempfile.mkdtemp(prefix="bench-web-")
        commands_read, self.commands = os.pipe()
        self.replies, replies_write = os.pipe()

        def on_fds():
            os.dup2(commands_read, 3)
            os.dup2(replies_write, 4)

        arguments = ["taskset", "-c", cores, "chromium", "--headless=new", "--remote-debugging-pipe",
                     "--user-data-dir=" + self.profile, "--no-first-run", "--no-default-browser-check",
                     "--password-store=basic", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--force-color-profile=srgb", f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            arguments.insert(4, "--no-sandbox")
        # The child's fds 3 and 4 are made after the fds it keeps are chosen.
        # A session of its own, so that closing ends every process of it.
        self.process = subprocess.Popen(arguments, pass_fds=(3, 4, commands_read, replies_write), preexec_fn=on_fds,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                                        env={**os.environ, "TMPDIR": self.profile})
        os.close(commands_read)
        os.close(replies_write)
        self.next_id, self.buffer, self.events = 0, b"", []
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.replies, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and getattr(self, "session", None):
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        return result.get("result", {}).get("value")

    def shot(self, x, y, width=1, height=1, scale=1):
        data = self.call("Page.captureScreenshot", format="png",
                         clip={"x": x, "y": y, "width": width, "height": height, "scale": scale})["data"]
        return png_pixels(base64.b64decode(data))

    def renderer_cpu(self):
        """The CPU seconds so far of each renderer process of this browser
        (not another's on the machine), by its id."""
        stats, tick = {}, os.sysconf("SC_CLK_TCK")
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    renderer = b"--type=renderer" in f.read()
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                stats[int(pid)] = (renderer, int(fields[1]), (int(fields[11]) + int(fields[12])) / tick)
            except OSError:
                pass

        def ours(pid):
            while pid > 1 and pid in stats:
                if pid == self.process.pid:
                    return True
                pid = stats[pid][1]
            return False

        return {pid: cpu for pid, (renderer, _, cpu) in stats.items() if renderer and ours(pid)}

    def settle(self, quiet=0.05, spell=0.5, longest=15):
        """Waits until the browser has finished starting (its own pages and
        helpers), as a pupil's has when an address is typed: until its
        processes together take less than `quiet` CPU seconds in each of
        two spells of `spell` seconds."""
        tick, quiet_spells, waited = os.sysconf("SC_CLK_TCK"), 0, 0.0

        def cpu():
            total = 0
            for pid in self.group():
                try:
                    with open(f"/proc/{pid}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    total += int(fields[11]) + int(fields[12])
                except OSError:
                    pass
            return total / tick

        before = cpu()
        while quiet_spells < 2 and waited < longest:
            time.sleep(spell)
            waited += spell
            now = cpu()
            quiet_spells = quiet_spells + 1 if now - before < quiet else 0
            before = now

    def close(self):
        """Ends the browser and every process it started (they would go on
        writing into the profile), then removes the profile."""
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        for _ in range(50):
            if not any(os.path.isdir(f"/proc/{pid}") for pid in self.group()):
                break
            time.sleep(0.1)
        shutil.rmtree(self.profile, ignore_errors=True)

    def group(self):
        """The processes still in the browser's process group."""
        members = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.getpgid(int(pid)) == self.process.pid:
                    members.append(pid)
            except OSError:
                pass
        return members


def serve(folder):
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "serve-web.py"), folder, "0"],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def screen_origin(browser):
    """The page's screen's top left corner, in CSS pixels."""
    return browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                            " return [r.left, r.top]; })()")


# The page's own clock marks its first frame that shows the colour picture:
# the frame after Qt's first drawing onto its canvas that holds the
# landmark in a colour of the picture. Watching for it from here instead
# (a screenshot every few milliseconds) would take the two cores from the
# page while it starts.
FIRST_FRAME_CLOCK = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, ...rest) {
    put.call(this, image, dx, dy, ...rest);
    if (window.firstFrame !== undefined)
      return;
    const x = Math.round(%d * devicePixelRatio) - dx, y = Math.round(%d * devicePixelRatio) - dy;
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
      return;
    const at = (y * image.width + x) * 4, rgba = image.data;
    if (rgba[at + 3] === 255 && !(rgba[at] === 255 && rgba[at + 1] === 255 && rgba[at + 2] === 255)) {
      window.firstFrame = null;
      requestAnimationFrame(() => { window.firstFrame = performance.now(); });
    }
  };
})();
""" % LANDMARK


def first_visit(browser, address, throughput):
    """Seconds from the navigation's start to the first frame that shows the
    colour picture, by the page's clock, and the bytes that came over the
    wire."""
    browser.call("Network.enable")
    browser.call("Page.enable")
    browser.call("Network.setCacheDisabled", cacheDisabled=True)
    if throughput:
        browser.call("Network.emulateNetworkConditions", offline=False, latency=0,
                     downloadThroughput=throughput, uploadThroughput=throughput)
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_FRAME_CLOCK)
    browser.events.clear()
    started = time.monotonic()
    browser.call("Page.navigate", url=address)
    drawn = None
    while time.monotonic() - started < 60:
        marked = browser.evaluate("window.firstFrame ?? null")
        if marked is not None:
            drawn = marked / 1000
            break
        time.sleep(0.05)
    # The screen shows what the clock marked.
    origin = screen_origin(browser)
    if drawn is not None and browser.shot(origin[0] + LANDMARK[0], origin[1] + LANDMARK[1])[0][0] == (255, 255, 255):
        drawn = None
    browser.call("Runtime.evaluate", expression="0")  # the events so far
    wire = sum(e["params"]["encodedDataLength"] for e in browser.events
               if e.get("method") == "Network.loadingFinished")
    return drawn, wire


def walk_cpu(browser):
    """The renderer's CPU seconds from a press that walks 99 steps to the
    walk's outcome on the grey picture, and the walk's wall time."""
    origin = screen_origin(browser)
    outcome = (origin[0] + PICTURE2[0] + WALK_START[0], origin[1] + PICTURE2[1] + WALK_START[1])
    before_colour = browser.shot(*outcome)[0][0]
    x, y = origin[0] + PICTURE1[0] + WALK_START[0] + 0.5, origin[1] + PICTURE1[1] + WALK_START[1] + 0.5
    cpu, started = browser.renderer_cpu(), time.monotonic()
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
    while time.monotonic() - started < 60:
        time.sleep(0.25)
        if browser.shot(*outcome)[0][0] != before_colour:
            after = browser.renderer_cpu()
            # The renderers that lived through the walk (a spare one may come or go).
            return sum(after[pid] - cpu[pid] for pid in cpu if pid in after), time.monotonic() - started
    return None, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--folder", default="build/web")
    parser.add_argument("--cores", default="0,1")
    options = parser.parse_args()
    if not os.path.isfile(os.path.join(options.folder, "index.html")):
        sys.exit(f"bench-web: {options.folder}/index.html is missing: make web builds it")
    server, address = serve(options.folder)
    rows = []
    try:
        for label, throughput in (("20 Mbit/s", 20 * MBIT), ("localhost", 0)):
            browser = Browser(options.cores)
            try:
                browser.settle()
                drawn, wire = first_visit(browser, address, throughput)
                rows.append((f"first frame, {label}", "-" if drawn is None else f"{drawn:.2f} s",
                             "2.0 s" if throughput else "0.5 s"))
                rows.append((f"bytes on the wire, {label}", f"{wire / 1e6:.2f} MB", "3.5 MB"))
                if not throughput and drawn is not None:
                    time.sleep(1)
                    cpu, wall = walk_cpu(browser)
                    rows.append(("renderer CPU, one 99-step walk", "-" if cpu is None else
                                 f"{cpu * 1000:.0f} ms in {wall:.1f} s", "-"))
            finally:
                browser.close()
    finally:
        server.kill()
    table = "\n".join(f"{name:<36} {value:>22}   target {target}" for name, value, target in rows)
    print(table)
    os.makedirs("build", exist_ok=True)
    with open("build/bench-web.txt", "w") as f:
        f.write(table + "\n")


if __name__ == "__main__":
    main()
