#!/usr/bin/env bash
# Every build tool answers --help with its usage (exit 0) and refuses an option it does not have
# (exit 2), and neither writes anything: each runs in an empty folder that must stay empty.
# Usage: tool-arguments-test.sh TOOL...
set -uo pipefail
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

# check NAME EXPECTED_EXIT STREAM PATTERN TOOL ARGUMENTS...
check() {
  local name="$1" expected="$2" stream="$3" pattern="$4" tool="$5"
  shift 5
  local folder="$scratch/run" code
  rm -rf "$folder"
  mkdir "$folder"
  (cd "$folder" && "$tool" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null)
  code=$?
  local problems=()
  [ "$code" -eq "$expected" ] || problems+=("exit $code, not $expected")
  grep -q -- "$pattern" "$scratch/$stream" || problems+=("no \"$pattern\" on std$stream")
  local left
  left="$(ls -A "$folder")"
  [ -z "$left" ] || problems+=("left behind: $left")
  if [ "${#problems[@]}" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $(basename "$tool") $name: ${problems[*]}" >&2
  fi
}

for tool in "$@"; do
  check "--help" 0 out "usage:" "$tool" --help
  check "-h" 0 out "usage:" "$tool" -h
  # Asked for help after an operand, a tool still only helps.
  check "an operand and --help" 0 out "usage:" "$tool" out --help
  check "an unknown option" 2 err "unknown option --frobnicate" "$tool" --frobnicate
  check "an unknown option after an operand" 2 err "unknown option -x" "$tool" out -x
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
