# The checks of the project as CTest tests, each group registered in the tree
# of the preset that runs it (D88CUT_CHECKS names the groups; README.md lists
# the presets): the scripts live beside what they check, under tests/ and
# web/tests/. The tool's suites under Wine are registered with their test
# program, in tests/CMakeLists.txt.
set(D88CUT_CHECKS "" CACHE STRING "The groups of checks registered as tests in this tree")
set(D88CUT_WINDOWS_BUILD ${PROJECT_SOURCE_DIR}/build-windows CACHE PATH
    "The windows preset's tree, whose d88cut.exe the wine checks run")
if(NOT D88CUT_CHECKS)
    return()
endif()
enable_testing()
set(checks_dir ${PROJECT_SOURCE_DIR}/tests)

# check_test(GROUP NAME COMMAND...): a test GROUP.NAME, labelled GROUP,
# run from the source folder.
function(check_test group name)
    add_test(NAME ${group}.${name} COMMAND ${ARGN} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${group}.${name} PROPERTIES LABELS ${group})
endfunction()

# preset_build(GROUP NAME PRESET FIXTURE): tests that configure and build
# another preset's tree, as the fixture FIXTURE (a no-op when its workflow ran
# before, in the same lane of .ci/run).
function(preset_build group name preset fixture)
    check_test(${group} ${name}Configure ${CMAKE_COMMAND} --preset ${preset})
    check_test(${group} ${name}Build ${CMAKE_COMMAND} --build --preset ${preset})
    set_tests_properties(${group}.${name}Configure PROPERTIES FIXTURES_SETUP ${fixture}-configured)
    set_tests_properties(${group}.${name}Build PROPERTIES FIXTURES_REQUIRED ${fixture}-configured
        FIXTURES_SETUP ${fixture})
endfunction()

if(static IN_LIST D88CUT_CHECKS)
    foreach(tool clang-tidy cppcheck clang-format)
        check_test(static ${tool} bash ${checks_dir}/static/static_check.sh ${tool} ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR})
        set_tests_properties(static.${tool} PROPERTIES TIMEOUT 900)
    endforeach()
endif()

if(fuzz IN_LIST D88CUT_CHECKS)
    check_test(fuzz run bash ${checks_dir}/fuzz/fuzz_check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
        $<TARGET_FILE:d88image_fuzzer> $<TARGET_FILE:d88image_fuzz_corpus> $<TARGET_FILE:d88image_fuzz_coverage>)
    set_tests_properties(fuzz.run PROPERTIES TIMEOUT 900)
endif()

if(bench IN_LIST D88CUT_CHECKS AND TARGET d88cut_bench)
    # One very short pass: the benchmarks build and run, no figure is judged
    # (bench/measure.sh and docs/performance.md give the figures).
    check_test(bench pass $<TARGET_FILE:d88cut_bench> --benchmark_min_time=0.01)
    set_tests_properties(bench.pass PROPERTIES TIMEOUT 300)
endif()

if(every-call IN_LIST D88CUT_CHECKS)
    # Every system call after the image's open failed in turn (strace -e inject).
    check_test(every-call ba-image bash ${checks_dir}/every_call.sh $<TARGET_FILE:d88cut>
        $<TARGET_FILE:mkimage64> $<TARGET_FILE:mksample>)
    set_tests_properties(every-call.ba-image PROPERTIES TIMEOUT 900 PROCESSORS 4
        ENVIRONMENT "JOBS=4;TIME_LIMIT=30")
endif()

