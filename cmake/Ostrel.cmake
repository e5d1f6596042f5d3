# Helpers shared by every subsystem, test and benchmark.
#
# Each subsystem is an OBJECT library, so that objects which register
# themselves from static constructors (settings sections, sentence types,
# display items) are always linked, never dropped the way unreferenced
# members of a static archive are. Object files do not travel through
# target_link_libraries transitively, so executables link the whole stack
# of subsystems with ostrel_link_subsystems().

add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
  -Wnon-virtual-dtor -Wformat=2 $<$<BOOL:${OSTREL_WERROR}>:-Werror>)

# Fuzz builds trace coverage in every library, not only in the fuzz targets.
if(OSTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
endif()

# Subsystem libraries in build order; each may use those before it.
set_property(GLOBAL PROPERTY OSTREL_SUBSYSTEMS "")

function(ostrel_add_subsystem name)
  cmake_parse_arguments(S "" "" "SOURCES;QT" ${ARGN})
  set(target ostrel_${name})
  add_library(${target} OBJECT ${S_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ostrel_warnings)
  foreach(module IN LISTS S_QT)
    target_link_libraries(${target} PUBLIC Qt6::${module})
  endforeach()
  get_property(existing GLOBAL PROPERTY OSTREL_SUBSYSTEMS)
  foreach(lower IN LISTS existing)
    target_link_libraries(${target} PUBLIC ostrel_${lower})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY OSTREL_SUBSYSTEMS ${name})
endfunction()

# Links the objects of every subsystem up to and including `last`.
function(ostrel_link_subsystems target last)
  get_property(subsystems GLOBAL PROPERTY OSTREL_SUBSYSTEMS)
  if(NOT last IN_LIST subsystems)
    message(FATAL_ERROR "Unknown subsystem '${last}'")
  endif()
  foreach(name IN LISTS subsystems)
    target_link_libraries(${target} PRIVATE ostrel_${name})
    if(name STREQUAL last)
      break()
    endif()
  endforeach()
endfunction()

# libFuzzer targets, built only with -DOSTREL_FUZZ=ON and clang
# (scripts/run-fuzzers.sh does both).
# ostrel_add_fuzzer(<name> LINK <last subsystem> SOURCES ...)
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
