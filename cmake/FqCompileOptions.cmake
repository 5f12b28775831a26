# Warnings are on for the project's own targets; sanitizers apply to all.
# They become errors only when our scripts ask for it (FQ_WERROR): a packager's
# plain configure must not fail on a warning that a newer compiler invents.
add_library(fq_warnings INTERFACE)
target_compile_options(fq_warnings INTERFACE
  -Wall -Wextra -Wno-missing-field-initializers)
if(FQ_WERROR)
  target_compile_options(fq_warnings INTERFACE -Werror)
endif()

if(FQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every library of a fuzzing build gets coverage instrumentation, so the
# fuzzers see the branches of the code they feed.
if(FQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FQ_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(FQ_CCACHE ccache)
if(FQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${FQ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FQ_CCACHE})
endif()

# fq_library(name [STATIC|SHARED] SOURCES ... [LIBS ...] [PUBLIC_INCLUDE dir])
function(fq_library name)
  cmake_parse_arguments(A "SHARED" "PUBLIC_INCLUDE" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE fq_warnings ${A_PRIVATE_LIBS} PUBLIC ${A_LIBS})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()
