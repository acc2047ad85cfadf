# The exception component's build step for a Windows program or library.
#
# quillory_option_block(<target> [STRIPPED <path>] [FLAGS <n>] [PASSWORD <text>])
#
# The program is linked twice. <target>Unmarked is linked first from the same sources and
# libraries; the host tool vxdata-builder reads its symbols and line table with binutils
# and writes the option block (options, the own line and procedure tables); <target> is then linked with that block as its "VXDATA" resource,
# and the build fails when its code differs from the first link's, which the tables
# describe. With STRIPPED, a copy without debug sections is written to <path> (checked the
# same way); the target's own file keeps them for the tools and tests. FLAGS sets the
# block header's flags byte (the leak detector's switches). PASSWORD protects the block: the
# unit and procedure names are enciphered under it, and the component asks the module's
# password handlers for it before it shows them.

set(QUILLORY_HOST_BUILD ${CMAKE_SOURCE_DIR}/build/native CACHE PATH "The native build that makes the host tools")
set(QUILLORY_VXDATA_BUILDER ${QUILLORY_HOST_BUILD}/tools/vxdata/vxdata-builder)
set(QUILLORY_BINUTILS_PREFIX i686-w64-mingw32-)

# The native build knows when the tool is out of date; it is asked at every build, one job
# at a time, as it runs inside a job of this build (tools/build.sh builds it beforehand with
# the same job cap as the rest).
if(NOT TARGET vxdata_builder_host)
  add_custom_target(vxdata_builder_host
    COMMAND sh -c "[ -f '${QUILLORY_HOST_BUILD}/CMakeCache.txt' ] || cmake -S '${CMAKE_SOURCE_DIR}' -B '${QUILLORY_HOST_BUILD}' -G Ninja >/dev/null"
    COMMAND cmake --build ${QUILLORY_HOST_BUILD} --target vxdata-builder --parallel 1
    BYPRODUCTS ${QUILLORY_VXDATA_BUILDER}
    COMMENT "Checking the host tool vxdata-builder"
    USES_TERMINAL VERBATIM)
endif()

function(quillory_option_block target)
  cmake_parse_arguments(B "" "STRIPPED;FLAGS;PASSWORD" "" ${ARGN})
  set(unmarked ${target}Unmarked)
  get_target_property(sources ${target} SOURCES)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_target_property(includes ${target} INCLUDE_DIRECTORIES)
  get_target_property(linkOptions ${target} LINK_OPTIONS)
  get_target_property(gui ${target} WIN32_EXECUTABLE)
  get_target_property(byHand ${target} EXCLUDE_FROM_ALL)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    add_library(${unmarked} SHARED ${sources})
    # Both links must place the code alike: the linker would choose a library's base
    # from its file's path, and the export table names the file.
    get_target_property(prefix ${target} PREFIX)
    if(NOT prefix STREQUAL "prefix-NOTFOUND")
      set_target_properties(${unmarked} PROPERTIES PREFIX "${prefix}")
    endif()
    set_target_properties(${unmarked} PROPERTIES OUTPUT_NAME ${target})
    target_link_options(${target} PRIVATE -Wl,--disable-auto-image-base)
    target_link_options(${unmarked} PRIVATE -Wl,--disable-auto-image-base)
  else()
    add_executable(${unmarked} ${sources})
  endif()
  if(linkOptions)
    target_link_options(${unmarked} PRIVATE ${linkOptions})
  endif()
  if(byHand)
    set_target_properties(${unmarked} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${unmarked} PRIVATE ${libraries})
  if(includes)
    target_include_directories(${unmarked} PRIVATE ${includes})
  endif()
  if(linkOptions)
    target_link_options(${unmarked} PRIVATE ${linkOptions})
  endif()
  set_target_properties(${unmarked} PROPERTIES WIN32_EXECUTABLE "${gui}"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/unmarked
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/unmarked)

  set(block ${CMAKE_CURRENT_BINARY_DIR}/${target}.vxdata)
  set(blockArguments)
  if(B_FLAGS)
    list(APPEND blockArguments --flags ${B_FLAGS})
  endif()
  if(B_PASSWORD)
    list(APPEND blockArguments --password ${B_PASSWORD})
  endif()
  add_custom_command(OUTPUT ${block}
    COMMAND ${QUILLORY_VXDATA_BUILDER} --program $<TARGET_FILE:${unmarked}> --output ${block}
            --tools ${QUILLORY_BINUTILS_PREFIX} --component ${CMAKE_SOURCE_DIR}/exceptions ${blockArguments}
    DEPENDS ${unmarked} vxdata_builder_host ${QUILLORY_VXDATA_BUILDER}
    COMMENT "Writing the option block of ${target}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.vxdata.rc)
  # Written only when its text changes: a newer file would recompile the resource and
  # relink the program at every configure.
  file(CONFIGURE OUTPUT ${rc} CONTENT "VXDATA RCDATA \"${block}\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${block})
  target_sources(${target} PRIVATE ${rc})

  set(check ${QUILLORY_VXDATA_BUILDER} --tools ${QUILLORY_BINUTILS_PREFIX} --same-code $<TARGET_FILE:${unmarked}>)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${check} $<TARGET_FILE:${target}>)
  if(B_STRIPPED)
    get_filename_component(stripped_dir ${B_STRIPPED} DIRECTORY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stripped_dir}
      COMMAND ${QUILLORY_BINUTILS_PREFIX}strip --strip-debug -o ${B_STRIPPED} $<TARGET_FILE:${target}>
      COMMAND ${check} ${B_STRIPPED})
  endif()
endfunction()
