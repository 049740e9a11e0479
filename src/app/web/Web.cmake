# The browser build of the program: tarnwick.js and tarnwick.wasm, the page that starts them and the files
# the game reads (the scene data and the UI font, packed into tarnwick.data), all in build/web/site.
set(TW_WEB_SITE "${CMAKE_BINARY_DIR}/site")
set(web "${CMAKE_CURRENT_SOURCE_DIR}/web")
target_sources(tarnwick PRIVATE "${web}/PageProbe.cpp")
set_target_properties(tarnwick PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${TW_WEB_SITE}")
set(font "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
target_link_options(tarnwick PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  -sEXIT_RUNTIME=0
  -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=ccall"
  # SDL's browser audio resumes its sound on the first touch, click or key through these.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-functions.txt"
  "--pre-js=${web}/pre.js"
  "--preload-file=${PROJECT_SOURCE_DIR}/content@/content"
  "--exclude-file=${PROJECT_SOURCE_DIR}/content/scenarios"
  "--preload-file=${font}@${font}")
set_property(TARGET tarnwick APPEND PROPERTY LINK_DEPENDS "${web}/pre.js")
configure_file("${web}/index.html" "${TW_WEB_SITE}/index.html" COPYONLY)
