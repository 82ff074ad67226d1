# Layers: every library of the program owns folders (or single files) of the
# source tree and names the libraries it builds on with target_link_libraries.
# The layer check (cmake/CheckLayers.cmake) runs in every build and fails it
# when a file includes a header of a library that its own library does not
# (directly or through others) link: a layering inversion such as framework
# code reaching into a module does not build.
set_property(GLOBAL PROPERTY VELTRUNES_LAYERS "")

# veltrunes_layer(<name> [OWNS <folder or file prefix...>] [SOURCES <files...>]
#                 [EXCLUDE <regex...>] [DEPENDS <targets...>])
# A STATIC library of the .cpp files below the OWNS folders (less the EXCLUDE
# matches) plus SOURCES, or an INTERFACE library when there are none.
function(veltrunes_layer name)
  cmake_parse_arguments(ARG "" "" "OWNS;SOURCES;EXCLUDE;DEPENDS" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(prefix ${ARG_OWNS})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${prefix})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${prefix}/*.cpp)
      list(APPEND srcs ${found})
    endif()
  endforeach()
  foreach(regex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${regex}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
  veltrunes_register_layer(${name} ${ARG_OWNS})
endfunction()

# Records which part of the source tree <name> owns, for the layer check.
function(veltrunes_register_layer name)
  set_property(GLOBAL APPEND PROPERTY VELTRUNES_LAYERS ${name})
  set_property(GLOBAL PROPERTY VELTRUNES_LAYER_OWNS_${name} ${ARGN})
endfunction()

# All layers <name> builds on, itself included.
function(veltrunes_layer_closure name out)
  get_property(layers GLOBAL PROPERTY VELTRUNES_LAYERS)
  set(result ${name})
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo current)
    get_target_property(type ${current} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND deps ${interface})
    endif()
    foreach(dep ${deps})
      if(TARGET ${dep} AND NOT dep IN_LIST result)
        list(APPEND result ${dep})
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  list(FILTER result INCLUDE REGEX "^(${layers_regex})$")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Writes the rules of every registered layer and adds the check to the build;
# <targets> wait for it.
function(veltrunes_check_layers)
  get_property(layers GLOBAL PROPERTY VELTRUNES_LAYERS)
  string(REPLACE ";" "|" layers_regex "${layers}")
  set(rules "set(LAYERS ${layers})\n")
  set(watched "")
  foreach(layer ${layers})
    get_property(owns GLOBAL PROPERTY VELTRUNES_LAYER_OWNS_${layer})
    veltrunes_layer_closure(${layer} allowed)
    string(APPEND rules "set(LAYER_${layer}_OWNS ${owns})\nset(LAYER_${layer}_ALLOWED ${allowed})\n")
    foreach(prefix ${owns})
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${prefix})
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${prefix}/*.h ${CMAKE_SOURCE_DIR}/${prefix}/*.cpp
             ${CMAKE_SOURCE_DIR}/${prefix}/*.y ${CMAKE_SOURCE_DIR}/${prefix}/*.l)
      else()
        file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${prefix}*)
      endif()
      list(APPEND watched ${files})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES watched)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layers.cmake CONTENT "${rules}")
  set(stamp ${CMAKE_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${CMAKE_BINARY_DIR}/layers.cmake -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${watched} ${CMAKE_BINARY_DIR}/layers.cmake ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that every include follows the layers"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS ${stamp})
  foreach(target ${ARGN})
    add_dependencies(${target} layer_check)
  endforeach()
endfunction()
