# A thin layer over the CMake presets, so that a fresh clone needs one command.
# CI builds with warnings as errors.
PRESET ?= $(if $(CI),ci,dev)

.PHONY: help play install build test clean bench package dist lint format format-check tidy \
        compile-commands asan fuzz reliability web web-serve web-test

# make alone plays, as it always has; a target's line of help is the "##" comment right
# above it.
.DEFAULT_GOAL := play
## help: list the targets, each with its line of help
help:
	@awk '/^## / { sub(/^## /, ""); split($$0, part, ": "); \
	    printf "  make %-16s %s\n", part[1], substr($$0, length(part[1]) + 3) }' $(MAKEFILE_LIST)

# The game alone, optimised (build/release): CMake, Ninja and a C++20 compiler are enough.
## play: build the game alone (build/release) and start it
play:
	cmake --preset release >/dev/null
	cmake --build --preset release --target roachlife
	./build/release/roachlife

# What `cmake --install` does after make play's build: the game, its manual page and its
# licence under PREFIX (bin/, share/man/man6/, share/doc/roachlife/); DESTDIR is honoured.
PREFIX ?= /usr/local
## install: build the game alone and install it under PREFIX (default /usr/local)
install:
	cmake --preset release >/dev/null
	cmake --build --preset release --target roachlife
	cmake --install build/release --prefix "$(PREFIX)"

## build: build everything, tests included (build/dev, or build/ci in CI)
build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

## test: build everything and run the whole test suite
test: build
	ctest --preset $(PRESET)

## clean: remove every build (build/)
clean:
	rm -rf build

