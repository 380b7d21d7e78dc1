# Run by ctest (tests/CMakeLists.txt): installs BUILD_TREE into a fresh prefix under
# WORK, builds the consumer project of this folder against it with the build tree's
# compiler and flags, and runs it on EXAMPLE and on two files FIXTURE_WRITER (run by
# PYTHON) writes; a project asking for the next minor
# version than VERSION, the tree's own, must not find the package. Any failing step
# fails the test. The
# consumer has no build type of its own (and so no debug information to compile):
# the installed tree's configuration serves it all the same.

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

set(prefix ${WORK}/prefix)
set(build ${WORK}/build)
# The prefix is made afresh, so a file the install no longer holds cannot pass for
# one it does; the consumer's build folder stays, so a second run skips configuring.
file(REMOVE_RECURSE ${prefix})

run_step("Installing the build tree" ${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${prefix})
# Most of linking is copying the sanitized archives' debug information, which lld
# does in half the time.
set(linker_flags "")
find_program(LLD_PROGRAM ld.lld)
if(LLD_PROGRAM)
  set(linker_flags -fuse-ld=lld)
endif()
run_step("Configuring the consumer" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
  -DCMAKE_EXE_LINKER_FLAGS=${linker_flags})
run_step("Building the consumer" ${CMAKE_COMMAND} --build ${build})
# FBX 7.4 and 7.5 files of our own fixture writer, which the consumer opens with the
# field file.
set(fixtures ${WORK}/fixtures)
file(REMOVE_RECURSE ${fixtures})
run_step("Writing the fixtures" ${PYTHON} ${FIXTURE_WRITER} ${fixtures} values_7400.fbx values_7500.fbx)
run_step("Running the consumer" ${build}/installed_consumer ${EXAMPLE} ${fixtures}/values_7400.fbx
  ${fixtures}/values_7500.fbx ${fixtures})

# Before 1.0 a minor version may break the API: the package must refuse to stand in
# for the next one.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${VERSION}")
math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
set(refusing ${WORK}/asks-next-minor)
file(REMOVE_RECURSE ${refusing})
file(WRITE ${refusing}/CMakeLists.txt "cmake_minimum_required(VERSION 3.20)
project(asks_next_minor LANGUAGES CXX)
find_package(vuvuvu ${CMAKE_MATCH_1}.${next_minor} QUIET)
if(vuvuvu_FOUND)
  message(FATAL_ERROR \"vuvuvu \${vuvuvu_VERSION} passed for ${CMAKE_MATCH_1}.${next_minor}\")
endif()
")
run_step("Asking for the next minor version" ${CMAKE_COMMAND} -S ${refusing} -B ${refusing}/build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
