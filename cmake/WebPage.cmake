# The offline web page (web/, scripts/build-web): the MAC library compiled
# to WebAssembly with Debian's emscripten, built into <build>/web and
# installed under share/macformatter/web. On by default where em++ is found,
# except in the sanitizer and fuzzing builds, whose flags the page's own
# build does not take.
find_program(MACFORMATTER_EMXX em++)
if(MACFORMATTER_EMXX AND NOT MACFORMATTER_SANITIZE AND NOT MACFORMATTER_BUILD_FUZZ)
  set(macformatter_web_default ON)
else()
  set(macformatter_web_default OFF)
endif()
option(MACFORMATTER_BUILD_WEB "Build the offline web page (needs emscripten)" ${macformatter_web_default})
set(MACFORMATTER_IEEE_DATA /usr/share/ieee-data CACHE PATH "Folder of the IEEE registry CSV files the web page's vendors come from")

if(MACFORMATTER_BUILD_WEB)
  if(NOT MACFORMATTER_EMXX)
    message(FATAL_ERROR "MACFORMATTER_BUILD_WEB needs em++ (Debian's emscripten; scripts/install-deps)")
  endif()
  # scripts/build-web keeps its own builds in web-build and is quick when
  # nothing changed, so it runs with every build.
  add_custom_target(web_page ALL
    COMMAND ${CMAKE_COMMAND} -E env MACFORMATTER_IEEE_DATA=${MACFORMATTER_IEEE_DATA}
            bash ${PROJECT_SOURCE_DIR}/scripts/build-web ${PROJECT_BINARY_DIR}/web
    COMMENT "Web page in ${PROJECT_BINARY_DIR}/web"
    VERBATIM)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/macformatter/web)
endif()
