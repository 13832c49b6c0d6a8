# The real program under Xvfb.
# scripts/setup installs both; without them the configure stops rather than
# leave these runs out.
find_program(XVFB_EXECUTABLE Xvfb REQUIRED)
find_program(XDOTOOL_EXECUTABLE xdotool REQUIRED)
add_test(NAME e2e.startup_error_box.missing_library
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup_error_box.sh $<TARGET_FILE:Tarvel> ${TARVEL_NO_LIBRARY_DIR})
add_test(NAME e2e.startup_error_box.missing_entry
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup_error_box.sh $<TARGET_FILE:Tarvel> ${FBSHIM_DIR}/no_event_block)
set_tests_properties(e2e.startup_error_box.missing_library e2e.startup_error_box.missing_entry PROPERTIES
  ENVIRONMENT "XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/xdg" TIMEOUT 60)
