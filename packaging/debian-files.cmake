# Run by CPack on the staged files, before it makes the .deb of them.
file(GLOB_RECURSE docs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/cube/LICENSE")
foreach(licence ${docs})
  # Debian's name for the licence: a second copy would only be another licence file.
  get_filename_component(doc_dir "${licence}" DIRECTORY)
  file(RENAME "${licence}" "${doc_dir}/copyright")
  file(COPY_FILE "${CPACK_CUBE_CHANGELOG}" "${doc_dir}/changelog")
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
