# The browser edition (emcmake): the program's layers and the browser's host, linked to
# tonalvia.js + tonalvia.wasm, which web/index.html and web/tonalvia.js load. ./web.sh builds it
# and puts the static site together.

# Asyncify lets the program's blocking waits return to the browser; the program ends by throwing
# ProgramEnd, so C++ exceptions stay on (emcc leaves them off unless asked), in every library:
# the layers above are defined before this file is read.
add_compile_options(-fexceptions)
foreach(layer tonalvia_console tonalvia_core tonalvia_sections)
  target_compile_options(${layer} PRIVATE -fexceptions)
endforeach()

# The media library without its PNG file writer: the page makes its screenshots itself.
add_library(tonalvia_media STATIC src/media/synthesizer.cpp src/media/wav_file.cpp)
target_include_directories(tonalvia_media PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tonalvia_media PUBLIC tonalvia_console)

add_library(tonalvia_web_host STATIC src/host/web/web_host.cpp src/host/web/browser_keys.cpp
                                     src/host/web/sound_clock.cpp src/host/web/png_stream.cpp)
target_link_libraries(tonalvia_web_host PUBLIC tonalvia_console tonalvia_media)

add_executable(tonalvia app/web_main.cpp)
target_link_libraries(tonalvia PRIVATE tonalvia_web_host tonalvia_core)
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
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_tonalvia_key_down\",\"_tonalvia_key_up\",\"_tonalvia_png_scanlines\",\"_tonalvia_png_file\",\"_tonalvia_png_size\",\"_malloc\",\"_free\",\"_tonalvia_hold\"]"
  "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"ccall\",\"FS\",\"HEAPU8\",\"HEAPF32\"]"
  --js-library ${web_library})
set_property(TARGET tonalvia APPEND PROPERTY LINK_DEPENDS ${web_library})
set_target_properties(tonalvia PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                                          OUTPUT_NAME tonalvia-program SUFFIX ".js")
