# Debian packages (cpack -G DEB in the build folder, or scripts/package):
#   tenax      the shared libraries, the Qt Designer plugin and the demonstration
#   tenax-dev  headers, CMake package files and pkg-config files, for building against tenax
# One runtime package rather than one per SONAME (libtenaxN): the four libraries are released
# together and the package also carries the plugin and the demo.
set(CPACK_PACKAGE_NAME tenax)
set(CPACK_PACKAGE_VENDOR "Tenax developers")
set(CPACK_PACKAGE_CONTACT "Tenax developers <tenax@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tenax)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the package's own libraries here rather than in an installed package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/platform ${PROJECT_BINARY_DIR}/components
  ${PROJECT_BINARY_DIR}/components/state ${PROJECT_BINARY_DIR}/qt)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "The shared libraries, the Qt Designer plugin and the demonstration (tenaxdemo).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME tenax-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "tenax (= ${PROJECT_VERSION}), qt6-base-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION "Development files: headers, CMake package files
(find_package(Tenax)) and pkg-config files for building against the Tenax libraries.")

include(CPack)
