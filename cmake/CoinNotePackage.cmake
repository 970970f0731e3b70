# The CMake package a host project finds with find_package(CoinNote): the SDK, the HTTP and log libraries as
# imported targets (CoinNote::plugin_sdk, CoinNote::Netrove, CoinNote::KXLog2), the module as CoinNote::CoinNote
# and its path as CoinNote_MODULE.
include(CMakePackageConfigHelpers)

set(COINNOTE_PACKAGE_INSTALLDIR ${CMAKE_INSTALL_LIBDIR}/cmake/CoinNote)

install(EXPORT CoinNoteTargets NAMESPACE CoinNote:: DESTINATION ${COINNOTE_PACKAGE_INSTALLDIR})

# configure_package_config_file needs plain paths, so the module's file name is spelt out (libCoinNote.so).
set(COINNOTE_MODULE_INSTALL_PATH
  ${COINNOTE_MODULE_INSTALLDIR}/${CMAKE_SHARED_MODULE_PREFIX}CoinNote${CMAKE_SHARED_MODULE_SUFFIX})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CoinNoteConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CoinNoteConfig.cmake
  INSTALL_DESTINATION ${COINNOTE_PACKAGE_INSTALLDIR}
  PATH_VARS COINNOTE_MODULE_INSTALL_PATH COINNOTE_SDK_INCLUDEDIR)
# The libraries' SOVERSION is the major version: a host built against 1.x loads any later 1.x.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CoinNoteConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CoinNoteConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/CoinNoteConfigVersion.cmake
  DESTINATION ${COINNOTE_PACKAGE_INSTALLDIR})
