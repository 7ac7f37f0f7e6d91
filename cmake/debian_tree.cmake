# Run by CPack on the installed tree of the Debian package before it is
# packed (CPACK_PRE_BUILD_SCRIPTS): Debian's places and forms for what a
# plain install puts elsewhere.
set(_usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(_doc "${_usr}/share/doc/${CPACK_PACKAGE_NAME}")

# Debian's zsh reads the completions of packages from vendor-completions;
# site-functions is left to the local administrator.
file(MAKE_DIRECTORY "${_usr}/share/zsh/vendor-completions")
file(RENAME "${_usr}/share/zsh/site-functions/_tarn" "${_usr}/share/zsh/vendor-completions/_tarn")
file(REMOVE_RECURSE "${_usr}/share/zsh/site-functions")

# The copyright file, and the changelog of a native package (its version has
# no Debian revision): one entry for the release.
file(COPY_FILE "${CPACK_TARN_COPYRIGHT}" "${_doc}/copyright")
file(WRITE "${_doc}/changelog"
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_TARN_CHANGELOG_DATE}\n")

# Manual pages and changelogs are compressed, with no name or time in the
# gzip header, so that the same tree always packs to the same bytes.
foreach(_file IN ITEMS "${_usr}/share/man/man1/tarn.1" "${_doc}/changelog")
  execute_process(COMMAND gzip -9nf "${_file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
