# The web build (emscripten, configured through emcmake by scripts/build-web.sh): the logic, the
# headless platform and the replay tool for Node (quorvelin-replay.js), on the libraries that
# scripts/build-deps.sh web built into build-web/deps.
set(QV_WEB_DEPS ${CMAKE_SOURCE_DIR}/build-web/deps CACHE PATH "Libraries built by scripts/build-deps.sh web")
if(NOT EXISTS ${QV_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "no libraries in ${QV_WEB_DEPS}: run scripts/build-deps.sh web first")
endif()

# Run-time failures are C++ exceptions caught by the frame loop: catching must be on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(qv_web_deps INTERFACE)
target_include_directories(qv_web_deps INTERFACE ${QV_WEB_DEPS}/include ${QV_WEB_DEPS}/include/SDL2
  ${QV_WEB_DEPS}/include/freetype2)
target_compile_definitions(qv_web_deps INTERFACE LIBARCHIVE_STATIC)
foreach(lib SDL2_image SDL2 freetype archive samplerate gif png16 jpeg z)
  target_link_libraries(qv_web_deps INTERFACE ${QV_WEB_DEPS}/lib/lib${lib}.a)
endforeach()

# Outside services without a libc form here: the code page 932 codec by table instead of iconv,
# the bundled face instead of fontconfig's choice.
add_library(quorvelin_text_codec STATIC src/platform/codec/utf8_check.cpp src/platform/codec/cp932_table_codec.cpp
  src/platform/web/web_codec.cpp)
target_include_directories(quorvelin_text_codec PUBLIC src)
file(GLOB QV_POSIX_SOURCES CONFIGURE_DEPENDS src/platform/posix/*.cpp)
list(FILTER QV_POSIX_SOURCES EXCLUDE REGEX "/iconv_codec\\.cpp$")
add_library(quorvelin_posix STATIC ${QV_POSIX_SOURCES})
target_include_directories(quorvelin_posix PUBLIC src)
target_link_libraries(quorvelin_posix PUBLIC quorvelin_text_codec)

qv_logic_library(quorvelin_text_codec)

add_library(quorvelin_archive STATIC ${QV_ARCHIVE_SOURCES})
target_link_libraries(quorvelin_archive PUBLIC quorvelin_posix qv_web_deps)

list(FILTER QV_COMMON_SOURCES EXCLUDE REGEX "/face_lookup\\.cpp$")
add_library(quorvelin_common STATIC ${QV_COMMON_SOURCES} src/platform/web/bundled_face.cpp)
target_link_libraries(quorvelin_common PUBLIC quorvelin_logic qv_web_deps)

file(GLOB QV_HEADLESS_SOURCES CONFIGURE_DEPENDS src/platform/headless/*.cpp src/platform/memory/*.cpp)
add_library(quorvelin_headless STATIC ${QV_HEADLESS_SOURCES})
target_link_libraries(quorvelin_headless PUBLIC quorvelin_common quorvelin_logic quorvelin_archive quorvelin_posix)

qv_session_libraries()

# The replay tool for Node: the real file system through Node's, the exit status kept.
add_executable(quorvelin-replay src/app/replay.cpp)
target_link_libraries(quorvelin-replay PRIVATE quorvelin_record quorvelin_json quorvelin_headless quorvelin_logic)
target_link_options(quorvelin-replay PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)

# The player in the page: the turns sleep through Asyncify, so the frame loop stays the
# desktop's loop; the page (web/) supplies dialogs, files and storage.
add_library(quorvelin_web STATIC src/platform/web/web_platform.cpp src/platform/sdl/sdl_keys.cpp
  src/platform/sdl/sdl_key_names.cpp src/platform/sdl/sdl_pad.cpp src/platform/sdl/action_keys.cpp)
target_link_libraries(quorvelin_web PUBLIC quorvelin_headless quorvelin_logic qv_web_deps)
add_executable(quorvelin src/app/web_page.cpp)
target_link_libraries(quorvelin PRIVATE quorvelin_web quorvelin_record quorvelin_json quorvelin_headless quorvelin_logic)
target_link_options(quorvelin PRIVATE -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','callMain','UTF8ToString']"
  # SDL's Web Audio output calls these library helpers, which are not linked unless asked for.
  # (read from a file: their names begin with a dollar sign, which the shell would take)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-functions.json)
