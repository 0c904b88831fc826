# Entry points for people and CI.  See README.md.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_ARM  ?= build-arm
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PORT       ?= 8080
ARM_TOOLCHAIN = -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake

.PHONY: all build arm test test-plain test-asan test-arm bench deps clean run

all: build

deps:
	@scripts/deps.sh

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The camera's build: ARMv5TE, soft-float, static (cmake/arm-linux-gnueabi.cmake).
arm:
	cmake -S . -B $(BUILD_ARM) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_ARM) -j $(JOBS)

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DONVIF_WERROR=ON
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
	cmake -S . -B $(BUILD_ARM) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DONVIF_WERROR=ON
	cmake --build $(BUILD_ARM) -j $(JOBS)
	ctest --test-dir $(BUILD_ARM) --output-on-failure -j $(JOBS)

test: deps
	$(MAKE) test-plain
	$(MAKE) test-asan
	$(MAKE) test-arm

# Cost of one request, next to a no-op CGI (bench/README.md).  Short runs;
# results under bench/results/.
bench: deps build arm
	bench/run

# The local camera stack in the foreground: configd and lighttpd with the CGI
# on http://127.0.0.1:$(PORT)/onvif/device_service.  Ctrl-C stops it.
run:
	@PORT=$(PORT) BUILD=$(BUILD) scripts/run.sh

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_ARM)
