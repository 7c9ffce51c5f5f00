# Shared helpers for the project's targets.

# Warnings as errors for our own code only; third-party headers come in as SYSTEM includes.
function(vantle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-unused-parameter)
  # GCC 12 at -O3 reports -Wrestrict inside libstdc++'s std::string concatenation, where no
  # overlap can occur (a known false positive of that compiler); it would fail release builds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# __FILE__ relative to the source root, so exceptions name files as
# "Components/VantleSystem/src/VeskShaderFunction.cpp" on every machine.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

include(GNUInstallDirs)

# Installed headers of every layer share one folder, so a consumer adds one include path.
set(VANTLE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vantle)

# A library made of every source file of one folder; new files join without editing CMake.
# Installed libraries find each other (and the render systems the engine loads beside itself)
# through their own folder, never through the build tree.
function(vantle_library target folder)
  file(GLOB _sources CONFIGURE_DEPENDS ${folder}/src/*.cpp)
  add_library(${target} SHARED ${_sources})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${folder}/include>
    $<INSTALL_INTERFACE:${VANTLE_INSTALL_INCLUDEDIR}>)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    INSTALL_RPATH "$ORIGIN")
  vantle_warnings(${target})
  # Headers of src/ are the library's own: its sources find them beside themselves, and the
  # project's tests, benchmarks and tool through vantle_private_headers; they are not installed.
  set_property(GLOBAL APPEND PROPERTY VANTLE_PRIVATE_INCLUDE_DIRS ${folder}/src)
endfunction()

# Gives one of the project's own targets (a test, benchmark or the tool) the private headers
# of every library defined so far, so that no header is installed only for them.
function(vantle_private_headers target)
  get_property(_folders GLOBAL PROPERTY VANTLE_PRIVATE_INCLUDE_DIRS)
  target_include_directories(${target} PRIVATE ${_folders})
endfunction()

# The sanitizer build (preset asan) runs every test, the GL ones included. Mesa's driver is kept
# loaded in every test process so its exit-time allocations can be told apart from the
# project's (Tests/Sanitizers/SanitizerDefaults.cpp).
option(VANTLE_SANITIZERS "The build uses the address and undefined-behaviour sanitizers" OFF)
set(VANTLE_TEST_ENVIRONMENT "")
if(VANTLE_SANITIZERS)
  find_file(VANTLE_MESA_DRIVER swrast_dri.so
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib64 /usr/lib PATH_SUFFIXES dri)
  if(VANTLE_MESA_DRIVER)
    set(VANTLE_TEST_ENVIRONMENT "LD_PRELOAD=${VANTLE_MESA_DRIVER}")
  else()
    message(WARNING "Mesa's swrast_dri.so not found: GL tests may report the driver's leaks")
  endif()
endif()

# Sanitizer defaults for an executable of the sanitizer build (nothing otherwise).
function(vantle_sanitizer_defaults target)
  if(VANTLE_SANITIZERS)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Sanitizers/SanitizerDefaults.cpp)
  endif()
endfunction()

# One GoogleTest program per layer, registered with CTest under a label.
function(vantle_test_program target label)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${_sources})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${ARGN})
  vantle_warnings(${target})
  vantle_private_headers(${target})
  vantle_sanitizer_defaults(${target})
  target_compile_definitions(${target} PRIVATE
    VANTLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANTLE_MEDIA_DIR="${CMAKE_SOURCE_DIR}/Media")
  # Scratch files go below the build folder: two builds of the tree tested at once on one
  # machine (a developer's and a clean CI clone) would otherwise share the fixed names tests
  # give their temporary folders, and delete each other's files.
  # The folder comes as an environment modification of its own: a list given to ENVIRONMENT
  # through the test discovery would be split into separate properties.
  set(_scratch ${CMAKE_BINARY_DIR}/test-scratch)
  file(MAKE_DIRECTORY ${_scratch})
  if(VANTLE_TEST_ENVIRONMENT)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ENVIRONMENT "${VANTLE_TEST_ENVIRONMENT}"
                 ENVIRONMENT_MODIFICATION "TMPDIR=set:${_scratch}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ENVIRONMENT_MODIFICATION "TMPDIR=set:${_scratch}")
  endif()
endfunction()
