# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The front door: every target does its own set-up first.
#   make run     build and start the program
#   make test    build and run every test (headless where there is no display)
#   make build   the program at build/mandelbrot-vorbel, without the tests
#   make dist    the upstream tarball build/mandelbrot-vorbel-VERSION.tar.xz
#   make bench, make test-sanitize, make install PREFIX=..., make package,
#   make format-check, make tidy, make reuse-lint: see CONTRIBUTING.md
#   make windows     build/windows/: the zip and the installer for Windows,
#                signed with SIGN_CERT=/path/cert.pem SIGN_KEY=/path/key.pem
#   make web         build/web/: the page, for any static web server
#   make run-web     serves build/web/ on 127.0.0.1 [PORT=8080]
#   make bench-web   the page's load and walk in headless Chromium (tools/bench-web.py)
#   make test-windows, make test-web: both proved (under wine, node, and in
#                Chromium and Firefox)
#   make release     build/release/: every file a release publishes, each the
#                one its stage tested, and SHA256SUMS (tools/release.sh)
#   make test-debian SUITE=trixie [ARCH=i386] [CHECKS="run test package"]
#                the README's commands typed in a terminal in a fresh root of
#                that Debian release (needs root; see CONTRIBUTING.md)
# Settings: SITE_ADDRESS=https://host to build for another web site (empty:
# the default); QT_BUILDS=DIR for the cache of the Qt builds for Windows and
# the browser; the builds are the presets of CMakePresets.json.

JOBS ?= $(shell nproc)
# The end-to-end tests mostly wait on the program's pace: twice as many tests
# as jobs run at once.
TEST_JOBS ?= $(shell echo $$((2 * $(JOBS))))

# Settings given here reach the scripts and CMake through the environment, as
# written: they never appear in a command line, so no shell reads them.
define take_as_written
ifneq ($$(origin $(1)),undefined)
override $(1) := $$(value $(1))
export $(1)
endif
endef
$(foreach setting,SITE_ADDRESS PREFIX SUITE ARCH CHECKS QT_BUILDS PORT SIGN_CERT SIGN_KEY,$(eval $(call take_as_written,$(setting))))

.PHONY: all build run test configure clean
all: build

configure:
	@tools/setup.sh run
	@tools/configure.sh default

build: configure
	cmake --build --preset default -j $(JOBS) --target program

# The window-picture helper takes the window's picture when there is no display.
run: configure
	cmake --build --preset default -j $(JOBS) --target program window-picture
	@tools/run.sh build/mandelbrot-vorbel build/tools/windowpicture/window-picture

test:
	@tools/setup.sh test
	@tools/configure.sh default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(TEST_JOBS)

clean:
	rm -rf build build-sanitize build-bench build-windows build-web

# Further targets; each script does its own set-up.
.PHONY: dist bench test-sanitize install package release test-debian format-check tidy reuse-lint
dist:
	@tools/dist.sh

bench:
	@tools/bench.sh

test-sanitize:
	@tools/test-sanitize.sh

install: build
	cmake --install build $${PREFIX:+--prefix "$$PREFIX"}

package:
	@tools/package.sh

release:
	@tools/release.sh

test-debian:
	@tools/test-debian.sh

# Source hygiene: every C++ file as clang-format would write it, the core
# clean under clang-tidy, and every file's licence declared.
# The files are git's: the list is written first, so that a failure of git
# (outside a clone) fails the check rather than leaving it nothing to check.
format-check:
	@tools/setup.sh check
	@mkdir -p build
	git ls-files -z '*.cpp' '*.h' >build/format-check.files
	@test -s build/format-check.files || { echo "format-check: git lists no C++ file" >&2; exit 1; }
	xargs -0 clang-format --dry-run --Werror <build/format-check.files

tidy:
	@tools/setup.sh check
	@tools/configure.sh default
	clang-tidy -p build --quiet explorer/*.cpp pictures/*.cpp

reuse-lint:
	@tools/setup.sh check
	reuse lint

# The program for Windows and for the browser.
.PHONY: windows web run-web bench-web test-windows test-web
windows:
	@tools/port-build.sh windows

web:
	@tools/port-build.sh web

run-web: web
	@tools/run-web.sh

bench-web: web
	@tools/bench-web.py

test-windows:
	@tools/test-windows.sh

test-web:
	@tools/test-web.sh
