# The query layer: the marker rule on its own, then "Executar SQL" against
# the private server, through the pass-through test client library.

tarvel_test(tst_markers ${CMAKE_CURRENT_LIST_DIR}/tst_markers.cpp)
add_test(NAME db.markers COMMAND tst_markers)
set_tests_properties(db.markers PROPERTIES ENVIRONMENT "${TARVEL_GUI_ENV}")

tarvel_test(tst_query ${CMAKE_CURRENT_LIST_DIR}/tst_query.cpp ${CMAKE_CURRENT_LIST_DIR}/QueryKit.h)
target_link_libraries(tst_query PRIVATE fbtest_support)
tarvel_add_server_test(NAME db.query COMMAND tst_query SHIM full TIMEOUT 240 EXTRA_ENV LC_ALL=C.UTF-8)

tarvel_test(tst_query_faults ${CMAKE_CURRENT_LIST_DIR}/tst_query_faults.cpp ${CMAKE_CURRENT_LIST_DIR}/QueryKit.h)
target_link_libraries(tst_query_faults PRIVATE fbtest_support)
tarvel_add_server_test(NAME db.query_faults COMMAND tst_query_faults SHIM full TIMEOUT 240
  EXTRA_ENV LC_ALL=C.UTF-8)
