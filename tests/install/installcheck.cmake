# Run by CTest (tst_install): installs the built tree into a fresh prefix, then configures, builds and runs the
# host project against that prefix only. Any step that fails fails the test with its output.
foreach(var TREE_BUILD_DIR WORK_DIR HOST_SOURCE_DIR GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "installcheck.cmake needs -D${var}=...")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(host_build ${WORK_DIR}/host-build)
# A prefix left from an earlier run could hide a file the install step no longer puts in place.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}")
  endif()
  message(STATUS "${what}: done")
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${TREE_BUILD_DIR} --prefix ${prefix})

# The installed module and libraries are sanitized in a sanitizer build, so the host must be as well: the
# sanitizer runtime has to come first in the process.
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined\ -fno-omit-frame-pointer
            -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
if(NOT BUILD_TYPE)
  set(BUILD_TYPE RelWithDebInfo)
endif()
# Only the fresh prefix is searched for CoinNote, so a copy installed elsewhere on the machine cannot answer.
run_step("configure the host project"
  ${CMAKE_COMMAND} -S ${HOST_SOURCE_DIR} -B ${host_build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${flags})
run_step("build the host project" ${CMAKE_COMMAND} --build ${host_build})
run_step("run the host project" ${host_build}/hostcheck)

file(REMOVE_RECURSE ${WORK_DIR})
