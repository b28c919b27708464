# The Debian package: `cmake --build build --target package` (make package)
# writes build/spframe_<version>_<architecture>.deb with everything that has an
# install() rule: the programs, the desktop entry and icons (app/), and the
# documentation below. Included last, after every folder has declared its rules.
include(GNUInstallDirs)

set(SPFRAME_MAINTAINER "spframe maintainers <maintainers@spframe.example>"
    CACHE STRING "Maintainer field of the Debian package and its changelog")
set(spframe_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(spframe_packaging_dir ${CMAKE_BINARY_DIR}/packaging)

# The changelog records each released version; its newest entry must be the
# version of project(), so a new version cannot be packaged without its entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog.in changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "^${PROJECT_NAME} \\(([^)]*)\\)" changelog_head "${changelog_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog.in: its newest entry is version "
                      "'${CMAKE_MATCH_1}', not ${PROJECT_VERSION}: add an entry for it")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${spframe_packaging_dir}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${spframe_packaging_dir}/copyright @ONLY)

# Debian wants the changelog and the manual pages compressed with gzip -9 and
# without the name and time stamp that would make two builds differ.
set(compressed "")
function(spframe_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${output}
                     DEPENDS ${source} VERBATIM)
  set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()

spframe_gzip(${spframe_packaging_dir}/changelog ${spframe_packaging_dir}/changelog.gz)
install(FILES ${spframe_packaging_dir}/changelog.gz ${spframe_packaging_dir}/copyright
        DESTINATION ${spframe_doc_dir})

# Every manual page under docs/man, the companion's too when it is there.
file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  spframe_gzip(${page} ${spframe_packaging_dir}/${name}.gz)
  install(FILES ${spframe_packaging_dir}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(spframe_compressed_docs ALL DEPENDS ${compressed})

# The README beside docs/ with the documents and pictures it links to, so that
# its links still work; the example models with the outputs of their runs.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${spframe_doc_dir})
file(GLOB documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png
     ${CMAKE_SOURCE_DIR}/docs/*.svg)
install(FILES ${documents} DESTINATION ${spframe_doc_dir}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${spframe_doc_dir}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SPFRAME_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "linear static analysis of three-dimensional rigid-jointed frames")
set(CPACK_PACKAGE_DESCRIPTION
    "spframe analyses space frames, three-dimensional frames of rigidly jointed
members, by the direct stiffness method. It reads a model file of nodes,
members, sections, nodal loads and supports, and writes a report of the nodal
displacements and the member end forces, with the assembled structure
stiffness and every member's matrices beside it.

The dialogue and the files are Japanese (Shift-JIS text with CR LF line ends).
The program runs in a window on an X display, full screen in a terminal, or
line by line on standard input and output for scripts.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws its text in VL Gothic, whose Japanese characters are exactly
# two cells wide; no shared library says so.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-vlgothic)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
