# Two small Windows executables for the version-information tests, one with a version
# resource and one without. They need the MinGW tools; without them the tests that
# read them are skipped.
find_program(VARNEL_PE_GCC x86_64-w64-mingw32-gcc)
find_program(VARNEL_PE_WINDRES x86_64-w64-mingw32-windres)
if(VARNEL_PE_GCC AND VARNEL_PE_WINDRES)
  set(pe_out ${CMAKE_BINARY_DIR}/fixtures)
  set(pe_src ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/pe)
  # No C runtime and no imports: the programs are read, never run.
  set(pe_flags -s -nostdlib -Wl,-e,entry)
  add_custom_command(
    OUTPUT ${pe_out}/versioned.exe ${pe_out}/unversioned.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pe_out}
    COMMAND ${VARNEL_PE_WINDRES} ${pe_src}/versioned.rc -O coff -o ${pe_out}/versioned.res
    COMMAND ${VARNEL_PE_GCC} ${pe_flags} -o ${pe_out}/versioned.exe ${pe_src}/stub.c ${pe_out}/versioned.res
    COMMAND ${VARNEL_PE_GCC} ${pe_flags} -o ${pe_out}/unversioned.exe ${pe_src}/stub.c
    DEPENDS ${pe_src}/versioned.rc ${pe_src}/stub.c
    VERBATIM)
  add_custom_target(pe_fixtures DEPENDS ${pe_out}/versioned.exe ${pe_out}/unversioned.exe)
  foreach(target unit_tests win_tests)
    if(TARGET ${target})
      add_dependencies(${target} pe_fixtures)
      target_compile_definitions(${target} PRIVATE VARNEL_PE_FIXTURES="${pe_out}")
    endif()
  endforeach()
endif()
