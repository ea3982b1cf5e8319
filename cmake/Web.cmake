# The browser edition (emcmake): the program's layers and the browser's host, linked to
# tonalvia-program.js + tonalvia-program.wasm, which the program's worker (web/bridge.js) loads.
# ./web.sh builds it and puts the static site together.

# Asyncify lets the program's blocking waits return to the browser; the program ends by throwing
# ProgramEnd, so C++ exceptions stay on (emcc leaves them off unless asked), in every library:
# the layers are defined before this file is read.
add_compile_options(-fexceptions)
foreach(layer tonalvia_console tonalvia_media tonalvia_core tonalvia_sections tonalvia_program
              tonalvia_web_parts)
  target_compile_options(${layer} PRIVATE -fexceptions)
endforeach()

# The browser's host: its parts that need no browser (tonalvia_web_parts, CMakeLists.txt) and the
# host itself.
tonalvia_library(tonalvia_web_host host/web web_host.cpp)
target_link_libraries(tonalvia_web_host PUBLIC tonalvia_web_parts tonalvia_console tonalvia_media)

add_executable(tonalvia app/web_main.cpp)
target_link_libraries(tonalvia PRIVATE tonalvia_web_host tonalvia_program)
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
  -sENVIRONMENT=worker
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_tonalvia_key_down\",\"_tonalvia_key_up\",\"_tonalvia_png_scanlines\",\"_tonalvia_png_file\",\"_tonalvia_png_size\",\"_malloc\",\"_free\",\"_tonalvia_hold\",\"_tonalvia_facts\",\"_tonalvia_key_table\",\"_tonalvia_wav_header\",\"_tonalvia_file_stamp\",\"_tonalvia_results_header\",\"_tonalvia_recording_knows\",\"_tonalvia_recording_render\"]"
  "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"UTF8ToString\"]"
  --js-library ${web_library})
set_property(TARGET tonalvia APPEND PROPERTY LINK_DEPENDS ${web_library})
set_target_properties(tonalvia PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                                          OUTPUT_NAME tonalvia-program SUFFIX ".js")
