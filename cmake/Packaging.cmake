# The manual page and the packages: `cpack -G DEB` and `cpack -G TGZ` in the
# build directory. Only the component d88cut goes into a package, so install
# rules that a dependency brings along stay out of it.

set(D88CUT_MANPAGE ${CMAKE_CURRENT_SOURCE_DIR}/doc/d88cut.1)
set(D88CUT_MANPAGE_JA ${CMAKE_CURRENT_SOURCE_DIR}/doc/ja/d88cut.1)
find_program(D88CUT_GZIP gzip)
if(D88CUT_GZIP)
    # Debian wants manual pages compressed; -n keeps name and time out of the
    # archive so that the package is reproducible.
    set(manpage_gz ${CMAKE_CURRENT_BINARY_DIR}/doc/d88cut.1.gz)
    add_custom_command(OUTPUT ${manpage_gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${D88CUT_MANPAGE} ${CMAKE_CURRENT_BINARY_DIR}/doc/d88cut.1
        COMMAND ${D88CUT_GZIP} -n -9 -f ${CMAKE_CURRENT_BINARY_DIR}/doc/d88cut.1
        DEPENDS ${D88CUT_MANPAGE}
        COMMENT "Compressing the manual page"
        VERBATIM)
    add_custom_target(d88cut-manpage ALL DEPENDS ${manpage_gz})
    install(FILES ${manpage_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT d88cut)
    # The Japanese page, where man finds it for a Japanese locale.
    set(manpage_ja_gz ${CMAKE_CURRENT_BINARY_DIR}/doc/ja/d88cut.1.gz)
    add_custom_command(OUTPUT ${manpage_ja_gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${D88CUT_MANPAGE_JA} ${CMAKE_CURRENT_BINARY_DIR}/doc/ja/d88cut.1
        COMMAND ${D88CUT_GZIP} -n -9 -f ${CMAKE_CURRENT_BINARY_DIR}/doc/ja/d88cut.1
        DEPENDS ${D88CUT_MANPAGE_JA}
        COMMENT "Compressing the Japanese manual page"
        VERBATIM)
    add_custom_target(d88cut-manpage-ja ALL DEPENDS ${manpage_ja_gz})
    install(FILES ${manpage_ja_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT d88cut)
else()
    install(FILES ${D88CUT_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT d88cut)
    install(FILES ${D88CUT_MANPAGE_JA} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT d88cut)
endif()

# Who answers for the packages: the .deb's Maintainer, and the sign-off of
# each release in its changelog.
set(D88CUT_MAINTAINER "d88cut developers <d88cut@example.org>")

set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "d88cut developers")
set(CPACK_PACKAGE_CONTACT "${D88CUT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "d88cut reads a D88 floppy-disk image, recognises the disks of one product
by the signature in their identification sector, and cuts the program file
PROG and the music files MUS00 to MUS11 from the disk lettered A into the
current directory.")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};d88cut;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)

# A SHA-256 file beside each package, PACKAGE.sha256, for `sha256sum -c`.
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Debian's machine-readable copyright file, made from LICENSE. The .deb alone
# carries it, as its own component; other installs have LICENSE.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" license_copyright "${license_text}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" license_copyright "${license_copyright}")
# The licence text as a paragraph of the file: every line indented, blank ones a dot.
string(REGEX REPLACE "\n\n" "\n.\n" license_body "${license_text}")
string(REGEX REPLACE "\n" "\n " license_body "${license_body}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: d88cut

Files: *
Copyright: ${license_copyright}
License: Expat
 ${license_body}
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT d88cut-deb EXCLUDE_FROM_ALL)

# The changelog Debian asks of every package, compressed, from the list of
# releases (packaging/changelog.in); its newest release is this version.
set(changelog_in ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_in})
file(STRINGS ${changelog_in} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^d88cut \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog.in does not start with the release ${PROJECT_VERSION}")
endif()
configure_file(${changelog_in} ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
if(D88CUT_GZIP)
    set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
    add_custom_command(OUTPUT ${changelog_gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
        COMMAND ${D88CUT_GZIP} -n -9 -f ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
        COMMENT "Compressing the changelog"
        VERBATIM)
    add_custom_target(d88cut-changelog ALL DEPENDS ${changelog_gz})
    install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT d88cut-deb EXCLUDE_FROM_ALL)
endif()

# A .deb is made with every tool it needs, or not at all: without gzip its
# manual pages and changelog would lie uncompressed, without dpkg-shlibdeps
# (cpack otherwise goes on without it) it would name no dependency.
set(D88CUT_CPACK_CONFIG ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
set(D88CUT_CPACK_CONFIG_TEXT
"if(CPACK_GENERATOR STREQUAL \"DEB\")
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};${PROJECT_NAME};d88cut-deb;/\")
endif()
")
if(NOT D88CUT_GZIP)
    string(APPEND D88CUT_CPACK_CONFIG_TEXT "
if(CPACK_GENERATOR STREQUAL \"DEB\")
    message(FATAL_ERROR \"gzip is missing (apt-get install gzip, then configure again): a .deb needs its manual pages and changelog compressed\")
endif()
")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${D88CUT_CPACK_CONFIG})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
    # A Linux cross build (cmake/aarch64-linux-gnu.cmake and its kin): the
    # toolchain names the architecture, and the archive's name says it too.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${D88CUT_DEB_ARCH})
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-Linux-${D88CUT_DEB_ARCH})
    # dpkg-shlibdeps knows only the build machine's libraries. The tool needs
    # the C library alone (libstdc++ and libgcc are linked in): it asks for
    # the newest GLIBC_ symbol version the binary names, as dpkg-shlibdeps
    # would. Worked out when cpack runs, from the built binary.
    string(APPEND D88CUT_CPACK_CONFIG_TEXT "
if(CPACK_GENERATOR STREQUAL \"DEB\")
    execute_process(COMMAND \"${CMAKE_OBJDUMP}\" -T \"${CMAKE_BINARY_DIR}/d88cut\"
        OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL \"GLIBC_[0-9.]+\" versions \"\${symbols}\")
    set(glibc 0)
    foreach(version IN LISTS versions)
        string(REPLACE GLIBC_ \"\" version \"\${version}\")
        if(version VERSION_GREATER glibc)
            set(glibc \${version})
        endif()
    endforeach()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS \"libc6 (>= \${glibc})\")
endif()
")
else()
    find_program(D88CUT_DPKG dpkg)
    if(D88CUT_DPKG)
        execute_process(COMMAND ${D88CUT_DPKG} --print-architecture
            OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
            OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    string(APPEND D88CUT_CPACK_CONFIG_TEXT "
if(CPACK_GENERATOR STREQUAL \"DEB\")
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(FATAL_ERROR \"dpkg is missing: the .deb's architecture is unknown\")
    endif()
    # A file that cannot be run is no tool.
    cmake_policy(SET CMP0109 NEW)
    find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
    if(NOT SHLIBDEPS_EXECUTABLE)
        message(FATAL_ERROR \"dpkg-shlibdeps is missing (apt-get install dpkg-dev): the .deb would name no dependency\")
    endif()
endif()
")
endif()

file(WRITE ${D88CUT_CPACK_CONFIG} "${D88CUT_CPACK_CONFIG_TEXT}")

# The Windows download, `cpack -G ZIP`: d88cut-VERSION-win64.zip with one
# folder holding d88cut.exe, README.txt (the manual, written for Windows),
# README.ja.txt (the same in Japanese) and LICENSE.txt, and nothing else. Its
# files are a component of their own, left out of a plain `cmake --install`,
# so the zip is flat while other installs keep bin/ and share/.
if(WIN32)
    set(windows_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
    # UTF-8 with a byte order mark and CR LF: every Notepad, the one of
    # Windows 7 included, reads them as UTF-8 and shows their lines.
    string(ASCII 239 187 191 utf8_bom)
    foreach(text README.txt README.ja.txt LICENSE.txt)
        if(text STREQUAL "LICENSE.txt")
            set(source ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
        else()
            set(source ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/${text}.in)
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(READ ${source} content)
        file(CONFIGURE OUTPUT ${windows_dir}/${text} CONTENT "${utf8_bom}${content}"
            @ONLY NEWLINE_STYLE CRLF)
    endforeach()

    # The icon of d88cut.exe, drawn by a script; version.rc names it.
    find_program(D88CUT_PERL perl REQUIRED)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/d88cut.ico)
    set(make_icon ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/make-icon.pl)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${D88CUT_PERL} ${make_icon} ${icon}
        DEPENDS ${make_icon}
        COMMENT "Drawing the icon"
        VERBATIM)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/version.rc PROPERTIES OBJECT_DEPENDS ${icon})

    install(TARGETS d88cut RUNTIME DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
    install(FILES ${windows_dir}/README.txt ${windows_dir}/README.ja.txt ${windows_dir}/LICENSE.txt
        DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)

    set(CPACK_GENERATOR ZIP)
    # The .exe is stripped when it is linked; strip would put a time in its header.
    set(CPACK_STRIP_FILES OFF)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows-zip;/")
endif()

# `make package_source`: the tree as checked in, without builds or history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build[^/]*/" "/out/")

include(CPack)
