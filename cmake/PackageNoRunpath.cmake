# Run by cpack once the packages' files are staged: takes the RUNPATH out of every ELF file
# staged. Under /usr the libraries are on the loader's own path; a RUNPATH there would be
# searched first, and Debian refuses it.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(_file IN LISTS _files)
  if(IS_SYMLINK "${_file}")
    continue()
  endif()
  file(READ "${_file}" _magic LIMIT 4 HEX)
  if(_magic STREQUAL "7f454c46")
    file(RPATH_REMOVE FILE "${_file}")
  endif()
endforeach()
