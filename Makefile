# Tavrin — the two set-up commands are `make run` and `make test`.
JOBS ?= $(shell nproc)
GENERATOR := -G Ninja
# A compiler cache, where installed, makes rebuilds of several trees cheap.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
RELEASE := build/release
TESTTREE := build/test
FUZZTREE := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
PREFIX ?= /usr/local

.PHONY: all bootstrap run build release install deb test test-build format-check bench fuzz clean format

all: build

bootstrap:
	@scripts/bootstrap

$(RELEASE)/build.ninja:
	cmake -S . -B $(RELEASE) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=OFF

release: bootstrap $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

build: release

run: release
	$(RELEASE)/tavrin

# The release build under PREFIX (DESTDIR=... to stage it elsewhere); through sudo when the
# folder is not writable.
install: release
	@dest="$(DESTDIR)$(PREFIX)"; run=; \
	if [ "$$(id -u)" -ne 0 ] && ! { mkdir -p "$$dest" 2>/dev/null && [ -w "$$dest" ]; }; then run=sudo; fi; \
	$$run env DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

# A Debian package of the release build, installable with `apt install ./tavrin_*.deb`.
deb: release
	cd $(RELEASE) && cpack -G DEB
	@ls -l $(RELEASE)/tavrin_*.deb

$(TESTTREE)/build.ninja:
	cmake -S . -B $(TESTTREE) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON -DTAVRIN_SHARED_LIBS=ON \
		-DTAVRIN_WERROR=ON

test-build: bootstrap $(TESTTREE)/build.ninja
	cmake --build $(TESTTREE) -j $(JOBS)

# The sources as the tree's .clang-format lays them out: any difference fails make test.
SOURCES = $(wildcard $(shell git ls-files --cached --others --exclude-standard '*.cpp' '*.h'))
format-check: bootstrap
	@clang-format --dry-run -Werror $(SOURCES) && echo "clang-format: no differences"

# Every test runs inside a private desktop session: its own X server, session bus, keyring and
# sound server, so the user's display, clipboard, keyring and speakers are never touched. The
# formatting is checked first. A test that fails is run once more, and the run fails only if it
# fails again: a flaky test then shows in the log without sinking the run.
test: format-check test-build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/desktop-session run -- ctest --test-dir $(TESTTREE) --output-on-failure -j $(JOBS) --timeout 600 \
		--repeat until-pass:2

# Every benchmark program (BENCH=name: that one alone), each in its own private desktop session,
# beside the peers it measures against; then every headline figure of the run in one block.
bench: release
	@scripts/bootstrap scripts/packages-bench.txt
	@scripts/run-benchmarks $(RELEASE)/benchmarks $(BENCH)

# Every fuzz target (FUZZ=name: that one alone) for FUZZ_SECONDS each, FUZZ_JOBS at a time, in a
# clang tree of its own; ends with each target's executions and crashes. The test suite replays
# the kept findings with the normal compiler, so only this needs clang.
$(FUZZTREE)/build.ninja:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZTREE) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug \
		"-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" \
		-DTAVRIN_FUZZ=ON -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF -DTAVRIN_WERROR=OFF

fuzz:
	@scripts/bootstrap scripts/packages-fuzz.txt
	@$(MAKE) --no-print-directory $(FUZZTREE)/build.ninja
	cmake --build $(FUZZTREE) -j $(JOBS) --target fuzzers
	@FUZZ_JOBS=$(FUZZ_JOBS) scripts/run-fuzzers $(FUZZTREE)/fuzzers $(FUZZ_SECONDS) $(FUZZ)

format:
	clang-format -i $(SOURCES)

clean:
	rm -rf build
