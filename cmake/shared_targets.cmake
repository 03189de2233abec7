# What the native, web and Windows builds define alike: the logic's sources and library, the
# archive and common sources, and the libraries of the recorded sessions and their JSON lines.

# Game logic: no platform headers here, only the service headers of platform/
# (platform.h and what it assembles, text_codec.h).
file(GLOB QV_LOGIC_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/data/*.cpp src/play/*.cpp src/screens/*.cpp src/gfx/*.cpp src/audio/*.cpp src/loop/*.cpp
  src/authoring/*.cpp)
file(GLOB QV_ARCHIVE_SOURCES CONFIGURE_DEPENDS src/platform/archive/*.cpp)
file(GLOB QV_COMMON_SOURCES CONFIGURE_DEPENDS src/platform/common/*.cpp)

# quorvelin_logic over the build's text codec (CODEC: the library that supplies it).
function(qv_logic_library codec)
  add_library(quorvelin_logic STATIC ${QV_LOGIC_SOURCES})
  # The version is written here once, in project().
  configure_file(${CMAKE_SOURCE_DIR}/src/core/version.h.in ${CMAKE_BINARY_DIR}/generated/core/version.h @ONLY)
  target_include_directories(quorvelin_logic PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(quorvelin_logic PUBLIC ${codec})
endfunction()

# The replay tool's JSON lines, also read by the tests and fuzzers; recorded sessions: the
# recorder the program plays through, and the script form both sides read.
function(qv_session_libraries)
  add_library(quorvelin_json STATIC src/app/json_text.cpp src/app/state_json.cpp src/app/editor_json.cpp)
  target_link_libraries(quorvelin_json PUBLIC quorvelin_headless quorvelin_logic)
  add_library(quorvelin_record STATIC src/app/session_recorder.cpp src/app/session_script.cpp src/app/replay_options.cpp)
  target_link_libraries(quorvelin_record PUBLIC quorvelin_json quorvelin_logic)
endfunction()
