# The Debian package that scripts/package.sh makes with CPack: peltra and corvane-sim in
# /usr/bin, their manual pages, the help file, the samples as examples, the bash completion,
# and the files every Debian package carries (copyright, changelog). Its Depends come from
# the libraries the programs link (dpkg-shlibdeps).

set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/peltra)

# Debian keeps manual pages and changelogs compressed, without a time stamp (gzip -n).
set(compressed)
function(compress source target)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${CMAKE_CURRENT_BINARY_DIR}/${target}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  set(compressed ${compressed} ${CMAKE_CURRENT_BINARY_DIR}/${target} PARENT_SCOPE)
endfunction()
compress(man/peltra.1 peltra.1.gz)
compress(man/corvane-sim.1 corvane-sim.1.gz)
compress(package/changelog changelog.Debian.gz)
add_custom_target(package_files ALL DEPENDS ${compressed})

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/peltra.1.gz ${CMAKE_CURRENT_BINARY_DIR}/corvane-sim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz package/copyright
  DESTINATION ${package_doc})
install(FILES samples/DEMO.CVX samples/DEMO.CVE DESTINATION ${package_doc}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME peltra)
set(CPACK_PACKAGE_VENDOR "the PELTRA developers")
set(CPACK_PACKAGE_CONTACT "Seed 0840afcb maintainers <maintainers@users.noreply.c-seed-0840afcb.example>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# bash loads the completion the package brings only through bash-completion.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen serial utility for Corvane controllers")
# CPack puts the summary first and indents these lines under it; an empty line becomes " .".
set(CPACK_PACKAGE_DESCRIPTION "PELTRA talks over a serial line (4800 baud, 8N1) to a Corvane, a
programmable controller with numbered buttons, sectors and an EEPROM: a
terminal with capture and help files, downloads of button programs (.CVX)
and EEPROM images (.CVE), uploads of both, from a full-screen menu or as
commands for scripts. `peltra list-ports` names the serial ports of the
machine without opening any.

corvane-sim serves a simulated Corvane on a pseudo-terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
