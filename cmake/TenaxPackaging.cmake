# Debian packages (scripts/package, or cpack in a build folder), named as Debian names them:
#   libtenax<SOVERSION>     the four shared libraries; their SONAMEs change together, so one
#                           package named after the version they share (libtenax0.1)
#   libtenax-dev            headers, CMake package files and pkg-config files
#   tenax-designer-plugin   the Qt Designer plugin, in Qt's plugin folder: a package of its own,
#                           since its path carries no version and libtenax0.1 and a later
#                           libtenax0.2 must install side by side
#   tenax-demo              the demonstration, with its menu entry, icon and manual page
#   tenax-tools             tenax-state, the command-line tool for kept state, and its manual
#                           page; it holds the state layer itself and needs Qt Core alone
#   python3-tenax           the Python module for PyQt6 (when python/ builds it)
set(TENAX_PACKAGE_MAINTAINER "Tenax Maintainers <maintainers@tenax-project.org>" CACHE STRING
  "The Maintainer field of the Debian packages")
set(TENAX_LIBRARY_PACKAGE libtenax${TENAX_SOVERSION})

set(CPACK_PACKAGE_NAME tenax)
set(CPACK_PACKAGE_VENDOR "The Tenax developers")
set(CPACK_PACKAGE_CONTACT "${TENAX_PACKAGE_MAINTAINER}")
# Empty: each package's description gives its own synopsis in its first line, where CPack would
# otherwise put this one line above it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev designer demo tools)
if(TARGET tenaxpython)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the project's own libraries here; the dependencies on their package are
# written below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/platform ${PROJECT_BINARY_DIR}/components
  ${PROJECT_BINARY_DIR}/components/state ${PROJECT_BINARY_DIR}/qt)
# The installed binaries find the libraries relative to themselves (any prefix works); in /usr
# they are on the loader's own path, and Debian wants no RUNPATH there.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageNoRunpath.cmake)

set(_tenax_same "${TENAX_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${TENAX_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The shlibs file tells dpkg-shlibdeps of other packages what a program linked with the libraries
# needs: this version or a later one of the same SONAME. Debian's trigger runs ldconfig once for
# all packages installed together.
set(_shlibs "")
foreach(_lib tenaxplatform tenaxstate tenax tenaxqt)
  string(APPEND _shlibs "lib${_lib} ${TENAX_SOVERSION} ${TENAX_LIBRARY_PACKAGE} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/debian-runtime/shlibs "${_shlibs}")
file(WRITE ${PROJECT_BINARY_DIR}/debian-runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian-runtime/shlibs ${PROJECT_BINARY_DIR}/debian-runtime/triggers)
# The symbols file lists every symbol the libraries export with the version that brought it, so
# that a program depends on the version whose symbols it uses, and so that an ABI change is a
# decision: the package test fails when the libraries export a symbol more or less than it lists,
# and scripts/update-symbols rewrites it after an intended change. Its names are mangled as GCC
# mangles them on 64-bit Linux (amd64, arm64, ...; size_t is unsigned long); a 32-bit
# architecture mangles some differently and ships the shlibs file alone.
set(TENAX_SYMBOLS_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/libtenax.symbols)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TENAX_SYMBOLS_FILE})
  file(STRINGS ${TENAX_SYMBOLS_FILE} _lines)
  set(_symbols "")
  foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "^#")
      string(APPEND _symbols "${_line}\n")
    endif()
  endforeach()
  string(REPLACE "@TENAX_SOVERSION@" "${TENAX_SOVERSION}" _symbols "${_symbols}")
  string(REPLACE "@TENAX_LIBRARY_PACKAGE@" "${TENAX_LIBRARY_PACKAGE}" _symbols "${_symbols}")
  file(WRITE ${PROJECT_BINARY_DIR}/debian-runtime/symbols "${_symbols}")
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/debian-runtime/symbols)
else()
  file(REMOVE ${PROJECT_BINARY_DIR}/debian-runtime/symbols)
endif()
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "keeps the state of Qt forms across runs, per user
Tenax keeps the state of a window's controls across runs, per user, in INI
files: what was typed, ticked and chosen, where the splitters and the window
were.
.
This package holds the shared libraries: libtenaxqt (Tenax::Keeper for plain
Qt Widgets applications, and Qt widgets), libtenax (the state-keeping panel and
the typed edit field), libtenaxstate (their shared rules) and libtenaxplatform
(a small component layer over Qt 6 Widgets).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtenax-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${_tenax_same}, qt6-base-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "keeps the state of Qt forms across runs - development files
Tenax keeps the state of a window's controls across runs, per user, in INI
files.
.
This package holds what building against the Tenax libraries needs: the
headers under /usr/include/tenax, the CMake package files (find_package(Tenax))
and the pkg-config files.")

set(CPACK_DEBIAN_DESIGNER_PACKAGE_NAME tenax-designer-plugin)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_DEPENDS "${_tenax_same}")
set(CPACK_DEBIAN_DESIGNER_PACKAGE_ENHANCES "designer-qt6")
set(CPACK_DEBIAN_DESIGNER_DESCRIPTION "Qt Designer plugin for the Tenax widgets
Tenax keeps the state of a window's controls across runs, per user, in INI
files.
.
This package puts Tenax's Qt widgets, a state panel and a typed line edit, in
the Tenax group of Qt Designer's widget box.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME tenax-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "${_tenax_same}")
set(CPACK_DEBIAN_DEMO_DESCRIPTION "demonstration of Tenax, a state keeper for forms
Tenax keeps the state of a window's controls across runs, per user, in INI
files.
.
This package holds tenaxdemo, a form whose controls keep their state across
runs, with a user selection dialog and a font preview.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tenax-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tool for the state Tenax keeps
Tenax keeps the state of a window's controls across runs, per user, in INI
files.
.
This package holds tenax-state, which lists, shows, resets, exports, imports
and checks the state an application keeps, for users and support staff, also
while the application runs.")
# The module is built for one version of Python (its file name says which): Debian's rule is a
# dependency on that version's range.
if(TARGET tenaxpython)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tenax)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  math(EXPR _next "${TENAX_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${_tenax_same}, python3-pyqt6, python3 (>= 3.${TENAX_PYTHON_VERSION_MINOR}~), python3 (<< 3.${_next})")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module of Tenax, a state keeper for PyQt6 forms
Tenax keeps the state of a window's controls across runs, per user, in INI
files.
.
This package holds the Python module tenax: tenax.Keeper(window) keeps a
PyQt6 window's state, as the C++ keeper does.")
endif()

# Each package carries the licence as its copyright file and a Debian changelog, as Debian
# requires of every package; only the packages (cmake --install leaves them out).
set(TENAX_PACKAGE_DATE "Thu, 17 Dec 2026 00:00:00 +0000" CACHE STRING
  "The date of the Debian changelog's entry for this version (RFC 5322)")
foreach(_comp IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${_comp} _upper)
  set(_pkg ${CPACK_DEBIAN_${_upper}_PACKAGE_NAME})
  set(_dir ${PROJECT_BINARY_DIR}/debian-${_comp})
  file(WRITE ${_dir}/changelog "${_pkg} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}; the project's CHANGELOG.md says what changed.

 -- ${TENAX_PACKAGE_MAINTAINER}  ${TENAX_PACKAGE_DATE}
")
  # gzip -n: no time stamp in the header, so the same sources give the same package.
  execute_process(COMMAND gzip -9nf ${_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg}
    COMPONENT ${_comp} EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg}
    RENAME copyright COMPONENT ${_comp} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
