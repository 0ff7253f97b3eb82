# Building 16-bit real-mode DOS programs with the machine's own g++ (-m16), freestanding, through
# a linker script of ours: dos_program(NAME SOURCES...). CUBE.COM's rules (platform/dos) and the
# DOS tests' helper programs (tests/dos) both include this. CUBE_HAVE_M16 says whether it can.

# g++ can target real mode only with -m16 and, for <cstdint>, the 32-bit multilib headers.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/m16-probe.cpp
  "#include <cstdint>\nuint32_t Probe(uint16_t a) { return a * 3u; }\n")
try_compile(CUBE_HAVE_M16 ${CMAKE_CURRENT_BINARY_DIR}/m16-probe
  SOURCES ${CMAKE_CURRENT_BINARY_DIR}/m16-probe.cpp
  COMPILE_DEFINITIONS -m16 -ffreestanding)

set(DOS_FLAGS -std=c++20 -m16 -march=i386 -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -nostdlib -fno-stack-protector -fcf-protection=none
  -fno-threadsafe-statics -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections
  -Wall -Wextra -I${CUBE_ROOT})
if(CUBE_WERROR)
  list(APPEND DOS_FLAGS -Werror)
endif()
set(DOS_OBJECTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/obj)
set(DOS_LINKER_SCRIPT ${CUBE_ROOT}/platform/dos/com.ld)

# The frame's own work (the filler, the geometry) and the platform are optimised together at link
# time, so that the run addition inlines into the filler's row loop. The driver and the display
# keep their code as it was, at the front of the image: the run-time error's report names an
# address there (0000:0033).
set(DOS_LINK_TIME_SOURCES ${CUBE_ROOT}/program/raster/quad_fill.cpp
  ${CUBE_ROOT}/program/geometry/cube.cpp ${CUBE_ROOT}/program/geometry/sine_table.cpp
  ${CUBE_ROOT}/platform/dos/memory.cpp ${CUBE_ROOT}/platform/dos/platform_dos.cpp)
# Tuned for later processors only in how it schedules: it then merges the two halves of an
# EdgeTable row into one 32-bit store. The instructions stay the 386's. Loops unrolled up to 16
# times: the table's reset and the edge walks spend that much less on counting.
set(DOS_FAST_FLAGS -O3 -mtune=generic -funroll-loops --param max-unroll-times=16
  -fno-tree-slp-vectorize)

# Compiles one source for real mode; the object's path goes into OUT.
function(dos_object source out)
  file(RELATIVE_PATH rel ${CUBE_ROOT} ${source})
  string(REPLACE "/" "_" name ${rel})
  set(object ${DOS_OBJECTS_DIR}/${name}.o)
  set(lto)
  if(source IN_LIST DOS_LINK_TIME_SOURCES)
    set(lto -flto -fno-fat-lto-objects ${DOS_FAST_FLAGS})
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OBJECTS_DIR}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_FLAGS} ${lto} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Compiling ${rel} for DOS"
    VERBATIM)
  set(${out} ${object} PARENT_SCOPE)
endfunction()

# Links a .COM from sources into this folder of the build (or DOS_OUTPUT_DIR, where set); also
# leaves NAME.ELF beside it, for looking up addresses.
function(dos_program name)
  set(objects)
  foreach(source ${ARGN})
    dos_object(${source} object)
    list(APPEND objects ${object})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR})
  if(DOS_OUTPUT_DIR)
    set(out ${DOS_OUTPUT_DIR})
  endif()
  set(com ${out}/${name}.COM)
  set(elf ${out}/${name}.ELF)
  # Through the compiler driver, which runs the link-time optimisation; linked once, so that the
  # .COM is exactly the ELF's image and the ELF's addresses hold for it.
  add_custom_command(OUTPUT ${com} ${elf}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_FLAGS} -flto ${DOS_FAST_FLAGS} -no-pie
            -T ${DOS_LINKER_SCRIPT} -Wl,--gc-sections -Wl,--build-id=none
            -Wl,--no-warn-rwx-segments -Wl,--oformat=elf32-i386 -o ${elf} ${objects}
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${com}
    DEPENDS ${objects} ${DOS_LINKER_SCRIPT}
    COMMENT "Linking ${name}.COM"
    VERBATIM)
  set(DOS_PROGRAMS ${DOS_PROGRAMS} ${com} PARENT_SCOPE)
endfunction()