if(windows IN_LIST D88CUT_CHECKS)
    # The zip as a user gets it: cmake --workflow --preset windows-checks packs it first.
    check_test(windows zip bash ${checks_dir}/windows/zip_check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
endif()

if(wine IN_LIST D88CUT_CHECKS)
    set(windows_exe ${D88CUT_WINDOWS_BUILD}/d88cut.exe)
    # The .exe of the windows preset, and a Wine prefix in each locale (wine.sh
    # makes them, under the test preset's D88CUT_WINE_HOME).
    preset_build(wine Windows windows windows-exe)
    foreach(locale C.UTF-8 ja_JP.UTF-8)
        check_test(wine prefix-${locale} ${checks_dir}/windows/wine.sh --prefix)
        set_tests_properties(wine.prefix-${locale} PROPERTIES ENVIRONMENT LC_ALL=${locale}
            FIXTURES_SETUP wine-ready FIXTURES_REQUIRED windows-exe)
        check_test(wine end-${locale} ${checks_dir}/windows/wine.sh --end)
        set_tests_properties(wine.end-${locale} PROPERTIES ENVIRONMENT LC_ALL=${locale}
            FIXTURES_CLEANUP wine-ready)
    endforeach()
    check_test(wine image-calls bash ${checks_dir}/windows/image_calls.sh ${windows_exe}
        $<TARGET_FILE:mkimage64> $<TARGET_FILE:mksample> ${CMAKE_BINARY_DIR}/image-calls.strace)
    # The console: the terminal, then the drops in each locale. Each ends the
    # Wine servers of its prefixes: prefixes of its own.
    foreach(part terminal C.UTF-8 ja_JP.UTF-8)
        check_test(wine console-${part} bash ${checks_dir}/windows/console_check.sh ${windows_exe}
            $<TARGET_FILE:mksample> ${PROJECT_VERSION} ${part})
        # One at a time, beside nothing else: a window's start under Wine has
        # been seen to lose its program while other prefixes start theirs.
        set_tests_properties(wine.console-${part} PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED windows-exe
            RUN_SERIAL ON ENVIRONMENT D88CUT_WINE_HOME=${CMAKE_BINARY_DIR}/console-${part})
    endforeach()
    set_tests_properties(wine.image-calls PROPERTIES FIXTURES_REQUIRED wine-ready)
endif()

if(package IN_LIST D88CUT_CHECKS)
    # Installs the package, runs it and removes it.
    check_test(package deb bash ${checks_dir}/package/deb_check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set_tests_properties(package.deb PROPERTIES TIMEOUT 600)
endif()

if(release IN_LIST D88CUT_CHECKS)
    check_test(release twice bash ${checks_dir}/release/release_check.sh ${PROJECT_SOURCE_DIR})
    set_tests_properties(release.twice PROPERTIES TIMEOUT 1800)
endif()

if(web IN_LIST D88CUT_CHECKS)
    # The command line's build, for the page's tests to hold its runs against,
    # and whose package carries the page: a native tree of its own inside this one.
    set(native ${CMAKE_BINARY_DIR}/native)
    check_test(web NativeConfigure ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${native}
        -DCMAKE_BUILD_TYPE=Release -DD88CUT_WERROR=ON -DD88CUT_BUILD_TESTS=OFF
        -DD88CUT_WEB_PAGE=${CMAKE_BINARY_DIR}/site/index.html)
    check_test(web NativeBuild ${CMAKE_COMMAND} --build ${native} --target d88cut mksample mkimage64)
    set_tests_properties(web.NativeConfigure PROPERTIES FIXTURES_SETUP native-configured)
    set_tests_properties(web.NativeBuild PROPERTIES FIXTURES_REQUIRED native-configured
        FIXTURES_SETUP native-tool)
    # Every result in Chromium, Firefox and WebKitGTK (which needs a display);
    # one run decides.
    check_test(web page bash ${checks_dir}/with_display.sh node --test --test-reporter=tap web/tests/page.test.mjs)
    set_tests_properties(web.page PROPERTIES FIXTURES_REQUIRED native-tool TIMEOUT 1200
        ENVIRONMENT D88CUT_NATIVE_BUILD=${native})
    check_test(web page-deb bash ${checks_dir}/package/page_deb_check.sh ${PROJECT_SOURCE_DIR}
        ${CMAKE_BINARY_DIR}/site/index.html ${native})
    set_tests_properties(web.page-deb PROPERTIES FIXTURES_REQUIRED native-tool TIMEOUT 600)
endif()
