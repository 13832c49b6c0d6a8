# Result grid: field names, cell text per kind, the grid with the window.

tarvel_test(tst_grid_fieldnames ${CMAKE_CURRENT_LIST_DIR}/tst_fieldnames.cpp)
add_test(NAME grid.fieldnames COMMAND tst_grid_fieldnames)
set_tests_properties(grid.fieldnames PROPERTIES ENVIRONMENT "${TARVEL_GUI_ENV}")

tarvel_test(tst_grid_celltext ${CMAKE_CURRENT_LIST_DIR}/tst_celltext.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/Pixels.h)
target_link_libraries(tst_grid_celltext PRIVATE fbtest_support)
# Qt takes the locale from the environment; one run per decimal separator.
tarvel_add_server_test(NAME grid.celltext.pt_BR COMMAND tst_grid_celltext TIMEOUT 120
  EXTRA_ENV LC_ALL=pt_BR.UTF-8)
tarvel_add_server_test(NAME grid.celltext.en_US COMMAND tst_grid_celltext TIMEOUT 120
  EXTRA_ENV LC_ALL=en_US.UTF-8)

tarvel_test(tst_grid_grid ${CMAKE_CURRENT_LIST_DIR}/tst_grid.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/Fetches.h)
target_link_libraries(tst_grid_grid PRIVATE fbtest_support)
tarvel_add_server_test(NAME grid.grid COMMAND tst_grid_grid SHIM full TIMEOUT 180
  EXTRA_ENV LC_ALL=C.UTF-8)

# What is drawn, read from the grabbed grid.
tarvel_test(tst_grid_drawn ${CMAKE_CURRENT_LIST_DIR}/tst_drawn.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/Pixels.h)
target_link_libraries(tst_grid_drawn PRIVATE fbtest_support)
tarvel_add_server_test(NAME grid.drawn COMMAND tst_grid_drawn TIMEOUT 120 EXTRA_ENV LC_ALL=C.UTF-8)

tarvel_test(tst_grid_scrollbar ${CMAKE_CURRENT_LIST_DIR}/tst_scrollbar.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/Pixels.h
                               ${CMAKE_CURRENT_LIST_DIR}/Fetches.h)
target_link_libraries(tst_grid_scrollbar PRIVATE fbtest_support)
tarvel_add_server_test(NAME grid.scrollbar COMMAND tst_grid_scrollbar SHIM full TIMEOUT 180
  EXTRA_ENV LC_ALL=C.UTF-8)
