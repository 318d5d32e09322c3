# The front door: every target does its own set-up first.
#   make run     build and start the program
#   make test    build and run every test (headless where there is no display)
#   make build   the program at build/mandelbrot-vorbel
# Settings: SITE_ADDRESS=https://host to build for another web site.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CONFIGURE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifdef SITE_ADDRESS
CONFIGURE_FLAGS += -DSITE_ADDRESS=$(SITE_ADDRESS)
endif
ifdef CI
CONFIGURE_FLAGS += -DWERROR=ON
endif

.PHONY: all build run test setup-run setup-test configure clean

all: build

setup-run:
	@tools/setup.sh run

setup-test:
	@tools/setup.sh test

configure:
	@mkdir -p $(BUILD_DIR)
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CONFIGURE_FLAGS) > $(BUILD_DIR)/configure.log 2>&1 \
		|| { cat $(BUILD_DIR)/configure.log; exit 1; }

build: setup-run
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD_DIR)/mandelbrot-vorbel

test: setup-test
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)

# Further targets; each script does its own set-up.
.PHONY: bench test-sanitize install package format-check tidy
bench:
	@tools/bench.sh

test-sanitize:
	@tools/test-sanitize.sh

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

package: build setup-test
	cd $(BUILD_DIR) && cpack -G DEB

# Source hygiene: every C++ file as clang-format would write it, and the
# core clean under clang-tidy.
format-check:
	@tools/setup.sh check
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

tidy: setup-run
	@tools/setup.sh check
	@$(MAKE) --no-print-directory configure
	clang-tidy -p $(BUILD_DIR) --quiet explorer/*.cpp pictures/*.cpp
