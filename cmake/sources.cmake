# The one list of each library's sources, which the host, DOS and web builds all include: a new
# file is added here once and reaches every build.
get_filename_component(CUBE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The demo itself, freestanding: the same files for the host, 16-bit DOS and WebAssembly. In
# this order, which the DOS link keeps (the run-time error's report names an address in it).
set(CUBE_PROGRAM_SOURCES
  ${CUBE_ROOT}/program/display/display.cpp
  ${CUBE_ROOT}/program/driver/credits.cpp
  ${CUBE_ROOT}/program/driver/driver.cpp
  ${CUBE_ROOT}/program/geometry/cube.cpp
  ${CUBE_ROOT}/program/geometry/sine_table.cpp
  ${CUBE_ROOT}/program/raster/quad_fill.cpp)

# The virtual PC behind the platform on the host, one device per file; then the PC's codes that
# the front ends share (code page 437, scan codes, UTF-8).
set(CUBE_VIRTUAL_PC_SOURCES
  ${CUBE_ROOT}/virtual_pc/clock.cpp
  ${CUBE_ROOT}/virtual_pc/console.cpp
  ${CUBE_ROOT}/virtual_pc/heap.cpp
  ${CUBE_ROOT}/virtual_pc/keyboard.cpp
  ${CUBE_ROOT}/virtual_pc/platform_host.cpp
  ${CUBE_ROOT}/virtual_pc/random.cpp
  ${CUBE_ROOT}/virtual_pc/vga.cpp
  ${CUBE_ROOT}/virtual_pc/codepage437.cpp
  ${CUBE_ROOT}/virtual_pc/scan_codes.cpp
  ${CUBE_ROOT}/virtual_pc/utf8.cpp)

# What a front end gives the virtual PC, the one run loop, and the run options the tools share.
set(CUBE_PORT_SOURCES
  ${CUBE_ROOT}/port/run.cpp
  ${CUBE_ROOT}/port/run_options.cpp)

# The picture as a VGA monitor shows it (the font's source is made by the build).
set(CUBE_RENDER_SOURCES ${CUBE_ROOT}/render/screen.cpp)

# The PC's keys by name, for every front end the web page's too.
set(CUBE_KEY_TABLE_SOURCES ${CUBE_ROOT}/frontend/key_table.cpp)

# The DOS platform under CUBE.COM: the start-up (all a helper program with no platform needs),
# the handlers, the memory operations' loops, the memory operations and the rest.
set(CUBE_DOS_START ${CUBE_ROOT}/platform/dos/start.S)
set(CUBE_DOS_PLATFORM_SOURCES ${CUBE_DOS_START}
  ${CUBE_ROOT}/platform/dos/handlers.S
  ${CUBE_ROOT}/platform/dos/memory.S
  ${CUBE_ROOT}/platform/dos/memory.cpp
  ${CUBE_ROOT}/platform/dos/platform_dos.cpp)
