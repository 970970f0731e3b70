# The names and folders the install step uses. A Qt 5 build keeps the plain names; a Qt 6 build carries the
# Qt major in every installed name that would clash with the Qt 5 build's, so that both flavours install into
# one prefix and a host finds only the libraries of its own Qt:
#
#   what              Qt 5                            Qt 6
#   libraries         libNetrove.so.1, libKXLog2.so.1 libNetroveQt6.so.1, libKXLog2Qt6.so.1
#   SDK library       libplugin_sdk.a                 libplugin_sdkQt6.a
#   headers           include/coinnote_sdk            include/coinnote_sdk-qt6
#   module            lib/livetool/plugins            lib/livetool-qt6/plugins
#   CMake package     CoinNote                        CoinNoteQt6
#   pkg-config        Netrove, KXLog2                 NetroveQt6, KXLog2Qt6
#
# On Windows the DLLs go to bin (RUNTIME) with their import libraries in lib (ARCHIVE), and the module to
# bin/livetool/plugins, so that a host in bin finds the DLLs in its own folder.
if(COINNOTE_QT_VERSION STREQUAL "5")
  set(COINNOTE_NAME_SUFFIX "")
  set(COINNOTE_FOLDER_SUFFIX "")
else()
  set(COINNOTE_NAME_SUFFIX "Qt${COINNOTE_QT_VERSION}")
  set(COINNOTE_FOLDER_SUFFIX "-qt${COINNOTE_QT_VERSION}")
endif()

set(COINNOTE_PACKAGE_NAME CoinNote${COINNOTE_NAME_SUFFIX})
set(COINNOTE_SDK_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/coinnote_sdk${COINNOTE_FOLDER_SUFFIX})
if(WIN32)
  set(module_dir_default ${CMAKE_INSTALL_BINDIR}/livetool${COINNOTE_FOLDER_SUFFIX}/plugins)
else()
  set(module_dir_default ${CMAKE_INSTALL_LIBDIR}/livetool${COINNOTE_FOLDER_SUFFIX}/plugins)
endif()
set(COINNOTE_MODULE_INSTALLDIR ${module_dir_default} CACHE STRING
    "Where the module is installed, relative to the prefix (e.g. the host's plugin folder)")

# On Windows the DLLs have the names the host loads (Netrove.dll, KXLog2.dll, CoinNote.dll), without the
# "lib" MinGW would put in front; their import libraries keep it (libNetrove.dll.a).
if(WIN32)
  set(COINNOTE_MODULE_PREFIX "")
else()
  set(COINNOTE_MODULE_PREFIX ${CMAKE_SHARED_MODULE_PREFIX})
endif()
set(COINNOTE_MODULE_FILE_NAME ${COINNOTE_MODULE_PREFIX}CoinNote${CMAKE_SHARED_MODULE_SUFFIX})

# coinnote_installed_name(target): target's files carry the flavour's suffix (libNetroveQt6.so.1).
function(coinnote_installed_name target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target}${COINNOTE_NAME_SUFFIX})
  get_target_property(type ${target} TYPE)
  if(WIN32 AND NOT type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
endfunction()

# coinnote_install_library(target): a shared library of ours with its run-time files in the Runtime
# component (the .so with its SONAME link, the DLL) and what one builds against in Devel (the link without a
# version, the import library).
function(coinnote_install_library target)
  coinnote_installed_name(${target})
  install(TARGETS ${target} EXPORT CoinNoteTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Devel
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Devel)
endfunction()
