# DLLs planted beside our programs (tests/fixtures/canary): a program that imports the
# system's version library, which the import check must refuse, and in the 64-bit
# build (the one that runs under Wine) one canary DLL for each name that Windows looks
# for in a program's own folder first.
if(WIN32)
  set(canary_dir ${CMAKE_BINARY_DIR}/canaries)
  set(canary_src ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/canary)
  add_executable(version_importer ${canary_src}/version_importer.c)
  target_link_libraries(version_importer PRIVATE version)
  set_target_properties(version_importer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${canary_dir})
  # The check is seen to fail: on a program that imports what ours once did.
  add_test(NAME imports_check_refuses_a_version_import
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-imports.sh --shipped $<TARGET_FILE:version_importer>)
  set_tests_properties(imports_check_refuses_a_version_import PROPERTIES
                       LABELS imports PASS_REGULAR_EXPRESSION "imports VERSION\\.dll, which Windows may load")

  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VARNEL_CANARY_NAMES version uxtheme dwmapi comctl32 winmm cryptbase cryptsp profapi userenv propsys
        secur32 msimg32 oleacc wininet textshaping)
    foreach(name IN LISTS VARNEL_CANARY_NAMES)
      set(sources ${canary_src}/canary.c)
      if(EXISTS ${canary_src}/${name}.def)
        list(APPEND sources ${canary_src}/${name}.def)
      endif()
      add_library(canary_${name} SHARED ${sources})
      set_target_properties(canary_${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${canary_dir})
    endforeach()
  endif()
endif()
