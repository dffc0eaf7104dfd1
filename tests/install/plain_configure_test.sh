#!/bin/bash
# A configure of one's own, as the README shows it, on a machine where only what building the programs needs
# is installed: GoogleTest and Google Benchmark are hidden from CMake as if they were missing. It must
# configure, say so in one message, and leave the tests and benchmarks out but not the programs.
#
#   plain_configure_test.sh SOURCE_DIR CMAKE GENERATOR CXX_COMPILER
set -u
source=$1
cmake=$2
generator=$3
compiler=$4
build=$(mktemp -d /tmp/quelvar-plain-configure-XXXXXX)
trap 'rm -rf "$build"' EXIT

fail() {
  echo "plain_configure_test: $*" >&2
  exit 1
}

if ! log=$("$cmake" -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1); then
  echo "$log" >&2
  fail "the configure without GoogleTest and Google Benchmark failed"
fi
expected="Quelvar: GoogleTest (libgtest-dev) and Google Benchmark (libbenchmark-dev) not found, so the tests \
and the benchmarks are left out; scripts/setup --dev installs what they need"
[ "$(grep -c '^Quelvar: ' <<<"$log")" = 1 ] || { echo "$log" >&2; fail "not one message of what is left out"; }
grep -qxF -- "$expected" <<<"$log" || { echo "$log" >&2; fail "the message is not: $expected"; }
! grep -q 'CMake Warning\|CMake Error' <<<"$log" || { echo "$log" >&2; fail "the configure warned"; }

targets=$("$cmake" --build "$build" --target help 2>&1)
for program in quelvar quelvar-inspect quelvar-render; do
  grep -q "^$program:" <<<"$targets" || fail "the program $program is not built"
done
for left_out in parser_tests viewer_tests quelvar-bench-load; do
  ! grep -q "^$left_out:" <<<"$targets" || fail "$left_out is built although its package is missing"
done
echo "plain_configure_test: configured with the tests and benchmarks left out, in one message"
