# Builds the page into RAMU_FRONTEND_DIR, then the compressed asset table the host embeds.
file(GLOB_RECURSE RAMU_PAGE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/app/* ${CMAKE_SOURCE_DIR}/tools/*.js)
set(RAMU_PAGE_LIBRARIES
    ${CMAKE_SOURCE_DIR}/package-lock.json)

add_custom_command(
  OUTPUT ${RAMU_FRONTEND_DIR}/index.html
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/build-page.js ${CMAKE_SOURCE_DIR} ${RAMU_FRONTEND_DIR}
  DEPENDS ${RAMU_PAGE_SOURCES} ${RAMU_PAGE_LIBRARIES}
  COMMENT "Assembling the page"
  VERBATIM)

set(RAMU_FRONTEND_FILES ${RAMU_FRONTEND_DIR}/index.html)

set(RAMU_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${RAMU_GENERATED_DIR}/asset_table_data.cpp ${RAMU_GENERATED_DIR}/assets.br.bin
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/gen-asset-table.js ${RAMU_FRONTEND_DIR} ${RAMU_GENERATED_DIR}
  DEPENDS ${RAMU_FRONTEND_FILES} ${CMAKE_SOURCE_DIR}/tools/gen-asset-table.js
  COMMENT "Compressing the front-end into the asset table"
  VERBATIM)
add_custom_target(frontend DEPENDS ${RAMU_GENERATED_DIR}/asset_table_data.cpp)
