# Module folders become OBJECT libraries. Linking their objects directly (rather
# than through a static archive) keeps every self-registering module in the
# program, even though nothing refers to it by symbol.
set_property(GLOBAL PROPERTY VELTRUNES_MODULE_LIBS "")

# add_module_library(<name> SOURCES <files...>): one module folder's objects,
# a layer owning that folder (less its representations, a layer of their own)
# that builds on the framework, every representation and every tools library,
# but on no other module folder.
function(add_module_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  list(FILTER srcs EXCLUDE REGEX "/representations/")
  add_library(${name} OBJECT ${srcs})
  # The fuzz build compiles only the module folders its targets link.
  if(VELTRUNES_FUZZ)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PUBLIC veltrunes_base)
  set_property(GLOBAL APPEND PROPERTY VELTRUNES_MODULE_LIBS ${name})
  veltrunes_register_layer(${name} ${VELTRUNES_MODULE_FOLDER})
endfunction()

# A folder with its own CMakeLists.txt (generated sources, extra libraries)
# defines its module library itself; any other folder gets all of its .cpp files.
function(add_module_folder rel)
  string(REPLACE "/" "_" name "mod_${rel}")
  set(VELTRUNES_MODULE_FOLDER ${rel})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${rel}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${rel})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${rel}/*.cpp)
    if(srcs)
      add_module_library(${name} SOURCES ${srcs})
    endif()
  endif()
endfunction()

# Links the base library and the objects of every module library into <target>.
function(veltrunes_link_modules target)
  get_property(libs GLOBAL PROPERTY VELTRUNES_MODULE_LIBS)
  veltrunes_link_module_folders(${target} ${libs})
endfunction()

# Links the objects of the named module libraries (and what they build on) into
# <target>, for programs that need only some subsystems.
function(veltrunes_link_module_folders target)
  foreach(lib ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    add_dependencies(${target} ${lib})
  endforeach()
  target_link_libraries(${target} PRIVATE veltrunes_base)
endfunction()
