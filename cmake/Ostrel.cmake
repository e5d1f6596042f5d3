# Helpers shared by every subsystem, test and benchmark.
#
# Each subsystem is an OBJECT library, so that objects which register
# themselves from static constructors (settings sections, sentence types,
# display items) are always linked, never dropped the way unreferenced
# members of a static archive are. Object files do not travel through
# target_link_libraries transitively, so executables link a subsystem with
# everything below it through ostrel_link_subsystems().

# Unity builds: every target compiles its sources a few at a time as one
# unit, so that what they share (headers beyond the precompiled ones, the
# templates they instantiate, the inline functions they emit) is compiled
# once a batch, not once a file. File-scope names are unique within a
# target, so that its sources compile together in any grouping.
option(OSTREL_UNITY_BUILD "Compile each target's sources in batches" ON)
set(CMAKE_UNITY_BUILD ${OSTREL_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
  -Wnon-virtual-dtor -Wformat=2 $<$<BOOL:${OSTREL_WERROR}>:-Werror>)
# In a unity batch a source is an included file, and GCC takes a class it
# defines with a member of a type of its anonymous namespace for one a header
# could share between units.
if(OSTREL_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ostrel_warnings INTERFACE -Wno-subobject-linkage)
endif()

# Fuzz builds trace coverage in every library, not only in the fuzz targets.
if(OSTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
endif()

# mold links the test programs, each with the objects of every layer below
# it, several times faster than the default linker; builds without it link
# with that one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold OSTREL_HAVE_MOLD)
if(OSTREL_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Every test program carries the debug information of the whole program;
# compressed, a build takes about half the disk, and debuggers and the
# sanitizers' symbolizer read it as before.
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib OSTREL_HAVE_COMPRESSED_DEBUG)
if(OSTREL_HAVE_COMPRESSED_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# Subsystem libraries with the libraries each one depends on. A library may
# use those it depends on, directly or through one another, and no others;
# the layers test checks every include against this graph. A dependency must
# be declared before the library that names it, so the graph has no cycles.
set_property(GLOBAL PROPERTY OSTREL_SUBSYSTEMS "")

# ostrel_add_subsystem(<name> [DEPENDS <subsystem>...] [QT <module>...] SOURCES ...)
# The library's folder is the folder of the CMakeLists.txt that declares it.
function(ostrel_add_subsystem name)
  cmake_parse_arguments(S "" "" "SOURCES;QT;DEPENDS" ${ARGN})
  set(target ostrel_${name})
  add_library(${target} OBJECT ${S_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ostrel_warnings)
  foreach(module IN LISTS S_QT)
    target_link_libraries(${target} PUBLIC Qt6::${module})
  endforeach()
  get_property(existing GLOBAL PROPERTY OSTREL_SUBSYSTEMS)
  foreach(lower IN LISTS S_DEPENDS)
    if(NOT lower IN_LIST existing)
      message(FATAL_ERROR "Subsystem '${name}' depends on '${lower}', which is not declared before it")
    endif()
    target_link_libraries(${target} PUBLIC ostrel_${lower})
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY OSTREL_SUBSYSTEMS ${name})
  set_property(GLOBAL PROPERTY OSTREL_SUBSYSTEM_${name}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY OSTREL_SUBSYSTEM_${name}_DEPENDS ${S_DEPENDS})
  set_property(GLOBAL PROPERTY OSTREL_SUBSYSTEM_${name}_QT ${S_QT})
  ostrel_use_subsystem_precompiled_headers(${target} ${name})
endfunction()

# Sets <result> to the subsystem and every subsystem it depends on, directly
# or through others.
function(ostrel_subsystem_closure name result)
  set(closure "")
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT current IN_LIST closure)
      list(APPEND closure ${current})
      get_property(depends GLOBAL PROPERTY OSTREL_SUBSYSTEM_${current}_DEPENDS)
      list(APPEND pending ${depends})
    endif()
  endwhile()
  set(${result} ${closure} PARENT_SCOPE)
endfunction()

# Sets <result> to whether the subsystem or one it depends on links the Qt
# module.
function(ostrel_subsystem_links_qt name module result)
  ostrel_subsystem_closure(${name} closure)
  foreach(subsystem IN LISTS closure)
    get_property(modules GLOBAL PROPERTY OSTREL_SUBSYSTEM_${subsystem}_QT)
    if(module IN_LIST modules)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# Gives the target, the subsystem's own or one linking it, the precompiled
# headers of the Qt modules the subsystem links.
function(ostrel_use_subsystem_precompiled_headers target subsystem)
  ostrel_subsystem_links_qt(${subsystem} Quick links_quick)
  if(links_quick)
    ostrel_use_precompiled_headers(${target} quick)
  else()
    ostrel_use_precompiled_headers(${target} gui)
  endif()
endfunction()

# Links the objects of the subsystem and of everything it depends on.
function(ostrel_link_subsystems target name)
  get_property(subsystems GLOBAL PROPERTY OSTREL_SUBSYSTEMS)
  if(NOT name IN_LIST subsystems)
    message(FATAL_ERROR "Unknown subsystem '${name}'")
  endif()
  ostrel_subsystem_closure(${name} closure)
  foreach(subsystem IN LISTS closure)
    target_link_libraries(${target} PRIVATE ostrel_${subsystem})
  endforeach()
endfunction()

# ostrel_moc_where_declared(<program> <source>...)
# Moc runs for a test or benchmark program only when one of its sources
# declares a class moc reads, or includes the moc output of one: its step
# costs about a second a program, and most programs declare none.
function(ostrel_moc_where_declared target)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    if(EXISTS "${path}")
      file(STRINGS "${path}" declaration REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*\\.moc\"" LIMIT_COUNT 1)
      if(declaration)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# libFuzzer targets, built only with -DOSTREL_FUZZ=ON and clang
# (scripts/run-fuzzers.sh does both).
# ostrel_add_fuzzer(<name> LINK <subsystem> SOURCES ...)
function(ostrel_add_fuzzer name)
  if(NOT OSTREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "LINK" "SOURCES" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ostrel_warnings)
  ostrel_link_subsystems(${name} ${F_LINK})
endfunction()
