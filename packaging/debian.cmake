# The Debian package of the archive tool: `cmake --build --preset native --target
# package` writes archiver_VERSION_ARCH.deb with the program, its man page (made from
# its help) and bash completion; dpkg-shlibdeps finds the libraries it needs.
install(TARGETS archiver_tool RUNTIME DESTINATION bin)

set(man_page ${CMAKE_BINARY_DIR}/man/archiver.1.gz)
add_custom_command(
  OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:archiver_tool> -DOUTPUT=${man_page}
          -P ${CMAKE_CURRENT_LIST_DIR}/man_page.cmake
  DEPENDS archiver_tool ${CMAKE_CURRENT_LIST_DIR}/man_page.cmake
  COMMENT "Writing the man page from archiver --help")
add_custom_target(man_page ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION share/man/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/archiver)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/archiver.bash-completion
        DESTINATION share/bash-completion/completions RENAME archiver)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME archiver)
set(CPACK_PACKAGE_VENDOR "Varnel")
set(CPACK_PACKAGE_CONTACT "Varnel installer team <installer@varnel.cz>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pack, list, test and extract archives of the Varnel installer")
set(CPACK_PACKAGE_DESCRIPTION
    "The command-line archive tool of the Varnel HTML Editor installer. It packs\n"
    "files and folders into the installer's archive format (compressed, optionally\n"
    "enciphered with Blowfish, split into segments for removable media, solid or\n"
    "self-extracting), lists and tests archives, and extracts them. Names are held\n"
    "in a Windows code page, chosen with --code-page.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_STRIP_FILES ON)
