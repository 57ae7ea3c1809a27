# Game code's literals are Shift-JIS (CP932) bytes, identical to the data files. gcc converts them itself
# (-fexec-charset=CP932). clang only writes UTF-8 literals: for clang, the game's sources and headers that
# hold non-ASCII literals are rewritten into ${KALDO_CP932_DIR} with that text as CP932 octal escapes
# (tools/charset/cp932lit), and those copies are compiled; every other file compiles from the tree. Either
# way the same bytes come out (tests/charset checks them).
set(KALDO_CP932_DIR ${CMAKE_BINARY_DIR}/cp932)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KALDO_REWRITE_LITERALS OFF)
else()
  set(KALDO_REWRITE_LITERALS ON)
endif()

if(KALDO_REWRITE_LITERALS)
  # The tool is needed while configuring, to choose the copies, so it is built here and not as a target.
  set(cp932lit ${CMAKE_BINARY_DIR}/cp932lit)
  set(tool_srcs ${CMAKE_SOURCE_DIR}/tools/charset/cp932lit.cpp ${CMAKE_SOURCE_DIR}/tools/charset/cp932_literals.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tool_srcs}
               ${CMAKE_SOURCE_DIR}/tools/charset/cp932_literals.h)
  set(stale FALSE)
  if(NOT EXISTS ${cp932lit})
    set(stale TRUE)
  endif()
  foreach(s ${tool_srcs} ${CMAKE_SOURCE_DIR}/tools/charset/cp932_literals.h)
    if(${s} IS_NEWER_THAN ${cp932lit})
      set(stale TRUE)
    endif()
  endforeach()
  if(stale)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O2 -I${CMAKE_SOURCE_DIR} ${tool_srcs} -o ${cp932lit}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(rc)
      message(FATAL_ERROR "kaldo: literal rewriter \"${cp932lit}\": does not build: ${err}")
    endif()
  endif()

  # Every game-side file; the tool picks those that need a copy.
  set(game_files)
  foreach(dir shell skinmesh sound effect battle scenes tests bench tools/shots fuzz)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND game_files ${found})
  endforeach()
  set(chosen_list ${KALDO_CP932_DIR}/copies.txt)
  file(MAKE_DIRECTORY ${KALDO_CP932_DIR})
  execute_process(COMMAND ${cp932lit} --choose ${chosen_list} ${game_files} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc)
    string(STRIP "${err}" err)
    message(FATAL_ERROR "kaldo: literal rewrite: ${err}")
  endif()
  # The build rewrites the list when an edit changes the choice, which makes the next build configure again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${chosen_list})
  file(STRINGS ${chosen_list} KALDO_CP932_COPIES)
  set(check_stamp ${KALDO_CP932_DIR}/copies.stamp)
  add_custom_command(OUTPUT ${check_stamp}
    COMMAND ${cp932lit} --check ${chosen_list} ${check_stamp} ${game_files}
    DEPENDS ${cp932lit} ${game_files} VERBATIM)

  # The copied headers, rewritten once for all game targets.
  set(rewritten_headers)
  foreach(f ${KALDO_CP932_COPIES})
    if(f MATCHES "\\.h$")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      cmake_path(GET rel PARENT_PATH reldir)
      add_custom_command(OUTPUT ${KALDO_CP932_DIR}/${rel}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KALDO_CP932_DIR}/${reldir}
        COMMAND ${cp932lit} ${f} ${KALDO_CP932_DIR}/${rel}
        DEPENDS ${cp932lit} ${f} VERBATIM)
      list(APPEND rewritten_headers ${KALDO_CP932_DIR}/${rel})
    endif()
  endforeach()
  add_custom_target(kaldo_cp932_headers DEPENDS ${rewritten_headers} ${check_stamp})
endif()

# Makes `target` compile its sources with Shift-JIS literals.
function(kaldo_game_charset target)
  if(NOT KALDO_REWRITE_LITERALS)
    target_compile_options(${target} PRIVATE -fexec-charset=CP932)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(rewritten)
  foreach(s ${srcs})
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${srcdir} NORMALIZE OUTPUT_VARIABLE abs)
    if(NOT abs IN_LIST KALDO_CP932_COPIES OR NOT abs MATCHES "\\.cpp$")
      list(APPEND rewritten ${s})
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    set(out ${KALDO_CP932_DIR}/${rel})
    # One rule per output in a folder, however many targets compile the source.
    get_property(done DIRECTORY PROPERTY KALDO_CP932_OUTPUTS)
    if(NOT out IN_LIST done)
      cmake_path(GET out PARENT_PATH outdir)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
        COMMAND ${cp932lit} ${abs} ${out}
        DEPENDS ${cp932lit} ${abs} VERBATIM)
      set_property(DIRECTORY APPEND PROPERTY KALDO_CP932_OUTPUTS ${out})
    endif()
    list(APPEND rewritten ${out})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${rewritten})
  # Copied headers are found before the tree's; the folder-relative includes stay within one side (the tool
  # copies such files together).
  target_include_directories(${target} BEFORE PRIVATE ${KALDO_CP932_DIR})
  add_dependencies(${target} kaldo_cp932_headers)
endfunction()
