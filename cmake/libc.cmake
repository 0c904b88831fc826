# The C library the shipped programs (device_service, discoveryd) link
# statically: musl or glibc (ONVIF_LIBC).
#
# A static glibc program that does nothing is ~680 KB and runs ~19,000
# instructions; the same program on musl is ~13 KB and ~1,000.  musl is
# the default wherever its static library is installed for the target
# (Debian's musl-dev for this machine with musl-tools, musl-dev:armel for
# the camera).  The test programs, the sanitizer builds and the fuzz
# targets stay on glibc: GoogleTest needs the whole C++ library, and
# Debian builds that against glibc only.
#
#   onvif_libc_program(<target>)
#
# links <target> with the chosen C library.  On musl the target and every
# library of this project it links are compiled against musl's headers:
# the libraries get a second copy, <library>_musl, built from the same
# sources with the same options, that the target links instead; the test
# programs go on linking the glibc originals.  Libraries that are not
# targets of this project (Nettle's static library) are linked as they
# are: of what Debian's Nettle asks of glibc, the objects the programs link
# ask only for what musl has (__assert_fail, __stack_chk_fail,
# __stack_chk_guard; the fortified __fprintf_chk only its processor
# dispatch object, which cgi/crypto.cpp keeps out).  What the compiler's
# code needs beyond musl and libgcc is in cmake/muslcompat.cpp.
#
# The compiler's own pieces stay: libstdc++'s headers (the parts the
# programs use are templates and inline functions), its start and end files
# (crtbeginT.o, crtend.o) and libgcc.  libstdc++'s library is not linked.

set(ONVIF_MUSL_TRIPLE "" CACHE STRING "musl's name of the target (x86_64-linux-musl, arm-linux-musleabi); empty: from the compiler's")
if(NOT ONVIF_MUSL_TRIPLE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "-gnu" "-musl" ONVIF_MUSL_TRIPLE "${machine}")
endif()
set(ONVIF_MUSL_LIBDIR /usr/lib/${ONVIF_MUSL_TRIPLE} CACHE PATH "musl's crt files and libc.a")
set(ONVIF_MUSL_INCLUDEDIR /usr/include/${ONVIF_MUSL_TRIPLE} CACHE PATH "musl's headers")

# musl by default where it can be used: its static library for the target,
# and on this machine's build the musl-tools package as well.
set(musl_found OFF)
if(EXISTS ${ONVIF_MUSL_LIBDIR}/libc.a AND EXISTS ${ONVIF_MUSL_INCLUDEDIR}/stdio.h)
  set(musl_found ON)
  if(NOT CMAKE_CROSSCOMPILING)
    find_program(ONVIF_MUSL_GCC musl-gcc)
    if(NOT ONVIF_MUSL_GCC)
      set(musl_found OFF)
    endif()
  endif()
endif()
if(musl_found AND ONVIF_STATIC AND NOT ONVIF_SANITIZE AND NOT ONVIF_FUZZ)
  set(libc_default musl)
else()
  set(libc_default glibc)
endif()
set(ONVIF_LIBC ${libc_default} CACHE STRING "C library of device_service and discoveryd: musl or glibc")
set_property(CACHE ONVIF_LIBC PROPERTY STRINGS musl glibc)
if(ONVIF_LIBC STREQUAL "musl")
  if(NOT musl_found)
    message(FATAL_ERROR "ONVIF_LIBC=musl, but there is no musl for ${ONVIF_MUSL_TRIPLE} (${ONVIF_MUSL_LIBDIR}/libc.a; "
                        "Debian packages musl-dev and musl-tools, or musl-dev:armel for the camera)")
  endif()
  if(ONVIF_SANITIZE OR NOT ONVIF_STATIC)
    message(FATAL_ERROR "ONVIF_LIBC=musl links statically and without sanitizers")
  endif()
elseif(NOT ONVIF_LIBC STREQUAL "glibc")
  message(FATAL_ERROR "ONVIF_LIBC is musl or glibc, not ${ONVIF_LIBC}")
endif()
message(STATUS "C library of device_service and discoveryd: ${ONVIF_LIBC}")

