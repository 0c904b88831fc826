# Cross-build for the camera: an ARMv5TE board without a floating-point unit
# or a divide instruction, with Debian's arm-linux-gnueabi compilers.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
#
# Code is ARM state, soft-float ABI: single- and double-precision arithmetic
# and every integer division are calls into the compiler's runtime
# (__aeabi_fadd, __aeabi_idiv, ...).  Every program is linked statically, as
# the CGI is on the camera, so that the emulator needs no target libraries.
#
# Tests run under qemu-user with a CPU that has no FPU (ONVIF_ARM_CPU,
# arm946 by default: ARMv5TE, no VFP, no iwMMXt), on which a floating-point
# instruction is an illegal instruction.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ONVIF_ARM_TRIPLE arm-linux-gnueabi CACHE STRING "Prefix of the cross compilers and binutils")
set(CMAKE_C_COMPILER ${ONVIF_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ONVIF_ARM_TRIPLE}-g++)

set(ONVIF_ARM_FLAGS "-march=armv5te -marm -mfloat-abi=soft")
# The camera's flash is small: optimise for size, and let the linker drop
# every function and object that nothing uses.
set(ONVIF_ARM_SECTIONS "-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${ONVIF_ARM_FLAGS} ${ONVIF_ARM_SECTIONS}")
set(CMAKE_CXX_FLAGS_INIT "${ONVIF_ARM_FLAGS} ${ONVIF_ARM_SECTIONS}")
# (As cache entries: the compiler's defaults would append -O3 to *_INIT.)
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of the camera's release build")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of the camera's release build")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")

# Libraries and packages come from the target side only; programs (the
# emulator) from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ONVIF_ARM_CPU arm946 CACHE STRING "CPU model qemu-arm emulates for the tests (one without an FPU)")
find_program(ONVIF_QEMU_ARM NAMES qemu-arm qemu-arm-static)
if(ONVIF_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ONVIF_QEMU_ARM} -cpu ${ONVIF_ARM_CPU})
endif()
