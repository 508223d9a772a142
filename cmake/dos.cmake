# kez.exe for MS-DOS (3.3 or later, and FreeDOS, on a 386 or better), built
# by the system's GCC in 16-bit mode with the project's own runtime
# (src/dos/), linked by GNU ld into an MZ program of two segments.
#
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake -DBUILD_TESTING=OFF
#   cmake --build build-dos        # build-dos/kez.exe
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(KEZ_DOS ON)
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_EXECUTABLE_SUFFIX .elf)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE KEZ_DOS_CC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
# A 4-byte stack alignment: real mode pushes 2 and 4 bytes, never 16.
# Arguments in registers (the first three of a call that is not variadic,
# the runtime's helpers included, which are built the same way) and no
# frame pointer: each push and each frame costs a prefix or two in 16-bit
# code, and together they take some 2 KiB of the 32.
get_filename_component(kez_cc ${CMAKE_CXX_COMPILER} NAME)
set(kez_linkquiet)
if(kez_cc MATCHES "clang")
  # The arguments of a call pushed, which Clang's -fstack-usage figure does
  # not count: src/dos/stack.awk reads them off the code.
  set(kez_stack4 "-mstack-alignment=4")
  set(kez_linkquiet -Wno-unused-command-line-argument)  # the compile flags, repeated at the link
else()
  set(kez_stack4 "-mpreferred-stack-boundary=2 -fomit-frame-pointer")
endif()
set(dosdir ${CMAKE_CURRENT_LIST_DIR}/../src/dos)
# 386 instructions only: Debian's defaults would add SSE, cmov and endbr32.
# No C library but the project's own, and nothing that needs a C++ runtime.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -fno-pie -fno-pic -fcf-protection=none -ffreestanding \
-fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-stack-protector \
${kez_stack4} -mregparm=3 -ffunction-sections -fdata-sections -fstack-usage \
-nostdinc -isystem ${KEZ_DOS_CC_INCLUDE} -isystem ${dosdir}/include")
# Small before fast: the program must fit a floppy's corner and 128 KiB of
# memory. Clang's -Os keeps code that its -Oz folds into calls, some 3 KiB
# of it; the runtime has the 64-bit shifts -Oz calls for.
if(kez_cc MATCHES "clang")
  set(kez_small -Oz)
else()
  set(kez_small -Os)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "${kez_small} -DNDEBUG" CACHE STRING "Flags for a Release build of kez.exe")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${kez_linkquiet} -m16 -nostdlib -static -no-pie -Wl,-m,elf_i386 -Wl,--no-check-sections \
-Wl,--gc-sections -Wl,--build-id=none ${KEZ_DOS_LINKFLAGS}")
# KEZ_DOS_LINKFLAGS adds to the link: tests/run.sh cuts the stack with it
# (-Wl,--defsym=stackmax=N) to see the stack check fail.
# Each program names its linker script: src/dos/dos.ld for kez.exe, an MZ
# program of two segments; tests/dos/com.ld for the tests' fault.com.
