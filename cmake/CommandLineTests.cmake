# zem_add_command_line_tests(TARGET [QT] [ARGS_BEFORE ...]): the command-line
# manners every program keeps, tested on the built binary:
#   --version    prints "NAME VERSION" on standard output, exit code 0
#   --help       prints the usage line and the options, exit code 0
#   --bogus      refused on standard error with the usage line, exit code 2
#   an argument  refused the same way (no program takes stray arguments
#                unless it says so)
# QT: the program also accepts Qt's own options (-platform NAME).
function(zem_add_command_line_tests target)
  cmake_parse_arguments(ARG "QT;POSITIONALS" "" "" ${ARGN})
  set(_run ${CMAKE_COMMAND})
  set(_script ${PROJECT_SOURCE_DIR}/cmake/RunProgram.cmake)
  set(_version_regex "^${target} ${PROJECT_VERSION}\n$")
  string(REPLACE "." "\\." _version_regex "${_version_regex}")
  set(_usage_regex "Usage: ${target} \\[OPTIONS\\]")

  add_test(NAME ${target}_version
    COMMAND ${_run} -DEXPECT_EXIT=0 "-DEXPECT_STDOUT=${_version_regex}"
            -P ${_script} -- $<TARGET_FILE:${target}> --version)
  add_test(NAME ${target}_help
    COMMAND ${_run} -DEXPECT_EXIT=0 "-DEXPECT_STDOUT=^${_usage_regex}.*--help.*--version"
            -P ${_script} -- $<TARGET_FILE:${target}> --help)
  add_test(NAME ${target}_refuses_unknown_option
    COMMAND ${_run} -DEXPECT_EXIT=2 -DEXPECT_QUIET_STDOUT=1
            "-DEXPECT_STDERR=^${target}: unknown option '--bogus'\n${_usage_regex}"
            -P ${_script} -- $<TARGET_FILE:${target}> --bogus)
  add_test(NAME ${target}_refuses_value_of_flag
    COMMAND ${_run} -DEXPECT_EXIT=2 "-DEXPECT_STDERR=^${target}: .*'--version'.*\n${_usage_regex}"
            -P ${_script} -- $<TARGET_FILE:${target}> --version=3)
  if(NOT ARG_POSITIONALS)
    add_test(NAME ${target}_refuses_stray_argument
      COMMAND ${_run} -DEXPECT_EXIT=2
              "-DEXPECT_STDERR=^${target}: unexpected argument 'stray'\n${_usage_regex}"
              -P ${_script} -- $<TARGET_FILE:${target}> stray)
  endif()
  if(ARG_QT)
    add_test(NAME ${target}_accepts_qt_options
      COMMAND ${_run} -DEXPECT_EXIT=0 "-DEXPECT_STDOUT=${_version_regex}"
              -P ${_script} -- $<TARGET_FILE:${target}> -platform offscreen --version)
  endif()
endfunction()
