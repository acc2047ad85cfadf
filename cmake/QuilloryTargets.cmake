# Compiler settings and helpers shared by every target of both builds.

if(WIN32)
  # Frame pointers and asynchronous unwind tables let the exception machinery walk and
  # unwind through any instruction; keep x87 arithmetic (the i686 default).
  add_compile_options(-g -fno-omit-frame-pointer -fnon-call-exceptions -fasynchronous-unwind-tables
                      -Wall -Wextra -Wno-unused-parameter)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0600)
  add_link_options(-static)
  set(QUILLORY_ON_WINDOWS ON)
else()
  add_compile_options(-g -Wall -Wextra -Wno-unused-parameter)
  set(QUILLORY_ON_WINDOWS OFF)
endif()

# A native build with AddressSanitizer and UndefinedBehaviorSanitizer, in its own build
# folder: cmake -S . -B build/asan -G Ninja -DQUILLORY_SANITIZE=ON
option(QUILLORY_SANITIZE "Build natively with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUILLORY_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The GIF decoder's fuzz target with clang's libFuzzer, in its own build folder:
# cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQUILLORY_FUZZ=ON
option(QUILLORY_FUZZ "Instrument the native build for libFuzzer (clang)" OFF)
if(QUILLORY_FUZZ AND NOT WIN32)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# GoogleTest, built in both builds from the googletest package's own sources.
set(QUILLORY_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${QUILLORY_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# quillory_test(<name> SOURCES <files...> LIBS <libraries...> [GUI])
# One GoogleTest program per group of related tests; under the Windows build it runs
# through Wine (the tool chain's emulator). GUI tests run only in the Windows build and
# are labelled "gui" so that they can be selected.
function(quillory_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(T_GUI AND NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    target_link_libraries(${name} PRIVATE quillory_runtime)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()
