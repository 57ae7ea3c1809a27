# Game code's literals are Shift-JIS (CP932) bytes, identical to the data files. gcc converts them itself
# (-fexec-charset=CP932); clang only writes UTF-8 literals, so for clang every game source and header is
# first rewritten into ${KALDO_CP932_DIR} with its literals' non-ASCII text as CP932 octal escapes
# (tools/charset/cp932lit), and the rewritten copies are compiled. Either way the same bytes come out
# (tests/charset checks them).
set(KALDO_CP932_DIR ${CMAKE_BINARY_DIR}/cp932)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KALDO_REWRITE_LITERALS OFF)
else()
  set(KALDO_REWRITE_LITERALS ON)
endif()

if(KALDO_REWRITE_LITERALS)
  add_executable(cp932lit ${CMAKE_SOURCE_DIR}/tools/charset/cp932lit.cpp)
  # Every header of game code, rewritten once for all game targets.
  set(_kaldo_cp932_headers)
  foreach(dir shell skinmesh sound effect battle scenes tests bench tools fuzz)
    file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(h ${hdrs})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
      add_custom_command(OUTPUT ${KALDO_CP932_DIR}/${rel}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KALDO_CP932_DIR}/${dir}
        COMMAND cp932lit ${h} ${KALDO_CP932_DIR}/${rel}
        DEPENDS cp932lit ${h} VERBATIM)
      list(APPEND _kaldo_cp932_headers ${KALDO_CP932_DIR}/${rel})
    endforeach()
  endforeach()
  add_custom_target(kaldo_cp932_headers DEPENDS ${_kaldo_cp932_headers})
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
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(NOT abs MATCHES "\\.cpp$" OR rel MATCHES "^\\.\\./" OR rel MATCHES "^platform/")
      list(APPEND rewritten ${s})
      continue()
    endif()
    set(out ${KALDO_CP932_DIR}/${rel})
    # One rule per output in a folder, however many targets compile the source.
    get_property(done DIRECTORY PROPERTY KALDO_CP932_OUTPUTS)
    if(NOT out IN_LIST done)
      cmake_path(GET out PARENT_PATH outdir)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
        COMMAND cp932lit ${abs} ${out}
        DEPENDS cp932lit ${abs} VERBATIM)
      set_property(DIRECTORY APPEND PROPERTY KALDO_CP932_OUTPUTS ${out})
    endif()
    list(APPEND rewritten ${out})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${rewritten})
  target_include_directories(${target} BEFORE PRIVATE ${KALDO_CP932_DIR})
  add_dependencies(${target} kaldo_cp932_headers)
endfunction()
