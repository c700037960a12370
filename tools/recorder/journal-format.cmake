# SPDX-License-Identifier: Apache-2.0
# Writes the journal's format, as the recorder prints it, to OUT for the scripts: cmake -DJAVA=...
# -DJAR=tavlin-recorder.jar -DOUT=FILE -P journal-format.cmake. CMake writes the file, not the
# recorder: the recorder's writer rightly refuses a folder below one another user owns, as a
# build folder is where root builds in a container over a user's checkout.
# A part of its own per run: two builds of one folder at once (tests build what they need) must
# not rename each other's part away.
string(RANDOM LENGTH 12 part)
set(part "${OUT}.${part}.part")
execute_process(COMMAND "${JAVA}" -jar "${JAR}" journal-format OUTPUT_FILE "${part}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${part}")
  message(FATAL_ERROR "${JAR} journal-format exited with ${status}")
endif()
file(RENAME "${part}" "${OUT}")
