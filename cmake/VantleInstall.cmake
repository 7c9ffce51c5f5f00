# What `cmake --install` puts under the prefix:
#   bin/vantle                                the tool (imported target Vantle::vantle)
#   share/man/man1/vantle.1                   its manual page
#   share/doc/vantle/README.md                the README
#   lib/lib*.so*                              engine core, render systems, generator, the tool's library
#   include/vantle/*.h                        public headers of every layer (each library's include/;
#                                             its src/ headers stay private), VantleVersion.h
#   share/vantle/Media                        shader function library and example media
#   lib/cmake/Vantle                          the CMake package (find_package(Vantle)), with
#                                             vantle_generate() (VantleGenerate.cmake)
#   lib/pkgconfig/*.pc                        pkg-config files, one per library
# Everything finds its neighbours relative to itself: the tool its libraries through
# $ORIGIN/../lib and its media through ../share/vantle/Media, so the prefix can move.
include(CMakePackageConfigHelpers)

set(_vantle_exported VeskMain RenderSystem_Null)
foreach(_target RenderSystem_GL VantleSystem)
  if(TARGET ${_target})
    list(APPEND _vantle_exported ${_target})
  endif()
endforeach()

install(TARGETS ${_vantle_exported} EXPORT VantleTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${VANTLE_INSTALL_INCLUDEDIR})
foreach(_folder VeskMain RenderSystems/Null RenderSystems/GL Components/VantleSystem)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${_folder}/include)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_folder}/include/
      DESTINATION ${VANTLE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
  endif()
endforeach()
install(FILES ${VANTLE_GENERATED_INCLUDEDIR}/VantleVersion.h
  DESTINATION ${VANTLE_INSTALL_INCLUDEDIR})

if(TARGET vantle)
  set_target_properties(vantle PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS VantleCompare LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS vantle EXPORT VantleTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/vantle.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantle)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Media/ DESTINATION ${VANTLE_INSTALL_MEDIADIR})

set(_vantle_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/Vantle)
install(EXPORT VantleTargets NAMESPACE Vantle:: DESTINATION ${_vantle_cmakedir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VantleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VantleConfig.cmake
  INSTALL_DESTINATION ${_vantle_cmakedir}
  PATH_VARS VANTLE_INSTALL_MEDIADIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VantleConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VantleConfig.cmake
  ${PROJECT_BINARY_DIR}/VantleConfigVersion.cmake ${PROJECT_SOURCE_DIR}/cmake/VantleGenerate.cmake
  DESTINATION ${_vantle_cmakedir})

# pkg-config: the prefix is found from the .pc file's own folder, so the files stay right after
# `cmake --install --prefix` to any folder.
set(_vantle_pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VANTLE_PC_PREFIX_FROM_PCDIR /prefix/${_vantle_pcdir} /prefix)
function(vantle_pkg_config library name description requires)
  if(NOT TARGET ${library})
    return()
  endif()
  set(VANTLE_PC_LIBRARY ${library})
  set(VANTLE_PC_NAME ${name})
  set(VANTLE_PC_DESCRIPTION ${description})
  set(VANTLE_PC_REQUIRES ${requires})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vantle-library.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${_vantle_pcdir})
endfunction()
vantle_pkg_config(VeskMain vantle-veskmain "Vantle engine core (C++20)" "")
vantle_pkg_config(RenderSystem_Null vantle-rendersystem-null
  "Vantle render system without a GPU (C++20)" "vantle-veskmain")
vantle_pkg_config(RenderSystem_GL vantle-rendersystem-gl
  "Vantle headless OpenGL render system (C++20)" "vantle-veskmain")
vantle_pkg_config(VantleSystem vantle "Vantle run-time shader generator (C++20)" "vantle-veskmain")
