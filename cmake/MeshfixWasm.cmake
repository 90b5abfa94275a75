# The STL reduction's mesh analyser compiled to WebAssembly: the classic script factory "createMeshFixCore"
# ("meshfix-core.js" with "meshfix-core.wasm" beside it), which the add-on's worker loads with importScripts.
# Uses the pipeline's emscripten settings and header folder (cmake/Wasm.cmake); Eigen comes from its own folder.
# Sets MESHFIX_WASM_FILES to the two outputs.
set(MESHFIX_WASM_OUT ${RAMU_FRONTEND_DIR}/addons/import_STLminify/vendor/meshfix-wasm)
set(MESHFIX_WASM_SOURCES ${MESHFIX_CORE_SOURCES} ${CMAKE_SOURCE_DIR}/addons/import_STLminify/core/bindings.cpp)

ramu_wasm_objects(MESHFIX_WASM_OBJECTS "${MESHFIX_WASM_SOURCES}"
                  -isystem /usr/include/eigen3 -I${CMAKE_SOURCE_DIR}/addons/import_STLminify/core)

# 32 MiB at start, growing on demand up to 2 GiB; the worker writes and reads files in the in-memory FS.
set(MESHFIX_WASM_FILES ${MESHFIX_WASM_OUT}/meshfix-core.js ${MESHFIX_WASM_OUT}/meshfix-core.wasm)
add_custom_command(
  OUTPUT ${MESHFIX_WASM_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MESHFIX_WASM_OUT}
  COMMAND ${RAMU_EMXX_COMMAND} -O2 -fwasm-exceptions --bind ${MESHFIX_WASM_OBJECTS}
          -sMODULARIZE=1 -sEXPORT_NAME=createMeshFixCore -sENVIRONMENT=web,worker
          -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648
          -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS
          -o ${MESHFIX_WASM_OUT}/meshfix-core.js
  DEPENDS ${MESHFIX_WASM_OBJECTS}
  COMMENT "WebAssembly: linking meshfix-core.js and meshfix-core.wasm"
  VERBATIM)
