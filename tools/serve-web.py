#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Serves the page's folder (build/web/) as a static host should serve it:
a file's brotli (.br) or gzip (.gz) copy, made at build time, to a browser
that accepts it, with the plain file's type and the copy's
Content-Encoding; the page itself revalidated on every visit, and the files
whose names carry a digest kept by the browser for good.

Usage: serve-web.py FOLDER PORT   (PORT 0: any free port; the first line
printed gives the address)"""

import http.server
import os
import re
import sys

# A name with a digest (mandelbrot-vorbel.0123456789abcdef.wasm) never
# changes its contents.
DIGESTED = re.compile(r"\.[0-9a-f]{16}\.[a-z]+$")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8"}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepted = {part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")}
        if not os.path.isfile(path):
            return super().send_head()
        for encoding, suffix in ENCODINGS:
            if encoding in accepted and os.path.isfile(path + suffix):
                served, content_encoding = path + suffix, encoding
                break
        else:
            served, content_encoding = path, None
        try:
            stream = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(os.fstat(stream.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        if content_encoding:
            self.send_header("Content-Encoding", content_encoding)
        if DIGESTED.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return stream

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.exit("usage: serve-web.py FOLDER PORT")
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *args, **kwargs: Handler(*args, directory=folder, **kwargs)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
