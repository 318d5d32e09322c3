// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a QtTest program built for the browser under node: CTest's emulator
// for the web build (CMakePresets.json). Qt builds a program as a module
// that makes an instance when asked, and a test is linked to end its
// runtime when main() returns (ports/web/CMakeLists.txt), so its status is
// node's.
//
// Usage: node --no-experimental-fetch tools/node-test.js TEST.js [ARGUMENT...]
"use strict";
const path = require("path");

const [program, ...args] = process.argv.slice(2);
if (program === undefined) {
  console.error("usage: node-test.js TEST.js [ARGUMENT...]");
  process.exit(2);
}
// Qt asks the browser's navigator for the user's languages, which node
// before 21 has not: there, no language but the default one.
globalThis.navigator ??= { language: "en-US", languages: ["en-US"] };
const makeInstance = require(path.resolve(program));
let ended = false;
const end = (status) => {
  ended = true;
  process.exit(status);
};
makeInstance({ arguments: args, onExit: end, quit: end }).catch((error) => {
  console.error(`${program}: ${error}`);
  process.exit(1);
});
process.on("beforeExit", () => {
  if (!ended) {
    console.error(`${program}: main() never returned`);
    process.exit(1);
  }
});
