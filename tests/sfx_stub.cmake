# The self-extracting stub that the writer's tests put archives behind: the Windows
# builds build it as the target sfx_stub; the native build makes a small stand-in
# with the same version strings with the MinGW tools when they are there (else the
# tests that need it are skipped).
if(TARGET sfx_stub)
  set(sfx_stub_file $<TARGET_FILE:sfx_stub>)
  set(sfx_stub_target sfx_stub)
else()
  find_program(VARNEL_SFX_GCC x86_64-w64-mingw32-gcc)
  find_program(VARNEL_SFX_WINDRES x86_64-w64-mingw32-windres)
  if(VARNEL_SFX_GCC AND VARNEL_SFX_WINDRES)
    set(sfx_out ${CMAKE_BINARY_DIR}/fixtures)
    set(sfx_stub_file ${sfx_out}/sfx_stub.exe)
    add_custom_command(
      OUTPUT ${sfx_stub_file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${sfx_out}
      COMMAND ${VARNEL_SFX_WINDRES} ${CMAKE_SOURCE_DIR}/resources/sfx_stub.rc -O coff -o ${sfx_out}/sfx_stub.res
      COMMAND ${VARNEL_SFX_GCC} -s -static -o ${sfx_stub_file} ${CMAKE_SOURCE_DIR}/tests/support/sfx_stub_fixture.c
              ${sfx_out}/sfx_stub.res
      DEPENDS ${CMAKE_SOURCE_DIR}/resources/sfx_stub.rc ${CMAKE_SOURCE_DIR}/tests/support/sfx_stub_fixture.c
      VERBATIM)
    add_custom_target(sfx_stub_fixture DEPENDS ${sfx_stub_file})
    set(sfx_stub_target sfx_stub_fixture)
  endif()
endif()
if(sfx_stub_target)
  add_dependencies(unit_tests ${sfx_stub_target})
  target_compile_definitions(unit_tests PRIVATE VARNEL_SFX_STUB="${sfx_stub_file}")
  if(TEST tool_test_pack)
    set_tests_properties(tool_test_pack PROPERTIES ENVIRONMENT VARNEL_SFX_STUB=${sfx_stub_file})
  endif()
endif()
