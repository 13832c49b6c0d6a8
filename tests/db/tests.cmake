# The query layer: the marker rule and the descriptor areas on their own,
# then "Executar SQL" against the private server, through the pass-through
# test client library.

tarvel_test(tst_markers ${CMAKE_CURRENT_LIST_DIR}/tst_markers.cpp)
add_test(NAME db.markers COMMAND tst_markers)
set_tests_properties(db.markers PROPERTIES ENVIRONMENT "${TARVEL_GUI_ENV}")

tarvel_test(tst_sqlda ${CMAKE_CURRENT_LIST_DIR}/tst_sqlda.cpp)
add_test(NAME db.sqlda COMMAND tst_sqlda)

tarvel_test(tst_query ${CMAKE_CURRENT_LIST_DIR}/tst_query.cpp ${CMAKE_CURRENT_LIST_DIR}/QueryKit.h)
target_link_libraries(tst_query PRIVATE fbtest_support)
tarvel_add_server_test(NAME db.query COMMAND tst_query SHIM full TIMEOUT 240 EXTRA_ENV LC_ALL=C.UTF-8)

tarvel_test(tst_query_faults ${CMAKE_CURRENT_LIST_DIR}/tst_query_faults.cpp ${CMAKE_CURRENT_LIST_DIR}/QueryKit.h)
target_link_libraries(tst_query_faults PRIVATE fbtest_support)
tarvel_add_server_test(NAME db.query_faults COMMAND tst_query_faults SHIM full TIMEOUT 240
  EXTRA_ENV LC_ALL=C.UTF-8)

# The error text: once through the entry that is told the buffer's size,
# once under the older library variant that lacks it.
tarvel_test(tst_errortext ${CMAKE_CURRENT_LIST_DIR}/tst_errortext.cpp ${CMAKE_CURRENT_LIST_DIR}/QueryKit.h)
target_link_libraries(tst_errortext PRIVATE fbtest_support)
tarvel_add_server_test(NAME db.errortext COMMAND tst_errortext SHIM full TIMEOUT 120
  EXTRA_ENV LC_ALL=C.UTF-8 ERRORTEXT_ENTRY=fb_interpret)
tarvel_add_server_test(NAME db.errortext.old_client COMMAND tst_errortext SHIM no_rollback_retaining TIMEOUT 120
  EXTRA_ENV LC_ALL=C.UTF-8 ERRORTEXT_ENTRY=isc_interprete)
