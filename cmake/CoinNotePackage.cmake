# The CMake package a host project finds with find_package(CoinNote) (find_package(CoinNoteQt6) for the Qt 6
# flavour): the SDK, the HTTP and log libraries as imported targets (CoinNote::plugin_sdk, CoinNote::Netrove,
# CoinNote::KXLog2), the module as CoinNote::CoinNote and its path as CoinNote_MODULE. Both flavours use the
# one namespace, as a process holds only one Qt. Beside it, a pkg-config file for each of the two libraries.
include(CMakePackageConfigHelpers)

set(COINNOTE_PACKAGE_INSTALLDIR ${CMAKE_INSTALL_LIBDIR}/cmake/${COINNOTE_PACKAGE_NAME})

install(EXPORT CoinNoteTargets NAMESPACE CoinNote:: FILE ${COINNOTE_PACKAGE_NAME}Targets.cmake
  DESTINATION ${COINNOTE_PACKAGE_INSTALLDIR} COMPONENT Devel)

# configure_package_config_file needs plain paths, so the module's file name is spelt out (libCoinNote.so).
set(COINNOTE_MODULE_INSTALL_PATH ${COINNOTE_MODULE_INSTALLDIR}/${COINNOTE_MODULE_FILE_NAME})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CoinNoteConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/${COINNOTE_PACKAGE_NAME}Config.cmake
  INSTALL_DESTINATION ${COINNOTE_PACKAGE_INSTALLDIR}
  PATH_VARS COINNOTE_MODULE_INSTALL_PATH COINNOTE_SDK_INCLUDEDIR)
# The libraries' SOVERSION is the major version: a host built against 1.x loads any later 1.x.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${COINNOTE_PACKAGE_NAME}ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${COINNOTE_PACKAGE_NAME}Config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/${COINNOTE_PACKAGE_NAME}ConfigVersion.cmake
  DESTINATION ${COINNOTE_PACKAGE_INSTALLDIR} COMPONENT Devel)

# The .pc files find the prefix from their own place (${pcfiledir}), so they stay right when the tree is
# installed with --prefix or DESTDIR, or moved.
set(COINNOTE_PKGCONFIG_INSTALLDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH COINNOTE_PKGCONFIG_TO_PREFIX /prefix/${COINNOTE_PKGCONFIG_INSTALLDIR} /prefix)
string(REGEX REPLACE "/$" "" COINNOTE_PKGCONFIG_TO_PREFIX "${COINNOTE_PKGCONFIG_TO_PREFIX}")

# coinnote_pkgconfig(target description requires): <output name>.pc for one of our shared libraries.
function(coinnote_pkgconfig target description requires)
  get_target_property(name ${target} OUTPUT_NAME)
  set(COINNOTE_PC_NAME ${name})
  set(COINNOTE_PC_DESCRIPTION "${description} (Qt ${COINNOTE_QT_VERSION})")
  set(COINNOTE_PC_REQUIRES "${requires}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/coinnote-library.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${COINNOTE_PKGCONFIG_INSTALLDIR}
    COMPONENT Devel)
endfunction()

# The HTTP library's headers show Qt Core types; the log library's show only the standard library.
coinnote_pkgconfig(Netrove "CoinNote's HTTP library" "Qt${COINNOTE_QT_VERSION}Core")
coinnote_pkgconfig(KXLog2 "CoinNote's log library" "")
