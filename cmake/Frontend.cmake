# Builds the page into RAMU_FRONTEND_DIR, then the compressed asset table the host embeds.
file(GLOB_RECURSE RAMU_PAGE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/app/* ${CMAKE_SOURCE_DIR}/addons/*.js ${CMAKE_SOURCE_DIR}/tools/*.js)
set(RAMU_PAGE_LIBRARIES
    ${CMAKE_SOURCE_DIR}/package-lock.json)

add_custom_command(
  OUTPUT ${RAMU_FRONTEND_DIR}/index.html
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/build-page.js ${CMAKE_SOURCE_DIR} ${RAMU_FRONTEND_DIR}
  DEPENDS ${RAMU_PAGE_SOURCES} ${RAMU_PAGE_LIBRARIES}
  COMMENT "Assembling the page"
  VERBATIM)

# Files the page loads by address rather than inline: copied as they are.
set(RAMU_ADDON_FILES addons/VER_aviradazuruv/js/ramumanifold.js addons/import_STLminify/vendor/meshfix-wasm/worker.js)
set(RAMU_FRONTEND_FILES ${RAMU_FRONTEND_DIR}/index.html)
foreach(file ${RAMU_ADDON_FILES})
  add_custom_command(
    OUTPUT ${RAMU_FRONTEND_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${file} ${RAMU_FRONTEND_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND RAMU_FRONTEND_FILES ${RAMU_FRONTEND_DIR}/${file})
endforeach()

# The language switch's locale files, generated from the built-in record and the translation tables.
file(GLOB RAMU_LOCALE_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/ui/locales/*.json)
file(GLOB RAMU_LOCALE_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/locales/*.js)
set(RAMU_LOCALE_STAMP ${CMAKE_BINARY_DIR}/locales.stamp)
add_custom_command(
  OUTPUT ${RAMU_LOCALE_STAMP}
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/gen-locales.js ${CMAKE_SOURCE_DIR} ${RAMU_FRONTEND_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RAMU_LOCALE_STAMP}
  DEPENDS ${RAMU_LOCALE_TABLES} ${RAMU_LOCALE_TOOLS} ${CMAKE_SOURCE_DIR}/tools/gen-locales.js
          ${CMAKE_SOURCE_DIR}/app/ui/locale-vintral-de.json ${CMAKE_SOURCE_DIR}/app/core/maker-types.js
  COMMENT "Writing the locale files"
  VERBATIM)
list(APPEND RAMU_FRONTEND_FILES ${RAMU_LOCALE_STAMP})

include(cmake/Wasm.cmake)
list(APPEND RAMU_FRONTEND_FILES ${RAMU_WASM_FILES})
include(cmake/MeshfixWasm.cmake)
list(APPEND RAMU_FRONTEND_FILES ${MESHFIX_WASM_FILES})

set(RAMU_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${RAMU_GENERATED_DIR}/asset_table_data.cpp ${RAMU_GENERATED_DIR}/assets.br.bin
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/gen-asset-table.js ${RAMU_FRONTEND_DIR} ${RAMU_GENERATED_DIR}
  DEPENDS ${RAMU_FRONTEND_FILES} ${CMAKE_SOURCE_DIR}/tools/gen-asset-table.js
  COMMENT "Compressing the front-end into the asset table"
  VERBATIM)
add_custom_target(frontend DEPENDS ${RAMU_GENERATED_DIR}/asset_table_data.cpp)
