# Runs a program and checks its exit code and output; a CTest test of a
# program's command line.
#
#   cmake -DEXPECT_EXIT=2 -DEXPECT_STDOUT=regex -DEXPECT_STDERR=regex
#         -P RunProgram.cmake -- PROGRAM ARGUMENTS...
#
# The program runs without a display (DISPLAY, WAYLAND_DISPLAY and
# QT_QPA_PLATFORM unset), as a first start on a fresh machine or in a package
# check would.
set(_command "")
set(_after_separator FALSE)
math(EXPR _last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${_last})
  if(_after_separator)
    list(APPEND _command "${CMAKE_ARGV${index}}")
  elseif("${CMAKE_ARGV${index}}" STREQUAL "--")
    set(_after_separator TRUE)
  endif()
endforeach()
if(NOT _command)
  message(FATAL_ERROR "RunProgram: no program given after --")
endif()

unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND ${_command}
                RESULT_VARIABLE _exit OUTPUT_VARIABLE _stdout ERROR_VARIABLE _stderr
                TIMEOUT 30)

set(_failed FALSE)
if(DEFINED EXPECT_EXIT AND NOT "${_exit}" STREQUAL "${EXPECT_EXIT}")
  message(SEND_ERROR "exit code ${_exit}, expected ${EXPECT_EXIT}")
  set(_failed TRUE)
endif()
if(DEFINED EXPECT_STDOUT AND NOT "${_stdout}" MATCHES "${EXPECT_STDOUT}")
  message(SEND_ERROR "standard output does not match '${EXPECT_STDOUT}'")
  set(_failed TRUE)
endif()
if(DEFINED EXPECT_STDERR AND NOT "${_stderr}" MATCHES "${EXPECT_STDERR}")
  message(SEND_ERROR "standard error does not match '${EXPECT_STDERR}'")
  set(_failed TRUE)
endif()
if(DEFINED EXPECT_QUIET_STDOUT AND NOT "${_stdout}" STREQUAL "")
  message(SEND_ERROR "standard output is not empty")
  set(_failed TRUE)
endif()
if(_failed)
  message(FATAL_ERROR "command: ${_command}\n--- stdout:\n${_stdout}--- stderr:\n${_stderr}")
endif()
