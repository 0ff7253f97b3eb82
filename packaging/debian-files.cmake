# Run by CPack on the staged files, before it makes the .deb of them.

# Every folder of the package 0755, whatever the umask of whoever packages it: CMake makes them
# as the umask allows (the files' modes it sets itself).
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(folder "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${folders})
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
file(GLOB_RECURSE docs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/cube/LICENSE")
foreach(licence ${docs})
  # Debian's name for the licence: a second copy would only be another licence file.
  get_filename_component(doc_dir "${licence}" DIRECTORY)
  file(RENAME "${licence}" "${doc_dir}/copyright")
  file(COPY_FILE "${CPACK_CUBE_CHANGELOG}" "${doc_dir}/changelog")
  # Not the checkout's own mode, which its umask chose.
  file(CHMOD "${doc_dir}/changelog" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

function(gzip_staged pattern)
  file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${pattern}")
  foreach(file ${files})
    execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip ${file} failed")
    endif()
  endforeach()
endfunction()
gzip_staged("*/share/man/man1/*.1")
gzip_staged("*/share/doc/cube/changelog")

# The compiler's notes are of no use in an installed program (Debian's own strip drops them too).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_CUBE_STRIP}" --remove-section=.comment --remove-section=.note
    "${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()
