# "Commit" and "Rollback" against the private server, through the test
# client library (which forwards every call to the real one).
tarvel_test(tst_commit ${CMAKE_CURRENT_LIST_DIR}/tst_commit.cpp)
tarvel_add_server_test(NAME commit.retaining COMMAND tst_commit SHIM full TIMEOUT 240
  EXTRA_ENV LC_ALL=C.UTF-8)
tarvel_add_server_test(NAME commit.old_client COMMAND tst_commit --old-client SHIM no_rollback_retaining
  TIMEOUT 120 EXTRA_ENV LC_ALL=C.UTF-8)
