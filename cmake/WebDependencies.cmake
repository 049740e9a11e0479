# The browser build's libraries, under the same target names as the desktop's Debian packages, so every
# CMakeLists.txt reads alike for both. scripts/web builds SDL2, SDL2_mixer, Bullet, SQLite and FreeType
# for the browser into TW_WEB_DEPS and copies Dear ImGui's sources there; the header-only libraries (JSON,
# fmt, spdlog, glm, CLI11, stb) are the Debian packages' own headers.
set(TW_WEB_DEPS "" CACHE PATH "The browser build's libraries (scripts/web builds them)")
if(NOT TW_WEB_DEPS OR NOT EXISTS "${TW_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "the browser build needs TW_WEB_DEPS, the libraries scripts/web builds")
endif()

# Header-only packages: their folders alone, so no other system header is found instead of Emscripten's.
set(TW_WEB_HEADERS "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${TW_WEB_HEADERS}")
foreach(folder nlohmann glm fmt spdlog CLI stb)
  if(NOT EXISTS "/usr/include/${folder}")
    message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/setup installs it")
  endif()
  file(CREATE_LINK "/usr/include/${folder}" "${TW_WEB_HEADERS}/${folder}" SYMBOLIC)
endforeach()

function(tw_web_interface name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFINES;LINK_OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
  endif()
  if(ARG_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
  endif()
  if(ARG_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
  endif()
  if(ARG_LINK_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${ARG_LINK_OPTIONS}")
  endif()
endfunction()

set(lib "${TW_WEB_DEPS}/lib")
# No threads in the browser build: the game's stored writes run on the frame loop there.
tw_web_interface(Threads::Threads)
tw_web_interface(nlohmann_json::nlohmann_json INCLUDES "${TW_WEB_HEADERS}")
tw_web_interface(fmt::fmt INCLUDES "${TW_WEB_HEADERS}" DEFINES FMT_HEADER_ONLY)
tw_web_interface(spdlog::spdlog INCLUDES "${TW_WEB_HEADERS}" DEFINES "SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
tw_web_interface(glm::glm INCLUDES "${TW_WEB_HEADERS}")
tw_web_interface(CLI11::CLI11 INCLUDES "${TW_WEB_HEADERS}")
tw_web_interface(SQLite::SQLite3 INCLUDES "${TW_WEB_DEPS}/include" LIBS "${lib}/libsqlite3.a")
tw_web_interface(PkgConfig::BULLET INCLUDES "${TW_WEB_DEPS}/include/bullet"
                 LIBS "${lib}/libBulletDynamics.a;${lib}/libBulletCollision.a;${lib}/libLinearMath.a")
tw_web_interface(PkgConfig::SDL2 INCLUDES "${TW_WEB_DEPS}/include/SDL2" LIBS "${lib}/libSDL2.a")
tw_web_interface(PkgConfig::SDL2_MIXER INCLUDES "${TW_WEB_DEPS}/include/SDL2"
                 LIBS "${lib}/libSDL2_mixer.a;PkgConfig::SDL2")
# WebGL 2 comes with the browser: no loader, only the OpenGL ES 3 headers Emscripten has.
tw_web_interface(PkgConfig::EPOXY LINK_OPTIONS "-sUSE_WEBGL2=1;-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
tw_web_interface(PkgConfig::FREETYPE INCLUDES "${TW_WEB_DEPS}/include/freetype2" LIBS "${lib}/libfreetype.a")

# stb_image_write's code, which Debian's libstb carries on the desktop.
set(stb_source "${CMAKE_BINARY_DIR}/web-stb/stb_image_write.c")
file(WRITE "${stb_source}.in" "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
configure_file("${stb_source}.in" "${stb_source}" COPYONLY)
add_library(tw_web_stb STATIC "${stb_source}")
target_include_directories(tw_web_stb SYSTEM PUBLIC "${TW_WEB_HEADERS}/stb")
add_library(PkgConfig::STB ALIAS tw_web_stb)

# Dear ImGui with its SDL2 and OpenGL ES 3 back ends and FreeType glyphs, as Debian's libimgui has them.
set(imgui "${TW_WEB_DEPS}/imgui")
add_library(tw_web_imgui STATIC
  "${imgui}/imgui.cpp" "${imgui}/imgui_draw.cpp" "${imgui}/imgui_tables.cpp" "${imgui}/imgui_widgets.cpp"
  "${imgui}/backends/imgui_impl_sdl.cpp" "${imgui}/backends/imgui_impl_opengl3.cpp"
  "${imgui}/misc/freetype/imgui_freetype.cpp")
target_include_directories(tw_web_imgui SYSTEM PUBLIC "${imgui}" "${imgui}/misc/freetype")
target_compile_definitions(tw_web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3 IMGUI_ENABLE_FREETYPE)
target_link_libraries(tw_web_imgui PUBLIC PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::EPOXY)
add_library(PkgConfig::IMGUI ALIAS tw_web_imgui)

# The standard headers Emscripten's C++ library does not have yet (coroutines, floating-point <charconv>).
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/web-compat")

# The game reports bad data and failed stores by exceptions: the browser build catches them too, with
# WebAssembly's own exceptions (Emscripten's older JavaScript ones cost a call into JavaScript for every
# call that may throw, which made a frame some fifty times slower).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# A routine that waits for another hands over to it by a tail call (the coroutines' symmetric transfer).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
