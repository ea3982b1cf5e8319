# The browser edition (emcmake): the program's layers and the browser's host, linked to
# tonalvia.js + tonalvia.wasm, which web/index.html and web/tonalvia.js load. ./web.sh builds it
# and puts the static site together.

# Asyncify lets the program's blocking waits return to the browser; the program ends by throwing
# ProgramEnd, so C++ exceptions stay on.
add_compile_options(-fexceptions)

add_library(tonalvia_web_host STATIC src/host/web/web_host.cpp src/host/web/browser_keys.cpp
                                     src/host/web/sound_clock.cpp)
target_link_libraries(tonalvia_web_host PUBLIC tonalvia_core)

add_executable(tonalvia app/web_main.cpp)
target_link_libraries(tonalvia PRIVATE tonalvia_web_host)
set(web_library ${PROJECT_SOURCE_DIR}/web/library_tonalvia.js)
target_link_options(tonalvia PRIVATE
  -fexceptions
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=[\"tonalvia_js_sleep\"]"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sINITIAL_MEMORY=16777216
  -sTOTAL_STACK=1048576
  -sMODULARIZE -sEXPORT_NAME=TonalviaModule
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sFILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_tonalvia_key_down\",\"_tonalvia_key_up\",\"_tonalvia_hold\"]"
  "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"ccall\",\"FS\",\"HEAPU8\",\"HEAPF32\"]"
  --js-library ${web_library})
set_property(TARGET tonalvia APPEND PROPERTY LINK_DEPENDS ${web_library})
set_target_properties(tonalvia PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                                          OUTPUT_NAME tonalvia-program SUFFIX ".js")
