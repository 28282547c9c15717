# The SWMM 5 engine as a program for the tests: built from its public source in the build
# folder (build/swmm-engine) and run on the models the product writes. The engine is never
# linked into the product or any test program; tests start it as a user would.
#
#   PLUVORA_SWMM_SOURCE        the engine's source folder; by default ../shared/swmm beside
#                              this source tree, else /work/shared/swmm
#   PLUVORA_RUNSWMM            the engine program once built (empty when no source was found)
#   swmm_engine                the target that builds it
#   pluvora_use_swmm_engine(t) makes target t build after the engine and gives it the
#                              definition PLUVORA_RUNSWMM="<path of runswmm>"
#
# The engine is configured in a process of its own with empty compiler and linker flags, so
# the sanitizer or fuzzing options of this build never reach it.
include_guard(GLOBAL)
include(ExternalProject)

if(NOT PLUVORA_SWMM_SOURCE)
  foreach(candidate "${Pluvora_SOURCE_DIR}/../shared/swmm" "/work/shared/swmm")
    if(EXISTS "${candidate}/CMakeLists.txt" AND EXISTS "${candidate}/src/run")
      get_filename_component(candidate "${candidate}" ABSOLUTE)
      set(PLUVORA_SWMM_SOURCE "${candidate}")
      break()
    endif()
  endforeach()
endif()
set(PLUVORA_SWMM_SOURCE "${PLUVORA_SWMM_SOURCE}" CACHE PATH "Source folder of the SWMM 5 engine the tests run")

set(PLUVORA_RUNSWMM "")
if(PLUVORA_SWMM_SOURCE AND EXISTS "${PLUVORA_SWMM_SOURCE}/CMakeLists.txt")
  set(swmm_build "${CMAKE_BINARY_DIR}/swmm-engine")
  set(PLUVORA_RUNSWMM "${swmm_build}/bin/Release/runswmm")
  set(swmm_launcher "")
  if(CCACHE_PROGRAM)
    set(swmm_launcher -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE_PROGRAM} -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
  endif()
  ExternalProject_Add(swmm_engine
    SOURCE_DIR "${PLUVORA_SWMM_SOURCE}"
    BINARY_DIR "${swmm_build}"
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCMAKE_C_FLAGS=
      -DCMAKE_CXX_FLAGS=
      -DCMAKE_EXE_LINKER_FLAGS=
      -DCMAKE_SHARED_LINKER_FLAGS=
      -DBUILD_TESTS=OFF
      ${swmm_launcher}
    BUILD_COMMAND ${CMAKE_COMMAND} --build "${swmm_build}" --target runswmm --parallel 2
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS "${PLUVORA_RUNSWMM}")
  message(STATUS "SWMM engine for the tests: ${PLUVORA_SWMM_SOURCE} -> ${PLUVORA_RUNSWMM}")
else()
  message(WARNING "No SWMM engine source found (set PLUVORA_SWMM_SOURCE); the engine tests are skipped")
endif()

function(pluvora_use_swmm_engine target)
  if(TARGET swmm_engine)
    add_dependencies(${target} swmm_engine)
  endif()
  target_compile_definitions(${target} PRIVATE PLUVORA_RUNSWMM="${PLUVORA_RUNSWMM}")
endfunction()
