# The same source gives the same bytes: nothing of the machine, the folder or the
# hour of a build may reach what we ship. Build folders are spelt as neutral
# prefixes; the Windows linker leaves the PE time stamp and build id out.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/)
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp LINKER:--build-id=none)
endif()
# Anything dated (the man page, an archive of the kit) takes the date of the commit
# when the build is given one, as Debian's tools do.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VARNEL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
