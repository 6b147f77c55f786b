# Renders the screenshots of the manual into SHOTS over a demo data directory DATA that
# starts empty; run with cmake -P by the build. The program's list of written files goes
# to SHOTS/list.txt instead of the build's output.
#   cmake -DPROGRAM=... -DSHOTS=... -DDATA=... -P render_shots.cmake
file(REMOVE_RECURSE ${SHOTS} ${DATA})
file(MAKE_DIRECTORY ${SHOTS} ${DATA})
# Leak reports of a sanitizer build would fail the step without telling anything about
# the windows.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{VYKSMS_DATA_DIR} ${DATA})
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND ${PROGRAM} ${SHOTS}
  OUTPUT_FILE ${SHOTS}/list.txt
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${DATA})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The screenshot program failed (${result}):\n${errors}")
endif()
file(TOUCH ${SHOTS}/.done)
