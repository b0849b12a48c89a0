# What every target of the project shares: the house warnings (tk880_warnings, linked PRIVATE by
# each target), the include folder each library exports, and the hardening of release builds.

# --- Warnings ---------------------------------------------------------------------------------
# -Wsign-conversion everywhere but in these folders, which index std::arrays with int throughout.
# clang's -Wconversion implies it, so there it is switched off explicitly.
set(TK880_NO_SIGN_CONVERSION src/editor src/editor/ui src/app tests/editor tests/editor/ui tests/app bench)

set(tk880_no_sign "0")
foreach(dir ${TK880_NO_SIGN_CONVERSION})
  set(tk880_no_sign "$<OR:${tk880_no_sign},$<STREQUAL:$<TARGET_PROPERTY:SOURCE_DIR>,${CMAKE_SOURCE_DIR}/${dir}>>")
endforeach()

add_library(tk880_warnings INTERFACE)
target_compile_options(tk880_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wconversion
  -Wimplicit-fallthrough $<IF:${tk880_no_sign},-Wno-sign-conversion,-Wsign-conversion>
  $<$<BOOL:${TK880_WERROR}>:-Werror>)

# Fails the configure step for a compiled target that does not link tk880_warnings, so a new one
# cannot slip through without the house flags.
function(tk880_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT "tk880_warnings" IN_LIST libs)
        message(FATAL_ERROR "${target} (${dir}) does not link tk880_warnings")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tk880_check_warnings(${sub})
  endforeach()
endfunction()

# --- Include folders --------------------------------------------------------------------------
# tk880_export_headers(<target> <folder> [HEADERS <name>...])
# Gives <target> an include folder of its own in the build tree that holds only <folder> (e.g.
# src/model, reached as "model/..."), so whoever links it reaches its headers and those of what it
# links, and no other folder of the tree: a ui or app header cannot be included from below.
# HEADERS lists the folder's headers one by one, for a folder whose ui/ subfolder is a library of
# its own; without it the whole folder is exposed.
function(tk880_export_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "HEADERS")
  string(REGEX REPLACE "^src/" "" name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  if(arg_HEADERS)
    file(MAKE_DIRECTORY ${root}/${name})
    foreach(header ${arg_HEADERS})
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/${header})
        message(FATAL_ERROR "${target}: no header ${folder}/${header}")
      endif()
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${name}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${name} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# --- Hardening --------------------------------------------------------------------------------
# Release builds (RelWithDebInfo, Release) are hardened; the sanitizer and fuzz presets switch it
# off, as their instrumentation neither needs nor mixes well with it.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(tk880_harden_default OFF)
else()
  set(tk880_harden_default ON)
endif()
option(TK880_HARDENING "Hardening flags for RelWithDebInfo and Release builds" ${tk880_harden_default})

if(TK880_HARDENING AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Both configurations optimise, which _FORTIFY_SOURCE needs.
  add_compile_options(-fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  add_link_options(LINKER:-z,relro,-z,now)
  # A shared object shows only what it names as its entry points (the export module's C entry
  # points say so themselves).
  set(CMAKE_CXX_VISIBILITY_PRESET hidden)
  set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
  set(TK880_HARDENED ON)
else()
  set(TK880_HARDENED OFF)
endif()