# ---- Benchmarks, packaging and the code's conventions
CLANG_FORMAT ?= $(shell command -v clang-format-14 || command -v clang-format)
# The C++ sources, committed or new (but not ignored).
SOURCES = $(shell git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp')
# TIDY_FAIL=0 lists the findings without failing.
TIDY_FAIL ?= 1

# A release build measured against its baselines; the table goes to standard output.
## bench: the speed and memory figures against their baselines
bench:
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	python3 bench/run.py --game build/bench/roachlife --one-line build/bench/bench/roachlife_bench_one_line \
	    --reply build/bench/bench/roachlife_bench_reply --replay build/bench/bench/roachlife_bench_replay \
	    --unit-tests build/bench/tests/roachlife_tests
	$(MAKE) web
	cmake --build --preset web --target roachlife_web_test_packages
	node bench/web.js

# build/pkg/roachlife_<version>_<arch>.deb, installing to /usr/games, configured afresh
# so that MAINTAINER="Name <address>" (or, without it, the default) always holds.
## package: the Debian package, build/pkg/roachlife_<version>_<arch>.deb (MAINTAINER=...)
package:
	cmake --preset package --fresh \
	    $(if $(MAINTAINER),-DROACHLIFE_PACKAGE_MAINTAINER="$(MAINTAINER)") >/dev/null
	cmake --build --preset package
	cpack --preset package

# Every release artifact and SHA256SUMS in build/dist/ (see packaging/dist.sh). A
# MAINTAINER given to make reaches the script in its environment, quotes and all.
## dist: every release artifact and SHA256SUMS in build/dist/
dist:
	bash packaging/dist.sh

# Every check of the code's conventions, as CI makes them: format-check, pyflakes3 and tidy
# (see .ci/lint.sh for its options).
## lint: every check of the code's conventions, as CI makes them
lint:
	bash .ci/lint.sh

NO_CLANG_FORMAT = echo "clang-format is not installed; install it with: sudo apt-get install clang-format-14"; exit 1

## format: format the C++ sources as .clang-format wants them
format:
	@[ -n "$(CLANG_FORMAT)" ] || { $(NO_CLANG_FORMAT); }
	$(CLANG_FORMAT) -i $(SOURCES)

# Shows, as a diff, what make format would change in each file.
## format-check: show what make format would change
format-check:
	@[ -n "$(CLANG_FORMAT)" ] || { $(NO_CLANG_FORMAT); }
	@bad=0; for f in $(SOURCES); do \
	    $(CLANG_FORMAT) "$$f" | diff -u --label "$$f" --label "$$f (formatted)" "$$f" - || bad=$$((bad + 1)); \
	done; \
	if [ $$bad -ne 0 ]; then echo "format-check: $$bad files not as .clang-format wants them (make format fixes that)"; \
	    exit 1; fi; echo "format-check: all $(words $(SOURCES)) files ok"

## tidy: clang-tidy over the C++ sources (TIDY_FAIL=0 lists without failing)
tidy:
	TIDY_FAIL=$(TIDY_FAIL) bash .ci/tidy.sh

# compile_commands.json at the top, for editors and clangd (from build/$(PRESET)).
## compile-commands: compile_commands.json at the top, for editors and clangd
compile-commands:
	cmake --preset $(PRESET) >/dev/null
	ln -sf build/$(PRESET)/compile_commands.json compile_commands.json

# ---- Reliability (see .ci/reliability.sh)
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
## asan: the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
asan:
	bash .ci/reliability.sh asan

# Every fuzz target for FUZZ_SECONDS from its seed corpus (clang 14 and libFuzzer).
FUZZ_SECONDS ?= 300
## fuzz: every fuzz target for FUZZ_SECONDS (300) from its seed corpus
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash .ci/reliability.sh fuzz

# Both, as CI runs them.
## reliability: asan and fuzz, as CI runs them
reliability:
	bash .ci/reliability.sh

# ---- The web edition (cmake/Web.cmake), the web preset, built with Debian's Emscripten
# into build/web: site/ for any static host, roachlife.html to open from disk,
# roachlife-node.js for node. EMSCRIPTEN_TOOLCHAIN=FILE builds with another Emscripten's
# toolchain file than the preset's (in a fresh build/web: an existing one keeps its own),
# of the one version cmake/Web.cmake was checked against.
WEB_PORT ?= 8000

## web: the web edition in build/web (the site, the single file, the node game)
web:
	cmake --preset web -DROACHLIFE_WERROR=$(if $(CI),ON,OFF) \
	    $(if $(EMSCRIPTEN_TOOLCHAIN),--toolchain "$(EMSCRIPTEN_TOOLCHAIN)") >/dev/null
	cmake --build --preset web

# The site on this machine only, each file with its type (the manifest's too); WEB_PORT=0
# takes any free port.
## web-serve: serve the site on http://127.0.0.1:8000/ (WEB_PORT=0: any free port)
web-serve: web
	python3 web/serve.py --directory build/web/site --port $(WEB_PORT)

# The unit tests under node, the node game against the Linux game (and its unoptimised
# copy, cmake/Web.cmake says why) and the terminals' contract, and the page in headless
# chromium and firefox-esr, driven by puppeteer-core (tests/web/package-lock.json,
# installed into build/web/test-npm), and in WebKitGTK's MiniBrowser on Xvfb, driven over
# WebDriver; .ci/web.sh runs this in CI.
## web-test: the web edition's tests: unit tests under node, the node game and its contract, the page in browsers
web-test: web build
	cmake --build --preset web --target roachlife_web_test_packages
	ctest --preset web
	ROACHLIFE_BIN=$(CURDIR)/build/$(PRESET)/roachlife python3 tests/web/test_node_stream.py
	cmake --build --preset web --target roachlife_node_unoptimised
	ROACHLIFE_BIN=$(CURDIR)/build/$(PRESET)/roachlife ROACHLIFE_WEB_BUILD=$(CURDIR)/build/web/unoptimised \
	    python3 tests/web/test_node_stream.py
	python3 tests/contract/terminal_contract.py node --game $(CURDIR)/build/web/roachlife-node.js
	python3 tests/web/test_serve.py
	node --test --test-concurrency=$(shell nproc) $(NODE_TEST_TIMEOUT) \
	    $(filter-out $(SCREEN_READER_TESTS),$(wildcard tests/web/test_*.js))
	node --test $(NODE_TEST_TIMEOUT) $(SCREEN_READER_TESTS)

# The screen reader runs alone, after the other page tests: Orca drops a page's events
# when too many wait in its queue, as they do on a machine busy with other browsers.
SCREEN_READER_TESTS = tests/web/test_screen_reader.js

# Each page test's limit, where node has the option (from 20.11 on): Debian 12's node 18
# refuses it, and runs the tests without a limit of its own.
NODE_TEST_TIMEOUT = $(shell node --test-timeout=1 -e 0 2>/dev/null && echo --test-timeout=300000)
