# Fails when a text of the window has no English translation.
#
# Run with cmake -P and these variables:
#   LUPDATE          the lupdate program
#   LUPDATE_OPTIONS  its options, separated by spaces (source and target language, locations)
#   TS_FILE          the translations kept in the repository (moravel_en.ts)
#   SOURCE_LIST      lupdate's list file: -I lines and the sources, one a line
#   WORK_DIR         a folder for the copy
#   STAMP            touched when every text is translated
#
# lupdate brings a copy of TS_FILE up to date with the sources: a text that is new in the
# sources comes in as "unfinished", one that left them turns "vanished". The check fails on
# those, on entries left unfinished in TS_FILE and on empty translations.
foreach(variable LUPDATE TS_FILE SOURCE_LIST WORK_DIR STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_translations.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE ${STAMP})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(ts_name ${TS_FILE} NAME)
set(copy ${WORK_DIR}/${ts_name})
file(COPY_FILE ${TS_FILE} ${copy})
separate_arguments(options UNIX_COMMAND "${LUPDATE_OPTIONS}")
execute_process(COMMAND ${LUPDATE} -silent ${options} @${SOURCE_LIST} -ts ${copy}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}):\n${output}")
endif()

file(READ ${copy} content)
# One list element a message: the text up to its closing tag.
string(REPLACE ";" "&#59;" content "${content}")
string(REPLACE "</message>" ";" chunks "${content}")
set(count 0)
set(faults "")
foreach(message IN LISTS chunks)
  if(NOT message MATCHES "<message")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  set(fault "")
  if(message MATCHES "type=\"unfinished\"")
    set(fault "not translated")
  elseif(message MATCHES "type=\"(vanished|obsolete)\"")
    set(fault "no longer in the sources")
  elseif(message MATCHES "<translation></translation>|<translation/>")
    set(fault "empty translation")
  endif()
  if(fault)
    string(REGEX MATCH "<source>([^<]*)</source>" ignored "${message}")
    string(APPEND faults "  ${fault}: ${CMAKE_MATCH_1}\n")
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "${TS_FILE} holds no translations.")
endif()
if(faults)
  message(FATAL_ERROR "${TS_FILE} is not complete:\n${faults}"
          "Run `cmake --build <build dir> --target update_translations`, then give every entry "
          "of ${ts_name} its English translation (Qt Linguist or a text editor) and remove "
          "the type=\"unfinished\" marks.")
endif()
file(TOUCH ${STAMP})
