# The Windows build: the same logic over the Win32 parts, cross-built with
# mingw-w64 and tested under Wine (scripts/test-windows.sh).
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The English texts of po/en.po, as a table: Windows has no gettext.
set(QV_ENGLISH_TEXTS ${CMAKE_BINARY_DIR}/generated/platform/english_texts.inc)
add_custom_command(OUTPUT ${QV_ENGLISH_TEXTS}
  COMMAND ${CMAKE_COMMAND} -DPO=${CMAKE_SOURCE_DIR}/po/en.po -DOUT=${QV_ENGLISH_TEXTS}
          -P ${CMAKE_SOURCE_DIR}/cmake/english_texts.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/po/en.po ${CMAKE_SOURCE_DIR}/cmake/english_texts.cmake VERBATIM)

# The programs' icon, made from the desktop's icons, and their version resources.
find_program(QV_CONVERT convert REQUIRED)
set(QV_ICON ${CMAKE_BINARY_DIR}/generated/quorvelin.ico)
set(QV_ICON_SIZES 16 24 32 48 64 128 256)
set(QV_ICON_PNGS "")
foreach(size ${QV_ICON_SIZES})
  list(APPEND QV_ICON_PNGS ${CMAKE_SOURCE_DIR}/data/icons/${size}x${size}/quorvelin.png)
endforeach()
add_custom_command(OUTPUT ${QV_ICON} COMMAND ${QV_CONVERT} ${QV_ICON_PNGS} ${QV_ICON} DEPENDS ${QV_ICON_PNGS} VERBATIM)
function(qv_program_resources target name description)
  set(QV_RC_NAME ${name})
  set(QV_RC_DESCRIPTION ${description})
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/program.rc.in ${CMAKE_BINARY_DIR}/generated/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/${name}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/generated/${name}.rc PROPERTIES OBJECT_DEPENDS ${QV_ICON})
endfunction()

