# Runs qmllint over QML files and fails on every warning (and every file qmllint cannot read or
# parse). The levels come from the repository's .qmllint.ini, found beside the files.
#
#   cmake -DQMLLINT=<qmllint> -DQT_QML_DIR=<Qt's qml folder> "-DARGS=<options;files>" -P check-qml.cmake
#
# With -DEXPECT_MARKED=ON it checks the lint instead: it succeeds when the warnings fall exactly on
# the lines of the files that carry the marker "// BAD", at least one on each.
#
# One message is Qt's, not ours, and is let through: the Qt5Compat.GraphicalEffects package of
# Qt 6.4 lacks the type file of its private module, so every file importing it gets "QML types
# file does not exist: <Qt's qml folder>/Qt5Compat/...". Only that message about a file under Qt's
# own folder is let through; a failed import of any module still fails.
cmake_minimum_required(VERSION 3.25)

foreach(var QMLLINT QT_QML_DIR ARGS)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check-qml: ${var} is not set")
  endif()
endforeach()

set(files)
foreach(arg IN LISTS ARGS)
  if(arg MATCHES "\\.qml$")
    list(APPEND files "${arg}")
  endif()
endforeach()
list(LENGTH files file_count)
if(file_count EQUAL 0)
  message(FATAL_ERROR "check-qml: no QML files given")
endif()

execute_process(
  COMMAND ${QMLLINT} --json - ${ARGS}
  OUTPUT_VARIABLE json
  ERROR_VARIABLE lint_stderr
  RESULT_VARIABLE lint_status)
if(NOT lint_status MATCHES "^(0|255)$")
  message(FATAL_ERROR "check-qml: qmllint ended with ${lint_status}\n${lint_stderr}")
endif()

string(JSON reported ERROR_VARIABLE json_error LENGTH "${json}" files)
if(json_error)
  message(FATAL_ERROR "check-qml: qmllint gave no report: ${json_error}\n${json}\n${lint_stderr}")
endif()
if(NOT reported EQUAL file_count)
  message(FATAL_ERROR "check-qml: ${file_count} files given, qmllint reported on ${reported}")
endif()

string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" qt_dir_pattern "${QT_QML_DIR}")
set(findings 0)
set(report "")
set(found_lines)
math(EXPR last_file "${reported} - 1")
foreach(f RANGE ${last_file})
  string(JSON file_name GET "${json}" files ${f} filename)
  string(JSON count LENGTH "${json}" files ${f} warnings)
  if(count EQUAL 0)
    continue()
  endif()
  # Messages without a position belong to the last one with a position (an import's header).
  set(where "${file_name}")
  math(EXPR last_warning "${count} - 1")
  foreach(w RANGE ${last_warning})
    string(JSON type GET "${json}" files ${f} warnings ${w} type)
    string(JSON text GET "${json}" files ${f} warnings ${w} message)
    string(JSON line ERROR_VARIABLE no_line GET "${json}" files ${f} warnings ${w} line)
    if(NOT no_line)
      string(JSON column GET "${json}" files ${f} warnings ${w} column)
      set(where "${file_name}:${line}:${column}")
    endif()
    if(type STREQUAL "info")
      continue()
    endif()
    if(text MATCHES "^Warnings occurred while importing module ")
      continue() # judged by the messages that follow it
    endif()
    if(text MATCHES "^QML types file does not exist: ${qt_dir_pattern}/")
      continue()
    endif()
    math(EXPR findings "${findings} + 1")
    string(APPEND report "${where}: ${type}: ${text}\n")
    string(REGEX REPLACE ":[0-9]+$" "" found_line "${where}")
    list(APPEND found_lines "${found_line}")
  endforeach()
endforeach()

if(EXPECT_MARKED)
  set(marked_lines)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines)
    set(number 0)
    foreach(text IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(text MATCHES "// BAD")
        list(APPEND marked_lines "${file}:${number}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found_lines)
  set(missed ${marked_lines})
  set(unexpected ${found_lines})
  if(found_lines)
    list(REMOVE_ITEM missed ${found_lines})
  endif()
  if(marked_lines)
    list(REMOVE_ITEM unexpected ${marked_lines})
  endif()
  message("${report}")
  if(NOT marked_lines OR missed OR unexpected)
    message(FATAL_ERROR "check-qml: marked lines without a warning: ${missed}; warnings on unmarked lines: ${unexpected}")
  endif()
  message("check-qml: the lint found the ${findings} marked mistakes")
  return()
endif()

if(findings GREATER 0)
  message("${report}")
  message(FATAL_ERROR "check-qml: ${findings} warnings in ${file_count} files")
endif()
message("check-qml: ${file_count} files clean")
