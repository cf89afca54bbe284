# What the build tools' scripts do with their command line, as the C++ tools do it
# (ToolArguments.h): sourced, then
#   tool_arguments OPERANDS ABOUT FEWEST MOST "$@"
# answers --help or -h anywhere with the usage on standard output (exit 0); refuses an option the
# script does not have, or a count of operands outside FEWEST..MOST (MOST may be "any"), with the
# usage on standard error (exit 2); otherwise leaves the operands in the array `operands`. A lone
# "-" and everything after "--" are operands.

tool_arguments() {
  local synopsis="usage: $(basename "$0") $1" about="$2" fewest="$3" most="$4"
  shift 4
  local argument
  for argument in "$@"; do
    [ "$argument" != -- ] || break
    if [ "$argument" = --help ] || [ "$argument" = -h ]; then
      printf '%s\n%s\n' "$synopsis" "$about"
      exit 0
    fi
  done
  local ended=0 problem=""
  operands=()
  for argument in "$@"; do
    if [ "$ended" -eq 0 ] && [ "$argument" = -- ]; then
      ended=1
    elif [ "$ended" -eq 0 ] && [[ "$argument" == -?* ]]; then
      problem="unknown option $argument"
      break
    else
      operands+=("$argument")
    fi
  done
  if [ -z "$problem" ] && [ "${#operands[@]}" -lt "$fewest" ]; then
    problem="missing operands"
  elif [ -z "$problem" ] && [ "$most" != any ] && [ "${#operands[@]}" -gt "$most" ]; then
    problem="too many operands"
  fi
  if [ -n "$problem" ]; then
    printf '%s: %s\n%s\n' "$(basename "$0")" "$problem" "$synopsis" >&2
    exit 2
  fi
}
