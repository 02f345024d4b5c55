# The tests of the Windows program: cross-built with it and run under Wine
# (CMake runs them through CMAKE_CROSSCOMPILING_EMULATOR, which `make test`
# points at a wineserver kept alive for the whole run).
#
# GoogleTest is built for the target from Debian's sources.
set(SB_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
if(NOT EXISTS ${SB_GOOGLETEST_SOURCE}/CMakeLists.txt)
  if(SB_REQUIRE_TESTS)
    message(FATAL_ERROR "The Windows tests need GoogleTest's sources: run scripts/setup windows")
  endif()
  message(STATUS "Windows tests left out: GoogleTest's sources are missing")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SB_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Not built for Windows, and why:
#  - preview_build and preview_cli start the program through a POSIX shell
#    (the preview's server, watcher and stop signals are tested here);
#  - folder_test: FIFOs, devices, modes, owners, hard links and signals of
#    POSIX; windows_platform_test checks the Windows side instead;
#  - inspect_report_test, route_svg_test and their kin, author_terms_test: their SVG
#    parser (tinyxml2) has no Windows build here;
#  - the tests that start the program through a POSIX shell (cli, check_cli,
#    decompile_cli, default_build, tutorial, docs, command_line, usage_errors,
#    folder_mode, broken_scenarios, program_runner, option_refusals,
#    preview_output, and the language server's run of the program):
#    windows_platform_test runs the .exe under Wine instead;
#  - the browser and Neovim tests drive Linux programs (Chromium, nvim): here
#    they drive the Windows program under Wine instead (windows/preview_browser,
#    windows/lsp_neovim below); the largest scenario's speed figures and the
#    editor-and-page test are the Linux build's.
message(STATUS "Windows tests: POSIX-only and shell-driven tests run in the Linux build only")
# Built by `make windows-test` only: the release (`make windows`) needs the program alone.
add_executable(scenario_tests EXCLUDE_FROM_ALL
  layering_test.cpp
  field_reader_test.cpp
  embedded_text_test.cpp
  route_plan_test.cpp
  line_placements_test.cpp
  placement_test.cpp
  line_parser_test.cpp
  train_parser_test.cpp
  post_pass_test.cpp
  competition_codes_test.cpp
  compile_step_test.cpp
  provenance_test.cpp
  check_test.cpp
  warnings_test.cpp
  diagnostic_test.cpp
  binary_files_test.cpp
  binary_decoder_test.cpp
  grid_half_test.cpp
  form1_test.cpp
  decompile_property_test.cpp
  decompile_fault_test.cpp
  decompile_elements_test.cpp
  decompile_embedded_test.cpp
  decompile_refusal_test.cpp
  decompile_unknown_test.cpp
  decompile_profile_points_test.cpp
  decompile_fuzz_input_test.cpp
  scenario_diff_test.cpp
  fuzz_regression_test.cpp
  file_watcher_test.cpp
  preview_server_test.cpp
  preview_http_test.cpp
  lsp_protocol_test.cpp
  lsp_features_test.cpp
  lsp_text_test.cpp
  editor_views_test.cpp
  windows_names_test.cpp
  windows_platform_test.cpp
  byte_room_test.cpp
  record_fields_test.cpp
  format_literals_test.cpp
  recovered_build_test.cpp
  shared_output_folder_test.cpp
  line_route_plans_test.cpp
  folder_report_totals_test.cpp
  lsp_header_limit_test.cpp
  lsp_preview_test.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/fuzz_harness.cpp
  ${PROJECT_SOURCE_DIR}/bench/large_scenario.cpp)
target_link_libraries(scenario_tests PRIVATE scenario_core nlohmann_json::nlohmann_json gtest gtest_main
  Boost::headers Threads::Threads ws2_32 mswsock)
# The sources and the program are read through Wine's drive Z:, which is the
# build machine's root.
target_compile_definitions(scenario_tests PRIVATE
  SB_VERSION="${PROJECT_VERSION}"
  SB_EXECUTABLE="Z:$<TARGET_FILE:scenario_builder>"
  SB_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
  SB_EXPECTED_BUILD="Z:${PROJECT_SOURCE_DIR}/tests/data/expected-build.txt")
add_dependencies(scenario_tests scenario_builder)
# Listed when the tests run, under the wineserver that `make test` keeps alive;
# the first start in a new Wine prefix can take minutes on a busy machine.
gtest_discover_tests(scenario_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600 TEST_PREFIX "windows/")

# The Linux programs that drive the Windows one: the program under Wine, started
# as the Linux tests start theirs.
if(SB_WINE_EXECUTABLE)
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
    set_tests_properties(windows/preview_browser PROPERTIES TIMEOUT 400 RUN_SERIAL TRUE)
  elseif(SB_REQUIRE_TESTS)
    message(FATAL_ERROR "The browser test needs Node.js: run scripts/setup test")
  endif()
  find_program(NVIM_EXECUTABLE nvim)
  if(NVIM_EXECUTABLE)
    # Neovim's own client and the Windows language server, over pipes from Linux.
    add_test(NAME windows/lsp_neovim
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/editor/run_nvim_test.sh ${SB_WINE_PROGRAM}
        ${CMAKE_CURRENT_SOURCE_DIR}/editor/lsp_test.lua ${CMAKE_BINARY_DIR}/lsp_editor_session.txt)
    set_tests_properties(windows/lsp_neovim PROPERTIES TIMEOUT 300)
  elseif(SB_REQUIRE_TESTS)
    message(FATAL_ERROR "The editor test needs Neovim: run scripts/setup test")
  endif()
endif()
