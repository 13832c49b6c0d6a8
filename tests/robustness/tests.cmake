# Robustness drills: links cut at every step of the user's work, and the
# private server killed while rows are shown. The sanitizer build
# (scripts/sanitize) runs this suite again; the fuzzers (fuzz.cmake here)
# build in a tree of their own (scripts/fuzz).

tarvel_test(tst_cutlink ${CMAKE_CURRENT_LIST_DIR}/tst_cutlink.cpp)
tarvel_add_server_test(NAME robustness.cutlink COMMAND tst_cutlink cutLink
  SHIM full TIMEOUT 300 EXTRA_ENV LC_ALL=C.UTF-8)
# Kills the server every other test shares.
tarvel_add_server_test(NAME robustness.serverkill COMMAND tst_cutlink serverKill
  SHIM full TIMEOUT 300 SERIAL EXTRA_ENV LC_ALL=C.UTF-8)
