# Entry points for people and CI.  See README.md.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_ARM  ?= build-arm
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS = intake_fuzz xmlvalue_fuzz request_fuzz configd_fuzz fcgirecord_fuzz discovery_fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PORT       ?= 8080
MODE       ?= cgi
PREFIX     ?= /usr/local
DESTDIR    ?=
DIST_ARM   ?= $(BUILD_ARM)/onvif-camera-arm.tar.gz
FORM       ?= specified
# C library of device_service and discoveryd: musl (the default where it is
# installed) or glibc; empty: the default (cmake/libc.cmake).
LIBC       ?=
LIBC_FLAG   = $(if $(LIBC),-DONVIF_LIBC=$(LIBC),-UONVIF_LIBC)
ARM_TOOLCHAIN = -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake

.PHONY: all build arm install install-arm dist-arm test test-plain test-asan test-arm test-fuzz fuzz fuzz-build bench load deps clean run

all: build

deps:
	@scripts/deps.sh

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(LIBC_FLAG)
	cmake --build $(BUILD) -j $(JOBS)

# The camera's build: ARMv5TE, soft-float, static (cmake/arm-linux-gnueabi.cmake).
arm:
	cmake -S . -B $(BUILD_ARM) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release $(LIBC_FLAG)
	cmake --build $(BUILD_ARM) -j $(JOBS)

# Installs into $(DESTDIR)$(PREFIX) (cmake/install.cmake); the prefix is
# written into the installed lighttpd snippets and init scripts.
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The camera's component only, stripped, as make dist-arm packs it: never
# the stand-in configd, its init script or its units.
install-arm:
	cmake -S . -B $(BUILD_ARM) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(LIBC_FLAG)
	cmake --build $(BUILD_ARM) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_ARM) --component camera --strip

# The camera's install tree (component camera, stripped, static, prefix
# /usr) as a tarball to unpack over the camera's root file system.
dist-arm:
	cmake -S . -B $(BUILD_ARM) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr $(LIBC_FLAG)
	cmake --build $(BUILD_ARM) -j $(JOBS)
	rm -rf $(BUILD_ARM)/dist-root
	DESTDIR=$(CURDIR)/$(BUILD_ARM)/dist-root cmake --install $(BUILD_ARM) --component camera --strip
	tar -C $(BUILD_ARM)/dist-root --owner=0 --group=0 --numeric-owner -czf $(DIST_ARM) $$(ls $(BUILD_ARM)/dist-root)
	tar -tvzf $(DIST_ARM)

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DONVIF_WERROR=ON $(LIBC_FLAG)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DONVIF_WERROR=ON -DONVIF_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

# The same tests on the camera's build, under qemu-user with a CPU that has
# no FPU, plus the checks of its code for FPU and divide instructions.
test-arm:
	cmake -S . -B $(BUILD_ARM) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DONVIF_WERROR=ON $(LIBC_FLAG)
	cmake --build $(BUILD_ARM) -j $(JOBS)
	ctest --test-dir $(BUILD_ARM) --output-on-failure -j $(JOBS)

# The fuzz targets, built with clang; see fuzz/CMakeLists.txt.
fuzz-build:
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DONVIF_WERROR=ON -DONVIF_FUZZ=ON -DONVIF_TESTS=OFF -DONVIF_STATIC=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

# Each target for a fixed number of runs from its committed corpus.
test-fuzz: fuzz-build
	ctest --test-dir $(BUILD_FUZZ) --output-on-failure -j $(JOBS)

# Each target for FUZZ_SECONDS, one after the other.  What they find is kept
# in $(BUILD_FUZZ)/corpus/<target>; fuzz/corpus/<target> is only read.
fuzz: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD_FUZZ)/corpus/$$t; \
	  dict=; [ -f fuzz/$$t.dict ] && dict=-dict=fuzz/$$t.dict; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  $(BUILD_FUZZ)/bin/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 $$dict \
	    -artifact_prefix=$(BUILD_FUZZ)/ $(BUILD_FUZZ)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

test: deps
	$(MAKE) test-plain
	$(MAKE) test-asan
	$(MAKE) test-arm
	$(MAKE) test-fuzz

# Cost of one request, next to a no-op CGI (bench/README.md).  Short runs;
# results under bench/results/.
bench: deps build arm
	bench/run

# The whole stack under wrk, in a network namespace of its own; the table
# goes to bench/results/load.md (bench/README.md).  Not part of make test.
load: deps build
	BUILD=$(BUILD) bench/load

# The local camera stack in the foreground: configd and lighttpd with the CGI
# on http://127.0.0.1:$(PORT)/onvif/device_service, in the answer form FORM
# (specified or standard).  Ctrl-C stops it.  MODE=fastcgi serves it
# through mod_fastcgi; USERS=name:password[,...] switches authentication on
# with those Administrators (a credentials file under run/).  TLS=1 also
# serves HTTPS on TLSPORT (8443) with a self-signed certificate.
run:
	@PORT=$(PORT) BUILD=$(BUILD) MODE=$(MODE) FORM=$(FORM) USERS='$(USERS)' TLS='$(TLS)' TLSPORT='$(TLSPORT)' scripts/run.sh

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_ARM) $(BUILD_FUZZ)
