# SPDX-License-Identifier: Apache-2.0
# Writes the journal's format, as the recorder prints it, to OUT for the scripts: cmake -DJAVA=...
# -DJAR=tavlin-recorder.jar -DOUT=FILE -P journal-format.cmake. CMake writes the file, not the
# recorder: the recorder's writer rightly refuses a folder below one another user owns, as a
# build folder is where root builds in a container over a user's checkout.
execute_process(COMMAND "${JAVA}" -jar "${JAR}" journal-format OUTPUT_FILE "${OUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.part")
  message(FATAL_ERROR "${JAR} journal-format exited with ${status}")
endif()
file(RENAME "${OUT}.part" "${OUT}")
