# Run by CTest (tst_install): installs the built tree into a fresh prefix, component by component, and, when
# OTHER_QT_VERSION is given, builds the other Qt flavour's package from the same sources and installs it into
# the same prefix. Then, for each flavour, a host project is configured against that prefix only, built and
# run; it checks that its process loads its own flavour's files and no other Qt. A plain C++ program built
# with pkg-config's flags alone checks each flavour's .pc files. Any step that fails fails the test with its
# output.
cmake_minimum_required(VERSION 3.16)

foreach(var TREE_BUILD_DIR WORK_DIR SOURCE_DIR HOST_SOURCE_DIR GENERATOR CXX_COMPILER QT_VERSION LIBDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "installcheck.cmake needs -D${var}=...")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
# A prefix left from an earlier run could hide a file the install step no longer puts in place. The other
# flavour's build folder is kept, so that a second run only builds what changed.
file(REMOVE_RECURSE ${prefix} ${WORK_DIR}/unsorted ${WORK_DIR}/hosts)
file(MAKE_DIRECTORY ${prefix})
if(NOT BUILD_TYPE)
  set(BUILD_TYPE RelWithDebInfo)
endif()

# What each flavour installs under the names a host asks the loader for (the Qt 5 SONAMEs are the ones
# hosts built before the Qt 6 flavour existed need), and where each flavour's package is found.
set(package_5 CoinNote)
set(loaded_5 ${LIBDIR}/libNetrove.so.1 ${LIBDIR}/libKXLog2.so.1 ${LIBDIR}/livetool/plugins/libCoinNote.so)
set(pc_5 Netrove KXLog2)
set(package_6 CoinNoteQt6)
set(loaded_6 ${LIBDIR}/libNetroveQt6.so.1 ${LIBDIR}/libKXLog2Qt6.so.1
             ${LIBDIR}/livetool-qt6/plugins/libCoinNote.so)
set(pc_6 NetroveQt6 KXLog2Qt6)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}")
  endif()
  message(STATUS "${what}: done")
endfunction()

# Installs a build's Runtime and then its Devel component into the prefix; installed_<qt> holds the files.
# Nothing may be left outside the two, and Runtime carries nothing that only building against it needs.
function(install_flavour build qt)
  set(files "")
  foreach(component Runtime Devel)
    run_step("install Qt ${qt} ${component}"
      ${CMAKE_COMMAND} --install ${build} --prefix ${prefix} --component ${component})
    file(STRINGS ${build}/install_manifest_${component}.txt part)
    set(files_${component} ${part})
    list(APPEND files ${part})
  endforeach()
  foreach(file IN LISTS files_Runtime)
    if(file MATCHES "\\.(h|a|cmake|pc)$")
      message(FATAL_ERROR "the Qt ${qt} Runtime component installs ${file}, which only a build needs")
    endif()
  endforeach()
  run_step("install Qt ${qt}'s unsorted files"
    ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/unsorted --component Unspecified)
  file(GLOB_RECURSE unsorted ${WORK_DIR}/unsorted/*)
  if(unsorted)
    message(FATAL_ERROR "Qt ${qt} installs files in neither Runtime nor Devel:\n${unsorted}")
  endif()
  set(installed_${qt} ${files} PARENT_SCOPE)
endfunction()

install_flavour(${TREE_BUILD_DIR} ${QT_VERSION})
set(flavours ${QT_VERSION})

if(OTHER_QT_VERSION)
  # Only what the package holds is built; the tests and benchmarks stay off.
  set(other_build ${WORK_DIR}/build-qt${OTHER_QT_VERSION})
  run_step("configure the Qt ${OTHER_QT_VERSION} flavour"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${other_build} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
      -DCOINNOTE_QT_VERSION=${OTHER_QT_VERSION} -DCMAKE_INSTALL_LIBDIR=${LIBDIR}
      -DCOINNOTE_BUILD_TESTS=OFF -DCOINNOTE_BUILD_BENCH=OFF)
  run_step("build the Qt ${OTHER_QT_VERSION} flavour"
    ${CMAKE_COMMAND} --build ${other_build} --parallel 4 --target CoinNote Netrove KXLog2 plugin_sdk)
  install_flavour(${other_build} ${OTHER_QT_VERSION})
  list(APPEND flavours ${OTHER_QT_VERSION})

  # Sharing the prefix means not one path in common: the second install would have overwritten it.
  set(common "")
  foreach(file IN LISTS installed_${QT_VERSION})
    if(file IN_LIST installed_${OTHER_QT_VERSION})
      list(APPEND common ${file})
    endif()
  endforeach()
  if(common)
    string(REPLACE ";" "\n" common "${common}")
    message(FATAL_ERROR "both flavours install these paths:\n${common}")
  endif()
endif()

# The installed module and libraries are sanitized in a sanitizer build, so the host must be as well: the
# sanitizer runtime has to come first in the process. Only the tree's own flavour is built then.
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined\ -fno-omit-frame-pointer
            -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()

foreach(qt IN LISTS flavours)
  set(host_build ${WORK_DIR}/hosts/qt${qt})
  # Only the fresh prefix is searched for the package, so a copy installed elsewhere cannot answer.
  run_step("configure the Qt ${qt} host project"
    ${CMAKE_COMMAND} -S ${HOST_SOURCE_DIR} -B ${host_build} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCOINNOTE_PACKAGE=${package_${qt}}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${flags})
  run_step("build the Qt ${qt} host project" ${CMAKE_COMMAND} --build ${host_build})
  # A list in the environment is joined with commas: semicolons would split the command here.
  string(REPLACE ";" "," loaded "${loaded_${qt}}")
  run_step("run the Qt ${qt} host project"
    ${CMAKE_COMMAND} -E env COINNOTE_TEST_PREFIX=${prefix} COINNOTE_TEST_LOADED=${loaded} ${host_build}/hostcheck)

  # pkg-config's flags alone, the prefix's .pc files only.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
      pkg-config --cflags --libs ${pc_${qt}}
    RESULT_VARIABLE result OUTPUT_VARIABLE pc_flags ERROR_VARIABLE pc_error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config ${pc_${qt}} failed: ${pc_error}")
  endif()
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  set(user ${host_build}/pkgconfiguser)
  set(extra "")
  if(SANITIZE)
    set(extra -fsanitize=address,undefined)
  endif()
  # -fPIC is Qt's own demand on code that uses its headers, which Qt's .pc files leave to the user.
  run_step("build the Qt ${qt} pkg-config user"
    ${CXX_COMPILER} -std=c++17 -fPIC ${extra} ${HOST_SOURCE_DIR}/pkgconfiguser.cpp -o ${user} ${pc_flags}
      -Wl,-rpath,${prefix}/${LIBDIR})
  run_step("run the Qt ${qt} pkg-config user" ${user})
endforeach()

file(REMOVE_RECURSE ${prefix} ${WORK_DIR}/unsorted ${WORK_DIR}/hosts)
