# Run at install time: fills the installed paths into CUBE_SOURCE, writes it to CUBE_OUT and
# installs that into CUBE_DESTINATION under the prefix being installed into.
set(prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH prefix NORMALIZE)
cmake_path(ABSOLUTE_PATH CUBE_BIN_DIR BASE_DIRECTORY "${prefix}" NORMALIZE)
cmake_path(ABSOLUTE_PATH CUBE_DATA_DIR BASE_DIRECTORY "${prefix}" NORMALIZE)

# The desktop entry's Exec takes a quoted argument, inside a string value with escapes of its own.
set(exec "${CUBE_BIN_DIR}/cube")
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(CUBE_EXEC "\"${exec}\"")
string(REPLACE "\\" "\\\\" CUBE_TRY_EXEC "${CUBE_BIN_DIR}/cube")

configure_file("${CUBE_SOURCE}" "${CUBE_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CUBE_DESTINATION}" TYPE FILE FILES "${CUBE_OUT}")
