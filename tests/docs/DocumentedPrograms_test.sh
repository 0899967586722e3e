#!/usr/bin/env bash
# Builds every program that the README and docs/ show (each a block opened by "```cpp"
# and the program's path, which DocumentedPrograms_test.cpp holds to the file) with
# find_package(Zelkova) against an installation of this build tree, runs it, and
# compares what it prints with the block the documents open by "```text output of"
# and its path, and a file it writes with the block of the file's name. The client's
# program runs against the engine-backed test server started as the README tells:
# a folder, a user, a password and a self-signed certificate that SSL_CERT_FILE
# names for the client.
#   DocumentedPrograms_test.sh BUILD_DIR SOURCE_DIR CXX VERSION SERVER [FLAGS]
# FLAGS are compiler and linker flags the libraries need of a host (sanitizers).
set -euo pipefail

build=$1 source=$2 cxx=$3 version=$4 server=$5 flags=${6:-}

work=$(mktemp -d /tmp/zk_docs_test_XXXXXX)
cleanup() {
  if [ -n "${server_PID:-}" ]; then
    kill "$server_PID" 2>/dev/null || true
    wait "$server_PID" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The lines of the first block of the documents that the line $1 opens.
block() {
  awk -v opening="$1" 'inside && $0 == "```" { exit } inside { print } $0 == opening { inside = 1 }' \
    "$source/README.md" "$source"/docs/*.md
}

# expect WHAT PRINTED SHOWN
expect() {
  [ "$2" = "$3" ] || fail "$1 printed:
$2
instead of:
$3"
}

mapfile -t programs < <(grep -h '^```cpp ' "$source/README.md" "$source"/docs/*.md | cut -c8-)
[ ${#programs[@]} -gt 0 ] || fail "the documents show no program"

# The programs write every cursor option and error code by its name, never by a number.
numbers=$(cd "$source" && grep -nE 'static_cast<[^>]*(ECursorLocation|ELockType|ECursorDirection|ESearch|EValueAccess|PictType|EStorageType)>|0x[0-9A-Fa-f]{4,}' \
  "${programs[@]}" || true)
[ -z "$numbers" ] || fail "a program writes numbers for names: $numbers"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# Outside the source tree, so that nothing but the installed headers is found.
mkdir "$work/src"
sources=()
for path in "${programs[@]}"; do
  cp "$source/$path" "$work/src/"
  sources+=("$work/src/$(basename "$path")")
done
cmake -S "$source/tests/docs/programs" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DZK_EXPECTED_VERSION="$version" -DZK_PROGRAMS="$(IFS=';'; echo "${sources[*]}")" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
cmake --build "$work/build" -j 2 >"$work/build.log" || fail "the programs do not build: $(cat "$work/build.log")"

# The test server, as the README starts it.
start_server() {
  mkdir "$work/served"
  openssl req -x509 -days 1 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/server.key" \
    -out "$work/server.pem" -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 2>/dev/null
  password=$(openssl rand -hex 12)
  coproc server { exec "$server" --components "$source/components" --folder "$work/served" --user newcomer \
    --password "$password" --certificate "$work/server.pem" --key "$work/server.key"; }
  read -r -t 30 -u "${server[0]}" word port || fail "the test server did not start"
  [ "$word" = port ] || fail "the test server did not start: $word $port"
}

for path in "${programs[@]}"; do
  program=$work/build/$(basename "$path" .cpp)
  shown=$(block "\`\`\`text output of $path")
  [ -n "$shown" ] || fail "the documents show no output of $path"
  case $path in
    examples/first/first.cpp)
      # Run twice on one folder: the second run opens what the first created.
      mkdir "$work/first"
      output=$("$program" "$work/first") || fail "$path failed: $output"
      expect "$path" "$output" "$shown"
      output=$("$program" "$work/first") || fail "$path failed again: $output"
      expect "$path, run again" "$output" "${shown/created todo.db/opened todo.db}"
      ;;
    examples/client/client.cpp)
      # Run twice against one server: the second run finds the table the first made.
      start_server
      output=$(SSL_CERT_FILE=$work/server.pem "$program" 127.0.0.1 "$port" newcomer <<<"$password") ||
        fail "$path failed: $output"
      expect "$path" "$output" "$shown"
      output=$(SSL_CERT_FILE=$work/server.pem "$program" 127.0.0.1 "$port" newcomer <<<"$password") ||
        fail "$path failed again: $output"
      expect "$path, run again" "$output" "${shown/created city/found city}"
      ;;
    examples/exchange/exchange.cpp)
      mkdir "$work/exchange"
      output=$("$program" "$work/exchange") || fail "$path failed: $output"
      expect "$path" "$output" "$shown"
      # A UTF-8 file begins with its byte-order mark, which the reference tells of.
      { printf '\xEF\xBB\xBF'; block '```text fruit.txt'; } >"$work/fruit.txt"
      cmp -s "$work/fruit.txt" "$work/exchange/fruit.txt" || fail "$path wrote:
$(cat "$work/exchange/fruit.txt")
instead of:
$(cat "$work/fruit.txt")"
      ;;
    *)
      fail "no run for $path: say here how it runs and what it writes"
      ;;
  esac
done
echo "documented programs ran against $work/prefix: ${programs[*]}"
