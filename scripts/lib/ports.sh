# SPDX-License-Identifier: Apache-2.0
# The emulated PC's ports as the shell spells them: how a port option is written, and the names of
# the files machine/run makes for a port. machine/run, scripts/record, scripts/bench and the tests
# all take them from here; the recorder reads the socket's name back (tools/recorder/Options.java),
# and scripts/record has it check the names made here before anything boots.

# Prints VALUE, the value of OPTION, as 0xNNNN; where it is no port from 0 to 0xFFFF, prints the
# one-line reason instead, for the caller's own error, and returns 2. Hex with 0x, or decimal.
tavlin_port() { # OPTION VALUE
  if [[ $2 =~ ^(0[xX][0-9a-fA-F]{1,4}|0|[1-9][0-9]{0,4})$ ]] && (($2 <= 0xffff)); then
    printf '0x%04x' "$(($2))"
  else
    echo "$1 $2 is not a port from 0 to 0xffff, such as 0x378"
    return 2
  fi
}

# Prints the path of a port's file in machine/run's OUT: KIND is bin for a watched port's bytes,
# sock for a recorded port's socket. PORT as tavlin_port prints it.
tavlin_port_file() { # OUT PORT KIND
  printf '%s/port-%s.%s' "$1" "$2" "$3"
}
