# The Linux programs that drive the Windows one: the program under Wine,
# started as the Linux tests start theirs. The largest scenario's speed figures
# and the editor-and-page test are the Linux build's.
if(NOT SB_WINE_EXECUTABLE)
  return()
endif()
set(SB_WINE_PROGRAM ${CMAKE_BINARY_DIR}/scenario_builder-under-wine)
file(GENERATE OUTPUT ${SB_WINE_PROGRAM}
  CONTENT "#!/bin/sh\n# The Windows program under Wine, for the tests that start it from Linux.\nexec '${CMAKE_BINARY_DIR}/wine-run' '$<TARGET_FILE:scenario_builder>' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(NODE_EXECUTABLE node)
if(NODE_EXECUTABLE)
  # The page as Debian's Chromium shows it, served by the Windows program.
  add_test(NAME windows/preview_browser
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/browser/preview_test.mjs
      --exe ${SB_WINE_PROGRAM} --parts embedded,broken,profile --out ${CMAKE_BINARY_DIR})
  set_tests_properties(windows/preview_browser PROPERTIES TIMEOUT 400 RUN_SERIAL TRUE LABELS preview)
elseif(SB_REQUIRE_TESTS)
  message(FATAL_ERROR "The browser test needs Node.js: run scripts/setup test")
endif()
find_program(NVIM_EXECUTABLE nvim)
if(NVIM_EXECUTABLE)
  # Neovim's own client and the Windows language server, over pipes from Linux.
  add_test(NAME windows/lsp_neovim
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/editor/run_nvim_test.sh ${SB_WINE_PROGRAM}
      ${CMAKE_CURRENT_SOURCE_DIR}/editor/lsp_test.lua ${CMAKE_BINARY_DIR}/lsp_editor_session.txt)
  set_tests_properties(windows/lsp_neovim PROPERTIES TIMEOUT 300 LABELS lsp)
elseif(SB_REQUIRE_TESTS)
  message(FATAL_ERROR "The editor test needs Neovim: run scripts/setup test")
endif()