# The libraries, cross-built from Debian's sources by scripts/build-deps.sh windows.
set(QV_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Where scripts/build-deps.sh windows put the libraries")
list(APPEND CMAKE_FIND_ROOT_PATH ${QV_WINDOWS_DEPS})
function(qv_dep name)
  find_library(QV_LIB_${name} NAMES ${ARGN} PATHS ${QV_WINDOWS_DEPS}/lib NO_DEFAULT_PATH REQUIRED)
  add_library(qv::${name} STATIC IMPORTED)
  set_target_properties(qv::${name} PROPERTIES IMPORTED_LOCATION ${QV_LIB_${name}})
  target_include_directories(qv::${name} INTERFACE ${QV_WINDOWS_DEPS}/include)
endfunction()
qv_dep(z z)
qv_dep(png png16)
qv_dep(jpeg jpeg)
qv_dep(gif gif)
qv_dep(freetype freetype)
qv_dep(archive archive)
qv_dep(samplerate samplerate)
qv_dep(sdl2image SDL2_image)
qv_dep(sdl2main SDL2main)
qv_dep(sdl2 SDL2.dll)
target_include_directories(qv::sdl2 INTERFACE ${QV_WINDOWS_DEPS}/include/SDL2)
target_include_directories(qv::freetype INTERFACE ${QV_WINDOWS_DEPS}/include/freetype2)
target_compile_definitions(qv::archive INTERFACE LIBARCHIVE_STATIC)
target_link_libraries(qv::png INTERFACE qv::z)
target_link_libraries(qv::archive INTERFACE qv::z)
target_link_libraries(qv::freetype INTERFACE qv::z)
target_link_libraries(qv::sdl2image INTERFACE qv::png qv::jpeg qv::sdl2)
target_link_libraries(qv::sdl2 INTERFACE user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32)

# The Win32 services: files, text conversions, folders, the instance mutex,
# the clock, dialogs, the English texts and the MIDI output.
file(GLOB QV_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
list(REMOVE_ITEM QV_WIN32_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/windows/sdl_audio_winmm.cpp)
add_library(quorvelin_win32 STATIC ${QV_WIN32_SOURCES} src/platform/common/midi.cpp src/platform/codec/utf8_check.cpp
  src/platform/posix/hand_over_text.cpp
  src/platform/codec/cp932_table_codec.cpp
  ${QV_ENGLISH_TEXTS})
target_include_directories(quorvelin_win32 PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quorvelin_win32 PUBLIC winmm shell32 ole32 comdlg32 user32 advapi32)

# Game logic, exactly as on Linux; the text codec is the Win32 one.
qv_logic_library(quorvelin_win32)

# Files in memory, for the tests.
add_library(quorvelin_memory STATIC src/platform/memory/memory_files.cpp src/platform/posix/errno_failures.cpp)
target_link_libraries(quorvelin_memory PUBLIC quorvelin_logic)

# The disk with its ZIP and LZH archives opened as read-only folders.
add_library(quorvelin_archive STATIC ${QV_ARCHIVE_SOURCES})
target_link_libraries(quorvelin_archive PUBLIC quorvelin_logic qv::archive)

# Pictures, text and the tune reader, as on Linux; the face is the one beside the program.
list(FILTER QV_COMMON_SOURCES EXCLUDE REGEX "(face_lookup|midi)\\.cpp$")
add_library(quorvelin_common STATIC ${QV_COMMON_SOURCES})
target_link_libraries(quorvelin_common PUBLIC quorvelin_logic qv::sdl2image qv::sdl2 qv::freetype qv::gif qv::samplerate qv::z)

# The headless platform of the replay tool and the tests.
file(GLOB QV_HEADLESS_SOURCES CONFIGURE_DEPENDS src/platform/headless/*.cpp)
add_library(quorvelin_headless STATIC ${QV_HEADLESS_SOURCES})
target_link_libraries(quorvelin_headless PUBLIC quorvelin_common quorvelin_archive quorvelin_memory quorvelin_logic)

qv_session_libraries()

# A console program, as on Linux: its JSON lines go to standard output.
add_executable(quorvelin-replay src/app/replay.cpp)
# SDL2main gives the program the main SDL.h renames.
target_link_libraries(quorvelin-replay PRIVATE mingw32 qv::sdl2main quorvelin_record quorvelin_json quorvelin_headless
  quorvelin_logic)
target_link_options(quorvelin-replay PRIVATE -mconsole)
qv_program_resources(quorvelin-replay quorvelin-replay "Quorvelin replay tool")

# The window, keys, pads and screenshots through SDL as on Linux; sound with
# the tune on the Windows MIDI output (windows/sdl_audio_winmm.cpp).
file(GLOB QV_SDL_SOURCES CONFIGURE_DEPENDS src/platform/sdl/*.cpp)
list(FILTER QV_SDL_SOURCES EXCLUDE REGEX "/(sdl_audio|display_loss)\\.cpp$")
add_library(quorvelin_sdl STATIC ${QV_SDL_SOURCES} src/platform/windows/sdl_audio_winmm.cpp)
target_link_libraries(quorvelin_sdl PUBLIC quorvelin_common quorvelin_archive quorvelin_logic qv::sdl2)

add_library(quorvelin_bind STATIC src/app/bind_command.cpp)
target_link_libraries(quorvelin_bind PUBLIC quorvelin_sdl quorvelin_headless quorvelin_logic)

# quorvelin --export-web: a game as a static site, from the built page.
add_library(quorvelin_export STATIC src/app/web_export.cpp)
target_link_libraries(quorvelin_export PUBLIC quorvelin_json quorvelin_headless quorvelin_logic)

# The player: a Windows program without a console.
add_executable(quorvelin WIN32 src/app/main.cpp)
qv_program_resources(quorvelin quorvelin "Quorvelin, a player of side-view action games")
target_link_libraries(quorvelin PRIVATE mingw32 qv::sdl2main quorvelin_export quorvelin_bind quorvelin_record
  quorvelin_sdl quorvelin_headless quorvelin_logic)

# What the programs find beside them: system\, the sample games, the text face and SDL2.dll.
find_file(QV_TEXT_FACE ipagp.ttf PATHS /usr/share/fonts/opentype/ipafont-gothic NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_custom_target(program_files ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/system ${CMAKE_BINARY_DIR}/system
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/games ${CMAKE_BINARY_DIR}/games
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_TEXT_FACE} ${CMAKE_BINARY_DIR}/fonts/ipagp.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_TEXT_FACE} ${CMAKE_BINARY_DIR}/tests/fonts/ipagp.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_WINDOWS_DEPS}/bin/SDL2.dll ${CMAKE_BINARY_DIR}/SDL2.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_WINDOWS_DEPS}/bin/SDL2.dll ${CMAKE_BINARY_DIR}/tests/SDL2.dll)

if(QV_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian ships in libgtest-dev, built with the same compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_custom_target(windows_tests)
  # One test program per folder, as on Linux; sdl/ drives an X display and is the Linux window's,
  # alloc/ counts the heap through the GNU C library's own entry points; docs/ checks the repository's
  # documents against its sources and runs their shell examples, the same on every platform.
  set(QV_TEST_SUPPORT ${CMAKE_SOURCE_DIR}/tests/support/test_support.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_game.cpp)
  file(GLOB QV_TEST_DIRS LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(dir ${QV_TEST_DIRS})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/${dir} OR dir MATCHES "^(fixtures|support|sdl|fuzz_regressions|alloc|docs)$")
      continue()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    add_executable(test_${dir} ${sources} ${QV_TEST_SUPPORT})
    target_include_directories(test_${dir} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(test_${dir} PRIVATE quorvelin_record quorvelin_json quorvelin_headless quorvelin_logic gtest_main)
    if(dir STREQUAL "app")
      target_link_libraries(test_${dir} PRIVATE quorvelin_export)
    endif()
    target_compile_definitions(test_${dir} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set_target_properties(test_${dir} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(windows_tests test_${dir})
    list(APPEND QV_WINDOWS_TEST_NAMES test_${dir}.exe)
  endforeach()
  # Starts the player without standard handles, from a console or none, as Windows does.
  add_executable(start_like_windows tests/support/start_like_windows.cpp)
  target_link_options(start_like_windows PRIVATE -municode -mconsole)
  set_target_properties(start_like_windows PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(windows_tests start_like_windows)
  # The test programs of this build, for scripts/test-windows.sh.
  string(REPLACE ";" "\n" QV_WINDOWS_TEST_LIST "${QV_WINDOWS_TEST_NAMES}")
  file(WRITE ${CMAKE_BINARY_DIR}/tests/test-programs.txt "${QV_WINDOWS_TEST_LIST}\n")
endif()
