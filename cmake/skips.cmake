# Tests that cannot run here say so: they print "skipped: REASON" and exit
# 77, which ctest reports as skipped; scripts/test.sh lists them with reasons.
set(BMPF_SKIP_CODE 77)

# A test that reads the corpus, skipped when there is none.
function(bmpf_corpus_test name)
  add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/needs_corpus.sh ${BMPF_CORPUS_DIR} ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${BMPF_SKIP_CODE})
endfunction()

# A test this build leaves out, listed as skipped with the reason why.
function(bmpf_left_out name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $0\"; exit ${BMPF_SKIP_CODE}" "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${BMPF_SKIP_CODE})
endfunction()
