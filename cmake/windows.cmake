# The Windows build: the same logic over the Win32 parts, cross-built with
# mingw-w64 and tested under Wine (scripts/test-windows.sh).
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The English texts of po/en.po, as a table: Windows has no gettext.
set(QV_ENGLISH_TEXTS ${CMAKE_BINARY_DIR}/generated/platform/english_texts.inc)
add_custom_command(OUTPUT ${QV_ENGLISH_TEXTS}
  COMMAND ${CMAKE_COMMAND} -DPO=${CMAKE_SOURCE_DIR}/po/en.po -DOUT=${QV_ENGLISH_TEXTS}
          -P ${CMAKE_SOURCE_DIR}/cmake/english_texts.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/po/en.po ${CMAKE_SOURCE_DIR}/cmake/english_texts.cmake VERBATIM)

# The Win32 services: files, text conversions, folders, the instance mutex,
# the clock, dialogs, the English texts and the MIDI output.
file(GLOB QV_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
add_library(quorvelin_win32 STATIC ${QV_WIN32_SOURCES} src/platform/common/midi.cpp ${QV_ENGLISH_TEXTS})
target_include_directories(quorvelin_win32 PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quorvelin_win32 PUBLIC winmm shell32 ole32 comdlg32 user32)

# Game logic, exactly as on Linux; the text codec is the Win32 one.
file(GLOB QV_LOGIC_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/data/*.cpp src/play/*.cpp src/screens/*.cpp src/gfx/*.cpp src/audio/*.cpp
  src/authoring/*.cpp)
add_library(quorvelin_logic STATIC ${QV_LOGIC_SOURCES})
configure_file(src/core/version.h.in ${CMAKE_BINARY_DIR}/generated/core/version.h @ONLY)
target_include_directories(quorvelin_logic PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quorvelin_logic PUBLIC quorvelin_win32)

# Files in memory, for the tests.
add_library(quorvelin_memory STATIC src/platform/memory/memory_files.cpp src/platform/posix/errno_failures.cpp)
target_link_libraries(quorvelin_memory PUBLIC quorvelin_logic)

if(QV_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian ships in libgtest-dev, built with the same compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(QV_TEST_SUPPORT tests/support/test_support.cpp)
  add_custom_target(windows_tests)
  add_executable(test_win32 ${QV_TEST_SUPPORT} tests/platform/files_test.cpp tests/platform/text_codec_test.cpp tests/data/item_text_test.cpp)
  file(GLOB QV_WIN32_TESTS CONFIGURE_DEPENDS tests/windows/*.cpp)
  target_sources(test_win32 PRIVATE ${QV_WIN32_TESTS})
  target_include_directories(test_win32 PRIVATE tests)
  target_link_libraries(test_win32 PRIVATE quorvelin_memory quorvelin_logic gtest_main)
  target_compile_definitions(test_win32 PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(test_win32 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(windows_tests test_win32)
endif()
