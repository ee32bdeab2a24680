# Renders the manual page as HTML for the Windows zip, at build time:
#   cmake -DMANDOC=mandoc -DPAGE=d88cut.1 -DHTML=d88cut.html -P render-manual.cmake
# A script, so that the output goes to a file the same way with every generator.
execute_process(COMMAND ${MANDOC} -T html ${PAGE}
    OUTPUT_FILE ${HTML}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${HTML})
    message(FATAL_ERROR "mandoc could not render ${PAGE} (status ${status})")
endif()
