# The real program on a private X server of each test's own.
find_program(XVFB_EXECUTABLE Xvfb REQUIRED)
find_program(XDOTOOL_EXECUTABLE xdotool REQUIRED)
find_program(XPROP_EXECUTABLE xprop REQUIRED)

# What the tests need of the X server beyond xdotool and xprop.
add_executable(xprobe ${CMAKE_CURRENT_LIST_DIR}/xprobe.cpp)
target_link_libraries(xprobe PRIVATE X11::X11)
set_target_properties(xprobe PROPERTIES AUTOMOC OFF AUTOUIC OFF)

set(_e2e_env "XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/xdg" LC_ALL=C.UTF-8)

add_test(NAME e2e.startup_error_box.missing_library
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup_error_box.sh $<TARGET_FILE:Tarvel> $<TARGET_FILE:xprobe>
          ${TARVEL_NO_LIBRARY_DIR} EIBClientError
          "InterBase library gds32\\.dll not found in the path\\. Please install InterBase to use this functionality\\.")
add_test(NAME e2e.startup_error_box.missing_entry
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup_error_box.sh $<TARGET_FILE:Tarvel> $<TARGET_FILE:xprobe>
          ${FBSHIM_DIR}/no_event_block EOSError "System Error\\.  Code: 127\\." ".+\\.")
set_tests_properties(e2e.startup_error_box.missing_library e2e.startup_error_box.missing_entry PROPERTIES
  ENVIRONMENT "${_e2e_env}" TIMEOUT 60)

# The window and its error box; the real client library, no server.
foreach(mode place keys arguments empty-title)
  add_test(NAME e2e.window.${mode}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window.sh $<TARGET_FILE:Tarvel> $<TARGET_FILE:xprobe> ${mode})
  set_tests_properties(e2e.window.${mode} PROPERTIES ENVIRONMENT "${_e2e_env}" TIMEOUT 120)
endforeach()

# The demo database, opened under a user name the README leaves free.
add_test(NAME e2e.demo_any_user
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo.sh $<TARGET_FILE:Tarvel> $<TARGET_FILE:xprobe>
          ${PROJECT_SOURCE_DIR}/scripts/demo)
set_tests_properties(e2e.demo_any_user PROPERTIES ENVIRONMENT "${_e2e_env}" TIMEOUT 120)
