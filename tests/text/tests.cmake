# What reaches the server is what the user typed: once in a UTF-8 locale,
# once in an ISO-8859-1 locale that the suite makes for itself with
# localedef (LOCPATH), since a machine rarely has one generated.

tarvel_test(tst_text ${CMAKE_CURRENT_LIST_DIR}/tst_text.cpp)
target_link_libraries(tst_text PRIVATE fbtest_support)
tarvel_add_server_test(NAME text.utf8 COMMAND tst_text utf8 SHIM full TIMEOUT 120 EXTRA_ENV LC_ALL=C.UTF-8)

find_program(TARVEL_LOCALEDEF localedef REQUIRED)
set(TARVEL_TEXT_LOCALES ${CMAKE_CURRENT_BINARY_DIR}/text-locales)
file(MAKE_DIRECTORY ${TARVEL_TEXT_LOCALES})
add_test(NAME text.latin1_locale
  COMMAND ${TARVEL_LOCALEDEF} -i pt_BR -f ISO-8859-1 ${TARVEL_TEXT_LOCALES}/pt_BR.ISO-8859-1)
set_tests_properties(text.latin1_locale PROPERTIES FIXTURES_SETUP text_latin1_locale TIMEOUT 60)
tarvel_add_server_test(NAME text.latin1 COMMAND tst_text latin1 SHIM full TIMEOUT 120
  EXTRA_ENV LOCPATH=${TARVEL_TEXT_LOCALES} LC_ALL=pt_BR.ISO-8859-1)
set_property(TEST text.latin1 APPEND PROPERTY FIXTURES_REQUIRED text_latin1_locale)
