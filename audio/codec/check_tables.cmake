# Regenerates the G.722.1 tables and fails when the committed header differs.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 ${PY} ${SRC}/gen_g7221_tables.py ${TABLES} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "table generation failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SRC}/g7221_tables.h RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "g7221_tables.h is stale: run gen_g7221_tables.py")
endif()
