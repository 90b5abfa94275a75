# The pipeline compiled to WebAssembly with Debian's emscripten: the ES6 module factory "torvane.js" with
# "torvane.wasm" beside it, written into the engine add-on's front-end folder. The sources are those of the
# native targets ramu_kernel and ramu_pipeline, so both builds always compile the same pipeline.
# Sets RAMU_WASM_FILES to the two outputs.
find_program(RAMU_EMXX em++ REQUIRED)

set(RAMU_WASM_DIR ${CMAKE_BINARY_DIR}/wasm)
set(RAMU_WASM_INCLUDE ${RAMU_WASM_DIR}/headers)
set(RAMU_WASM_OUT ${RAMU_FRONTEND_DIR}/addons/VER_aviradazuruv/js)
set(RAMU_WASM_SOURCE_DIR ${CMAKE_SOURCE_DIR}/pipeline/wasm)
# emcc's own tools run under node and need Debian's node modules (acorn).
set(RAMU_EMXX_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${RAMU_EMXX})

add_custom_command(
  OUTPUT ${RAMU_WASM_INCLUDE}/.complete
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/wasm-include.sh ${RAMU_WASM_INCLUDE}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/wasm-include.sh
  COMMENT "Preparing the WebAssembly build's headers (Boost 1.81, CGAL, nlohmann json)"
  VERBATIM)

# WebAssembly cannot switch the FPU's rounding mode, so CGAL must assume round-to-nearest; there is no
# GMP, so exact numbers come from Boost.Multiprecision; CGAL throws in normal operation, so exceptions on;
# nothing fused into one rounding, as in the native build, so that both round alike. Loops the compiler
# vectorizes run on 128-bit lanes, each of which rounds as the scalar code would; the link optimizes across
# the sources (-flto).
set(RAMU_WASM_COMPILE_FLAGS
    -std=c++17 -O3 -msimd128 -flto -DNDEBUG -DCGAL_DISABLE_GMP=1 -DCGAL_ALWAYS_ROUND_TO_NEAREST=1 -fwasm-exceptions -ffp-contract=off
    -Wall -Wextra -Wpedantic -Werror
    -isystem ${RAMU_WASM_INCLUDE}/include -I${CMAKE_SOURCE_DIR}/pipeline)

set(RAMU_WASM_SOURCES ${RAMU_WASM_SOURCE_DIR}/bindings.cpp)
foreach(target ramu_kernel ramu_pipeline)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    list(APPEND RAMU_WASM_SOURCES ${source})
  endforeach()
endforeach()

# Compiles each source into an object under the WebAssembly build folder; extra compile flags after the sources'
# list. Sets <out> to the objects.
function(ramu_wasm_objects out sources)
  set(objects)
  foreach(source ${sources})
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set(object ${RAMU_WASM_DIR}/objects/${relative}.o)
    # Ninja makes an output's folder itself, Makefiles do not.
    cmake_path(GET object PARENT_PATH object_dir)
    file(MAKE_DIRECTORY ${object_dir})
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${RAMU_EMXX_COMMAND} ${RAMU_WASM_COMPILE_FLAGS} ${ARGN} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} ${RAMU_WASM_INCLUDE}/.complete
      DEPFILE ${object}.d
      # The CGAL units take over 1.5 GB each: keep them from piling up on small machines.
      JOB_POOL wasm_compile
      COMMENT "WebAssembly: ${relative}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
ramu_wasm_objects(RAMU_WASM_OBJECTS "${RAMU_WASM_SOURCES}")

cmake_host_system_information(RESULT RAMU_MEMORY_MIB QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR RAMU_WASM_JOBS "${RAMU_MEMORY_MIB} / 3072")
if(RAMU_WASM_JOBS LESS 1)
  set(RAMU_WASM_JOBS 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS wasm_compile=${RAMU_WASM_JOBS})

set(RAMU_WASM_FILES ${RAMU_WASM_OUT}/torvane.js ${RAMU_WASM_OUT}/torvane.wasm)
add_custom_command(
  OUTPUT ${RAMU_WASM_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RAMU_WASM_OUT}
  COMMAND ${RAMU_EMXX_COMMAND} -O3 -flto -fwasm-exceptions --bind ${RAMU_WASM_OBJECTS}
          --pre-js ${RAMU_WASM_SOURCE_DIR}/setup.js
          -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=Torvane -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker
          -o ${RAMU_WASM_OUT}/torvane.js
  DEPENDS ${RAMU_WASM_OBJECTS} ${RAMU_WASM_SOURCE_DIR}/setup.js
  COMMENT "WebAssembly: linking torvane.js and torvane.wasm"
  VERBATIM)
