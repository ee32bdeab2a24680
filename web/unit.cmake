# The page's pure modules (web/page/words.mjs, sentences.mjs, names.mjs,
# disk-map.mjs) and the worker's read cache (web/read-cache.js) under node's
# test runner, without a browser or a build of the page: one test per file of
# web/tests/unit/, where node is found.
find_program(D88CUT_NODE node)
if(D88CUT_NODE)
    file(GLOB page_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/unit/*.test.mjs)
    foreach(unit_test IN LISTS page_unit_tests)
        get_filename_component(unit_name ${unit_test} NAME_WE)
        add_test(NAME PageUnit.${unit_name}
            COMMAND ${D88CUT_NODE} --test ${unit_test})
    endforeach()
else()
    message(STATUS "node not found: the page's unit tests (PageUnit.*) are left out")
endif()
