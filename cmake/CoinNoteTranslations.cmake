# Translations for either Qt: .ts files compiled by lrelease into .qm files, embedded in a target's resources.
#
# Debian ships Qt's LinguistTools CMake package apart from lrelease itself (qttools5-dev, qt6-tools-dev), so
# the package is used when present and the lrelease of the Qt being built with is found by hand otherwise.

# Sets COINNOTE_LRELEASE (cached) to the lrelease of Qt ${COINNOTE_QT_VERSION}: the LinguistTools target when
# the package is installed, else the binary from Qt's own bin folder, else one on the PATH.
function(coinnote_find_lrelease)
  if(COINNOTE_LRELEASE)
    return()
  endif()
  set(qt Qt${COINNOTE_QT_VERSION})
  find_package(${qt}LinguistTools QUIET)
  if(TARGET ${qt}::lrelease)
    get_target_property(found ${qt}::lrelease IMPORTED_LOCATION)
    set(COINNOTE_LRELEASE "${found}" CACHE FILEPATH "lrelease used to compile the translations")
  else()
    # Qt's own tools folder first (/usr/lib/qt6/bin, /usr/lib/qt5/bin on Debian), so that /usr/bin/lrelease,
    # qtchooser's pick of one Qt, does not win. Qt 6 names that folder; Qt 5's is where its qmake lives.
    set(hints "")
    if(DEFINED QT6_INSTALL_PREFIX AND DEFINED QT6_INSTALL_BINS AND COINNOTE_QT_VERSION STREQUAL "6")
      list(APPEND hints "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
    endif()
    if(TARGET Qt5::qmake AND COINNOTE_QT_VERSION STREQUAL "5")
      get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
      get_filename_component(qmake_dir "${qmake}" DIRECTORY)
      list(APPEND hints "${qmake_dir}")
    endif()
    list(APPEND hints /usr/lib/qt${COINNOTE_QT_VERSION}/bin)
    find_program(COINNOTE_LRELEASE NAMES lrelease HINTS ${hints} NO_DEFAULT_PATH
                 DOC "lrelease used to compile the translations")
    find_program(COINNOTE_LRELEASE NAMES lrelease-qt${COINNOTE_QT_VERSION} lrelease
                 DOC "lrelease used to compile the translations")
  endif()
  if(NOT COINNOTE_LRELEASE)
    message(FATAL_ERROR "lrelease for Qt ${COINNOTE_QT_VERSION} not found (scripts/setup-deps.sh installs it)")
  endif()
  message(STATUS "lrelease: ${COINNOTE_LRELEASE}")
endfunction()

# coinnote_add_translations(target qrc_prefix file.ts...)
# Compiles each .ts into <name>.qm and embeds them in target's resources as ":<qrc_prefix>/<name>.qm"
# (e.g. prefix "/i18n" gives ":/i18n/coinnote_zh_CN.qm"). The resource registers itself when the target's
# objects are loaded, so give it an OBJECT library, an executable or a shared library or module: a static
# library would let the linker drop the registering initialiser.
function(coinnote_add_translations target qrc_prefix)
  coinnote_find_lrelease()
  set(ts_files ${ARGN})
  if(NOT ts_files)
    message(FATAL_ERROR "coinnote_add_translations(${target} ...) needs at least one .ts file")
  endif()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_translations")
  file(MAKE_DIRECTORY "${out_dir}")
  set(qm_files "")
  set(entries "")
  foreach(ts IN LISTS ts_files)
    get_filename_component(ts_abs "${ts}" ABSOLUTE)
    get_filename_component(name "${ts}" NAME_WE)
    set(qm "${out_dir}/${name}.qm")
    add_custom_command(OUTPUT "${qm}"
      COMMAND "${COINNOTE_LRELEASE}" -silent "${ts_abs}" -qm "${qm}"
      DEPENDS "${ts_abs}"
      COMMENT "lrelease ${name}.ts"
      VERBATIM)
    list(APPEND qm_files "${qm}")
    string(APPEND entries "    <file alias=\"${name}.qm\">${qm}</file>\n")
  endforeach()

  set(qrc "${out_dir}/${target}_translations.qrc")
  # Written through configure_file, which leaves an unchanged file alone, so nothing is rebuilt for it.
  file(WRITE "${qrc}.in" "<RCC>\n  <qresource prefix=\"${qrc_prefix}\">\n${entries}  </qresource>\n</RCC>\n")
  configure_file("${qrc}.in" "${qrc}" COPYONLY)
  # rcc is run here rather than by AUTORCC: the .qm files it embeds only exist once lrelease has run.
  set(cpp "${out_dir}/qrc_${target}_translations.cpp")
  add_custom_command(OUTPUT "${cpp}"
    COMMAND Qt${COINNOTE_QT_VERSION}::rcc -name "${target}_translations" -o "${cpp}" "${qrc}"
    DEPENDS "${qrc}" ${qm_files} Qt${COINNOTE_QT_VERSION}::rcc
    COMMENT "rcc ${target} translations"
    VERBATIM)
  set_source_files_properties("${cpp}" PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
  target_sources(${target} PRIVATE "${cpp}")
endfunction()
