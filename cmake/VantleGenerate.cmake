# vantle_generate(): generates the shader programs of material scripts while the build runs.
#
#   vantle_generate(<name> [ALL]
#     MATERIALS <file>...                  material scripts (relative: to the current source folder)
#     [OUTPUT_DIRECTORY <dir>]             default: ${CMAKE_CURRENT_BINARY_DIR}/<name>
#     [LANGUAGE glsl|cg|hlsl]              default: glsl
#     [SCHEME <name>] [PACKING relaxed|moderate|tight|packed] [SCENE <file>]  (default: packed)
#     [CACHE <dir>]                        relative: to the current build folder
#     [MEDIA <dir>] [RESOURCES <dir>...])
#
# Adds the custom target <name>, which runs `vantle generate` into the output folder: a source
# file per GPU program and manifest.json (see `man vantle`). The tool's dependency file (-MD)
# tells the build every file it read -- the materials, the scene, the shader library files the
# programs call into -- so the programs are generated again when one of them changes, and only
# then. ALL adds the target to the default build; otherwise make another target depend on it
# (add_dependencies). The target's VANTLE_MANIFEST and VANTLE_OUTPUT_DIRECTORY properties, and
# the variable <name>_MANIFEST in the caller's scope, name what it writes.
#
# The tool is the imported target Vantle::vantle (the tool of this build inside the Vantle
# project itself).

# A dependency file's relative paths are read from the build folder the command runs in, the
# same with every generator (the tool writes absolute ones).
cmake_policy(PUSH)
cmake_policy(SET CMP0116 NEW)

function(vantle_generate name)
  cmake_parse_arguments(PARSE_ARGV 1 _vg "ALL" "OUTPUT_DIRECTORY;LANGUAGE;SCHEME;PACKING;SCENE;CACHE;MEDIA"
    "MATERIALS;RESOURCES")
  if(_vg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantle_generate(${name}): unknown arguments ${_vg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT _vg_MATERIALS)
    message(FATAL_ERROR "vantle_generate(${name}): MATERIALS names no material script")
  endif()
  if(NOT TARGET Vantle::vantle)
    message(FATAL_ERROR "vantle_generate(${name}): the tool Vantle::vantle is not available")
  endif()
  if(NOT _vg_OUTPUT_DIRECTORY)
    set(_vg_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
  endif()
  cmake_path(ABSOLUTE_PATH _vg_OUTPUT_DIRECTORY BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    NORMALIZE)

  set(_arguments generate -o ${_vg_OUTPUT_DIRECTORY})
  foreach(_option LANGUAGE:--lang SCHEME:--scheme PACKING:--packing)
    string(REPLACE ":" ";" _pair ${_option})
    list(GET _pair 0 _key)
    list(GET _pair 1 _flag)
    if(DEFINED _vg_${_key})
      list(APPEND _arguments ${_flag} ${_vg_${_key}})
    endif()
  endforeach()
  # Paths are made absolute so the command reads the same files from any working folder: inputs
  # relative to the source folder, the cache (something the build makes) to the build folder.
  foreach(_key SCENE MEDIA)
    if(DEFINED _vg_${_key})
      cmake_path(ABSOLUTE_PATH _vg_${_key} BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    endif()
  endforeach()
  if(DEFINED _vg_CACHE)
    cmake_path(ABSOLUTE_PATH _vg_CACHE BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE)
  endif()
  if(DEFINED _vg_SCENE)
    list(APPEND _arguments -s ${_vg_SCENE})
  endif()
  if(DEFINED _vg_CACHE)
    list(APPEND _arguments --cache ${_vg_CACHE})
  endif()
  if(DEFINED _vg_MEDIA)
    list(APPEND _arguments --media ${_vg_MEDIA})
  endif()
  foreach(_folder IN LISTS _vg_RESOURCES)
    cmake_path(ABSOLUTE_PATH _folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND _arguments --resources ${_folder})
  endforeach()
  set(_materials "")
  foreach(_material IN LISTS _vg_MATERIALS)
    cmake_path(ABSOLUTE_PATH _material BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND _materials ${_material})
  endforeach()

  set(_manifest ${_vg_OUTPUT_DIRECTORY}/manifest.json)
  set(_depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}.d)
  add_custom_command(OUTPUT ${_manifest}
    COMMAND Vantle::vantle ${_arguments} -MD -MF ${_depfile} -MT ${_manifest} -- ${_materials}
    DEPENDS ${_materials} ${_vg_SCENE}
    DEPFILE ${_depfile}
    COMMENT "vantle: generating the programs of ${name}"
    VERBATIM)
  if(_vg_ALL)
    add_custom_target(${name} ALL DEPENDS ${_manifest})
  else()
    add_custom_target(${name} DEPENDS ${_manifest})
  endif()
  set_target_properties(${name} PROPERTIES VANTLE_MANIFEST ${_manifest}
    VANTLE_OUTPUT_DIRECTORY ${_vg_OUTPUT_DIRECTORY})
  set(${name}_MANIFEST ${_manifest} PARENT_SCOPE)
endfunction()

cmake_policy(POP)
