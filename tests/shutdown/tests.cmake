# Whole runs of the program, in-process: the start-up block linked in
# (its main left out), one scenario per test.
tarvel_test(tst_shutdown ${CMAKE_CURRENT_LIST_DIR}/tst_shutdown.cpp ${CMAKE_SOURCE_DIR}/Tarvel.cpp)
target_compile_definitions(tst_shutdown PRIVATE TARVEL_NO_MAIN)

function(tarvel_shutdown_test name)
  tarvel_add_server_test(NAME shutdown.${name} COMMAND tst_shutdown ${ARGN} SHIM full TIMEOUT 90
    EXTRA_ENV LC_ALL=C.UTF-8)
endfunction()

# What the server receives, by the state in which the window is closed.
tarvel_shutdown_test(never_connected never-connected)
tarvel_shutdown_test(connected connected)
tarvel_shutdown_test(failed_prepare failed-prepare)
tarvel_shutdown_test(empty_statement empty-statement)
tarvel_shutdown_test(statement statement)
tarvel_shutdown_test(rows rows)
tarvel_shutdown_test(rows_own_statement rows-own-statement)
tarvel_shutdown_test(rollback rollback)

# Failures that are never shown.
tarvel_shutdown_test(commit_refused commit-refused)
tarvel_shutdown_test(detach_refused detach-refused)
tarvel_shutdown_test(own_statement_refused own-statement-refused)
tarvel_shutdown_test(cursor_close_bad_handle cursor-close-ignored 335544485)
tarvel_shutdown_test(cursor_close_closed cursor-close-ignored 335544577)
tarvel_shutdown_test(release_bad_handle release-ignored 335544485)
tarvel_shutdown_test(release_lost release-ignored 335544741)

# Failures that end the shut-down in the start-up error box: entry, nth call, code, class named.
tarvel_shutdown_test(ends_at_cursor_close ends-shutdown isc_dsql_free_statement 1 335544569 EIBInterBaseError)
tarvel_shutdown_test(ends_at_cursor_close_role ends-shutdown isc_dsql_free_statement 1 335544352 EIBInterBaseRoleError)
tarvel_shutdown_test(ends_at_row_counts ends-shutdown isc_dsql_sql_info 1 335544569 EIBInterBaseError)
tarvel_shutdown_test(ends_at_release ends-shutdown isc_dsql_free_statement 2 335544569 EIBInterBaseError)
tarvel_shutdown_test(ends_at_release_role ends-shutdown isc_dsql_free_statement 2 335544352 EIBInterBaseRoleError)
foreach(code 335544721 335544726 335544727 335544741)
  tarvel_shutdown_test(cursor_close_lost_${code} cursor-close-lost ${code})
endforeach()
tarvel_shutdown_test(cut_rows cut-rows)

# Memory that runs out while Ctrl+End fetches, with the real client library:
# the test library's record would take memory for every row. Skipped under
# the address sanitizer, which an address-space limit cannot hold.
foreach(rows wide narrow)
  tarvel_add_server_test(NAME shutdown.fetch_out_of_memory_${rows} COMMAND tst_shutdown fetch-out-of-memory ${rows}
    TIMEOUT 90 EXTRA_ENV LC_ALL=C.UTF-8)
  set_tests_properties(shutdown.fetch_out_of_memory_${rows} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()

# Stop signals: the normal shut-down follows.
tarvel_shutdown_test(sigterm signal 15)
tarvel_shutdown_test(sigint signal 2)
tarvel_shutdown_test(sighup signal 1)
tarvel_shutdown_test(signal_in_box stop-in-box signal)
tarvel_shutdown_test(session_end_in_box stop-in-box session)

# End to end: the real program on a private X server, closed through the
# window manager's close request (also while an error box is open, and
# while a click waits), ended by a stop signal, or ended by a failure of
# the shut-down, also while Ctrl+End fetches a long result. The X helper
# comes with the end-to-end tests.
foreach(mode close TERM INT close-in-box close-in-click shutdown-box TERM-in-fetch close-in-fetch)
  tarvel_add_server_test(NAME shutdown.e2e_${mode}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e.sh $<TARGET_FILE:Tarvel> $<TARGET_FILE:xprobe> ${mode}
    SHIM full TIMEOUT 120)
endforeach()
