# How the project's libraries are built and installed: one SONAME rule, one install layout and
# one pkg-config file per library, for every library alike.

# Before 1.0 a minor version may break the interface, so it is part of the SONAME then.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(TENAX_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(TENAX_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# Installed binaries find the libraries relative to themselves, so that any prefix works (and a
# package unpacked anywhere); $ORIGIN is the folder of the binary that asks.
function(tenax_install_rpath target from_dir)
  file(RELATIVE_PATH _rel /${from_dir} /${CMAKE_INSTALL_LIBDIR})
  if(_rel STREQUAL "")
    set(_rpath "$ORIGIN")
  else()
    set(_rpath "$ORIGIN/${_rel}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${_rpath}")
endfunction()

# The generated <tenax/Version.h>, reachable in the tree and installed beside the other headers.
# The same folder holds the installed layout of the headers in the tree (tenax_stage_headers), so
# that the headers include each other as "tenax/..." in the tree as they do once installed.
set(TENAX_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in
  ${TENAX_GENERATED_INCLUDE_DIR}/tenax/Version.h @ONLY)
install(FILES ${TENAX_GENERATED_INCLUDE_DIR}/tenax/Version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tenax COMPONENT dev)

# tenax_stage_headers(<path under include/tenax> <file or folder in the source tree>): makes the
# source reachable in the build tree where it is installed, as a symbolic link, so that headers
# added or edited later need no new configure.
function(tenax_stage_headers path source)
  set(_link ${TENAX_GENERATED_INCLUDE_DIR}/tenax/${path})
  get_filename_component(_dir ${_link} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(CREATE_LINK ${source} ${_link} SYMBOLIC)
endfunction()

include(GenerateExportHeader)

# tenax_library(<target> NAME <file name> DESCRIPTION <text> EXPORT_MACRO <PREFIX> [OBJECTS
# <object library>] [REQUIRES <pkg-config modules>...] [REQUIRES_PRIVATE <modules>...] [LINK_ALSO
# <libraries>...]): gives the library its file name and SONAME, installs it (the shared library
# in the runtime component, the link-time name and the static library in dev) and writes its
# pkg-config file <name>.pc. LINK_ALSO: libraries that users link without their headers.
# OBJECTS: the object library the library is made of, compiled as the library's own code.
#
# The library exports only what its headers mark with <PREFIX>_EXPORT, from the generated
# <tenax/<name>_export.h> (installed beside the other headers); all else is hidden, so that the
# code behind the API changes without changing the ABI (cmake/debian/libtenax.symbols records it).
# <PREFIX>_NO_EXPORT keeps a private class nested in an exported one out. In a static build
# <PREFIX>_STATIC_DEFINE, given to the library and its users, makes the macros empty.
function(tenax_library target)
  cmake_parse_arguments(L "" "NAME;DESCRIPTION;EXPORT_MACRO;OBJECTS"
    "REQUIRES;REQUIRES_PRIVATE;LINK_ALSO" ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${L_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${TENAX_SOVERSION})

  set(_export_header ${TENAX_GENERATED_INCLUDE_DIR}/tenax/${L_NAME}_export.h)
  generate_export_header(${target} BASE_NAME ${L_EXPORT_MACRO}
    EXPORT_FILE_NAME ${_export_header})
  install(FILES ${_export_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tenax COMPONENT dev)
  foreach(_t ${target} ${L_OBJECTS})
    set_target_properties(${_t} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    if(NOT BUILD_SHARED_LIBS)
      target_compile_definitions(${_t} PUBLIC ${L_EXPORT_MACRO}_STATIC_DEFINE)
    endif()
  endforeach()
  # An object library is compiled as the library's own code (the define CMake gives a shared
  # library's sources).
  if(L_OBJECTS AND BUILD_SHARED_LIBS)
    target_compile_definitions(${L_OBJECTS} PRIVATE ${target}_EXPORTS)
  endif()
  if(BUILD_SHARED_LIBS)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TenaxLibrary.map)
    set_property(TARGET ${target} APPEND PROPERTY
      LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TenaxLibrary.map)
    # A symbol another library must export and does not fails the link here, not at run time.
    # (The sanitizers' run-time libraries are not linked into shared libraries.)
    if(NOT TENAX_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  tenax_install_rpath(${target} ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS ${target} EXPORT TenaxTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

  # The prefix is found from the .pc file's own place, so that the file stays true under any
  # prefix and in a package unpacked into another root.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    message(FATAL_ERROR "tenax_library: CMAKE_INSTALL_LIBDIR must be relative to the prefix")
  endif()
  file(RELATIVE_PATH _up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" _up "${_up}")
  # Only the prefix's include folder: the headers are reached as <tenax/...>, and the generic
  # names inside (Forms.h, core/Classes.h) stay out of the users' include path.
  set(_cflags "-I\${includedir}")
  if(NOT BUILD_SHARED_LIBS)
    string(APPEND _cflags " -D${L_EXPORT_MACRO}_STATIC_DEFINE")
  endif()
  set(_libs "-L\${libdir} -l${L_NAME}")
  foreach(_lib IN LISTS L_LINK_ALSO)
    string(APPEND _libs " -l${_lib}")
  endforeach()
  list(JOIN L_REQUIRES " " _requires)
  list(JOIN L_REQUIRES_PRIVATE " " _requires_private)
  set(_pc "prefix=\${pcfiledir}/${_up}
exec_prefix=\${prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${L_NAME}
Description: ${L_DESCRIPTION}
Version: ${PROJECT_VERSION}
Requires: ${_requires}
Requires.private: ${_requires_private}
Cflags: ${_cflags}
Libs: ${_libs}
")
  file(WRITE ${PROJECT_BINARY_DIR}/pkgconfig/${L_NAME}.pc "${_pc}")
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${L_NAME}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endfunction()
