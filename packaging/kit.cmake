# The publisher's kit: `cmake --build --preset win32 --target package` writes
# varnel-setup-kit-VERSION-win32.zip with setup.exe, archiver.exe and the
# self-extracting stub, a sample install script and the publisher's guide.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(sample_script ${CMAKE_BINARY_DIR}/kit/install.ini)
add_custom_command(
  OUTPUT ${sample_script}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_sample.py install-ini ${sample_script}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_sample.py
  COMMENT "Writing the sample install.ini")
add_custom_target(sample_script ALL DEPENDS ${sample_script})

# Stripped as they are linked (the stub always is): the programs in the build folder
# are the bytes the kit ships, so two builds of one commit can be compared where they
# are made.
target_link_options(setup PRIVATE -s)
target_link_options(archiver_tool PRIVATE -s)

install(TARGETS setup archiver_tool sfx_stub RUNTIME DESTINATION .)
install(FILES ${sample_script} DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/publisher-guide.md DESTINATION . RENAME README.md)
# The digests of what the kit ships, as sha256sum writes and checks them.
install(CODE [[
  set(kit "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(sums "")
  foreach(name setup.exe archiver.exe sfx_stub.exe install.ini README.md)
    file(SHA256 "${kit}/${name}" digest)
    string(APPEND sums "${digest}  ${name}\n")
  endforeach()
  file(WRITE "${kit}/SHA256SUMS" "${sums}")
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME varnel-setup-kit)
set(CPACK_PACKAGE_VENDOR "Varnel")
set(CPACK_SYSTEM_NAME win32)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