if(ONVIF_LIBC STREQUAL "musl")
  # Headers: libstdc++'s, musl's, then the compiler's own (stddef.h,
  # the SSE2 intrinsics), in the order musl-gcc uses for C.
  set(musl_includes "")
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(dir MATCHES "/c\\+\\+/")
      list(APPEND musl_includes ${dir})
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
  # Nettle's headers, without the rest of the folder they are installed in
  # (glibc's headers, on this machine).
  find_path(ONVIF_NETTLE_INCLUDE_DIR nettle/sha2.h REQUIRED)
  set(musl_extra ${CMAKE_BINARY_DIR}/musl-include)
  file(MAKE_DIRECTORY ${musl_extra})
  file(CREATE_LINK ${ONVIF_NETTLE_INCLUDE_DIR}/nettle ${musl_extra}/nettle SYMBOLIC)

  set(musl_compile_options -nostdinc)
  foreach(dir ${musl_includes} ${ONVIF_MUSL_INCLUDEDIR} ${gcc_include} ${musl_extra})
    list(APPEND musl_compile_options "SHELL:-isystem ${dir}")
  endforeach()
  # libstdc++'s configuration header was written for glibc and asks two
  # things of it: a version test and the name of its locale type.
  list(APPEND musl_compile_options "-D__GLIBC_PREREQ(major,minor)=0" "-D__locale_t=locale_t")

  # The link: musl's crt1.o and crti.o, the compiler's crtbeginT.o, the
  # program and its libraries, the compatibility pieces whole (so that
  # their definitions of C library functions are the ones linked, also for
  # the calls that link-time optimisation adds late), then the C library
  # and libgcc as one group, the compiler's crtend.o and musl's crtn.o.
  # -nostdlib drops the driver's own start-up objects and its libraries
  # (glibc, libstdc++, libm); the first objects go before the program as
  # link options, and cmake/musllink.sh puts the rest at the very end of
  # the line, after every library CMake lists.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name OUTPUT_VARIABLE musl_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_library(muslcompat STATIC ${CMAKE_SOURCE_DIR}/cmake/muslcompat.cpp)
  target_compile_options(muslcompat PRIVATE ${musl_compile_options} -fno-exceptions -fno-rtti)
  # The byte searches, several bytes a step (cmake/muslstring.cpp), always
  # optimised for speed: a few hundred bytes of code that most requests
  # spend a tenth of their instructions in.
  target_sources(muslcompat PRIVATE ${CMAKE_SOURCE_DIR}/cmake/muslstring.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/muslstring.cpp TARGET_DIRECTORY muslcompat
                              PROPERTIES COMPILE_OPTIONS "-O2;-fno-builtin;-DMUSLSTRING_LIBC_NAMES")
  set_target_properties(muslcompat PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(musl_compat_archive ${CMAKE_BINARY_DIR}/${CMAKE_STATIC_LIBRARY_PREFIX}muslcompat${CMAKE_STATIC_LIBRARY_SUFFIX})
  foreach(object crtbeginT.o crtend.o)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${object} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "." "_" name ${object})
    set(musl_${name} ${path})
  endforeach()
  set(musl_first ${ONVIF_MUSL_LIBDIR}/crt1.o ${ONVIF_MUSL_LIBDIR}/crti.o ${musl_crtbeginT_o})
  set(musl_last -Wl,--whole-archive ${musl_compat_archive} -Wl,--no-whole-archive
      -Wl,--start-group ${ONVIF_MUSL_LIBDIR}/libc.a ${musl_libgcc} -Wl,--end-group
      ${musl_crtend_o} ${ONVIF_MUSL_LIBDIR}/crtn.o)
  string(REPLACE ";" " " musl_last_words "${musl_last}")
  set(musl_link_launcher "${CMAKE_SOURCE_DIR}/cmake/musllink.sh ${musl_last_words} --")

  add_library(onvif_musl INTERFACE)
  target_compile_options(onvif_musl INTERFACE ${musl_compile_options})
  # For what depends on how musl's stdio writes (cgi/main.cpp).
  target_compile_definitions(onvif_musl INTERFACE ONVIF_LIBC_MUSL)
  # -z norelro: musl applies a read-only-after-relocation segment only in
  # its dynamic linker, so in a static program it would be page padding
  # (3.5 KB of the camera's CGI).
  target_link_options(onvif_musl INTERFACE -static -nostdlib ${musl_first} -Wl,-z,norelro)

  # The camera's programs are optimised across their files at the link
  # (LTO): a twentieth smaller.  The objects keep their machine code too
  # (-ffat-lto-objects), so that the checks of the code find it
  # (tests/binary/fpucheck.sh).  muslcompat stays out: it defines the C
  # library's own functions.
  set(ONVIF_MUSL_LTO ${CMAKE_CROSSCOMPILING} CACHE BOOL "Link-time optimisation of the musl programs")
  if(ONVIF_MUSL_LTO)
    include(CheckIPOSupported)
    check_ipo_supported(RESULT musl_lto OUTPUT musl_lto_output LANGUAGES CXX)
    if(NOT musl_lto)
      message(FATAL_ERROR "ONVIF_MUSL_LTO: the compiler cannot optimise at the link: ${musl_lto_output}")
    endif()
  endif()
endif()

function(onvif_musl_optimise target)
  if(ONVIF_MUSL_LTO)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    target_compile_options(${target} PRIVATE -ffat-lto-objects)
  endif()
endfunction()

# In <var>, what a program or library copy links in place of <item>: the
# musl copy of a static library of this project, anything else (an
# interface library, a library file) as it is.
function(onvif_musl_item item var)
  set(result ${item})
  if(TARGET ${item})
    get_target_property(type ${item} TYPE)
    get_target_property(imported ${item} IMPORTED)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
      onvif_musl_library(${item})
      set(result ${item}_musl)
    endif()
  endif()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# <library>_musl: the copy of <library> (a static library of this project)
# built against musl, with its project libraries replaced by their copies.
function(onvif_musl_library library)
  set(copy ${library}_musl)
  if(TARGET ${copy})
    return()
  endif()
  get_target_property(sources ${library} SOURCES)
  get_target_property(dir ${library} SOURCE_DIR)
  set(absolute "")
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    list(APPEND absolute ${path})
  endforeach()
  add_library(${copy} STATIC EXCLUDE_FROM_ALL ${absolute})
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_OPTIONS INTERFACE_COMPILE_OPTIONS
                   COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${copy} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(links ${library} LINK_LIBRARIES)
  if(links)
    foreach(item ${links})
      onvif_musl_item(${item} linked)
      target_link_libraries(${copy} PUBLIC ${linked})
    endforeach()
  endif()
  target_link_libraries(${copy} PUBLIC onvif_musl)
  onvif_musl_optimise(${copy})
endfunction()

function(onvif_libc_program target)
  if(ONVIF_LIBC STREQUAL "glibc")
    if(ONVIF_STATIC)
      target_link_options(${target} PRIVATE -static)
    endif()
    return()
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  set(replaced "")
  if(links)
    foreach(item ${links})
      onvif_musl_item(${item} linked)
      list(APPEND replaced ${linked})
    endforeach()
  endif()
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${replaced})
  target_link_libraries(${target} PRIVATE onvif_musl)
  onvif_musl_optimise(${target})
  add_dependencies(${target} muslcompat)
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "${musl_link_launcher}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${musl_compat_archive})
endfunction()
