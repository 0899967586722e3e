#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and builds the tiny host outside the
# source tree twice, with find_package(Zelkova) and with pkg-config, and the tiny
# client with pkg-config's zelkova-client. The hosts then run against a
# run-time-only installation (no development links, headers or package files) after
# the prefix they were built against is gone, so they can use nothing but installed
# files. The programs the README and docs/ show are built and run by
# tests/docs/DocumentedPrograms_test.sh.
#   InstalledHost_test.sh BUILD_DIR SOURCE_DIR CXX VERSION [FLAGS]
# FLAGS are compiler and linker flags the libraries need of a host (sanitizers).
set -euo pipefail

build=$1 source=$2 cxx=$3 version=$4 flags=${5:-}
major=${version%%.*}

work=$(mktemp -d /tmp/zk_install_test_XXXXXX)
trap 'rm -rf "$work"' EXIT
dev=$work/dev
run=$work/run

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$dev" >/dev/null
cmake --install "$build" --prefix "$run" --component Runtime >/dev/null

# The installation holds the libraries, their links and package files, the
# components and the headers; nothing of the tests, benchmarks or examples.
(cd "$dev" && find . -type f -o -type l | sort) >"$work/installed"
unexpected=$(grep -Ev '^\./include/zelkova/(base|engine)/[a-z]+(/[a-z]+)?/[A-Za-z_0-9]+\.h$|^\./include/zelkova/remote/core/(ClientErrors|ZelkovaClient)\.h$|^\./lib/libz(base|core|remote)\.so(\.[0-9.]+)?$|^\./lib/pkgconfig/zelkova(-client)?\.pc$|^\./lib/cmake/Zelkova/Zelkova[A-Za-z-]*\.cmake$|^\./lib/zcomponents/zresources/english/[a-z_]+\.xml$' "$work/installed" || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"
# The engine's headers are its entry points, its exceptions and what they include,
# not its internals.
engine=$(grep '^\./include/zelkova/engine/' "$work/installed" | sed 's|^\./include/zelkova/||' | tr '\n' ' ')
[ "$engine" = "engine/diagnostics/EngineErrors.h engine/expr/xInterruptError.h engine/expr/xUDFError.h engine/index/xIndexError.h engine/interfaces/I_DatabaseEx.h engine/search/predicates/xWarning.h engine/sql/CreateSqlDatabase.h engine/sql/frontend/xDataSQLError.h engine/startup/CreateDatabase.h engine/startup/I_Plugin.h engine/startup/I_PluginHost.h engine/startup/ZelkovaInit.h " ] ||
  fail "engine headers installed: $engine"
[ -z "$(cd "$run" && find . -path ./lib -prune -o -type f -print)" ] || fail "the run-time installation holds more than lib/"
ls "$run"/lib/*.so 2>/dev/null && fail "the run-time installation holds development links"

# The installed headers compile together, and each one alone, on their include
# folder alone.
(cd "$dev/include/zelkova" && find . -name '*.h' | sort | sed 's|^\./||') >"$work/headers"
sed 's|.*|#include "&"|' "$work/headers" >"$work/all_headers.cpp"
"$cxx" -std=c++17 -fsyntax-only -I"$dev/include/zelkova" "$work/all_headers.cpp" || fail "the installed headers do not compile"
alone=$(xargs -P 4 -I{} sh -c 'echo "#include \"{}\"" | "$1" -std=c++17 -fsyntax-only -I"$2" -x c++ - 2>/dev/null || echo "{}"' _ \
  "$cxx" "$dev/include/zelkova" <"$work/headers")
[ -z "$alone" ] || fail "installed headers that do not compile alone: $alone"

# Each library carries its versioned SONAME and no runpath; the engine and the client
# need libzbase by its SONAME.
for lib in zbase zcore zremote; do
  file=$run/lib/lib$lib.so.$major
  [ -f "$file" ] || fail "no $file"
  dynamic=$(readelf -d "$file")
  grep -q "Library soname: \[lib$lib.so.$major\]" <<<"$dynamic" || fail "lib$lib has no SONAME lib$lib.so.$major"
  grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic" && fail "lib$lib carries a runpath"
  [ "$lib" = zbase ] || grep -q "Shared library: \[libzbase.so.$major\]" <<<"$dynamic" || fail "lib$lib does not need libzbase.so.$major"
done

# The hosts write every cursor option and error code by its name, never by a number.
numbers=$(grep -nE 'static_cast<[^>]*(ECursorLocation|ELockType|ECursorDirection|ESearch|EValueAccess|PictType|EStorageType)>|0x[0-9A-Fa-f]{4,}' \
  "$source/tests/install/host/TinyHost.cpp" "$source/tests/install/host/TinyClient.cpp" || true)
[ -z "$numbers" ] || fail "a host writes numbers for names: $numbers"

# The same host source, outside the source tree, built both ways.
mkdir "$work/src"
cp "$source/tests/install/host/TinyHost.cpp" "$source/tests/install/host/CMakeLists.txt" \
  "$source/tests/install/host/TinyClient.cpp" "$work/src/"
cmake -S "$work/src" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$dev" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=Release -DZK_EXPECTED_VERSION="$version" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
grep -qx "Zelkova_DIR:PATH=$dev/lib/cmake/Zelkova" "$work/cmake-host/CMakeCache.txt" ||
  fail "find_package did not find the installed package"
cmake --build "$work/cmake-host" >/dev/null

export PKG_CONFIG_PATH=$dev/lib/pkgconfig
[ "$(pkg-config --modversion zelkova)" = "$version" ] || fail "pkg-config reports version $(pkg-config --modversion zelkova)"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $flags "$work/src/TinyHost.cpp" $(pkg-config --cflags --libs zelkova) -o "$work/pkg-config-host"
# A host of a server links the client library and libzbase, not the engine.
[ "$(pkg-config --modversion zelkova-client)" = "$version" ] || fail "pkg-config reports version $(pkg-config --modversion zelkova-client) of zelkova-client"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $flags "$work/src/TinyClient.cpp" $(pkg-config --cflags --libs zelkova-client) -o "$work/pkg-config-client"

rm -rf "$dev"
export LD_LIBRARY_PATH=$run/lib
for host in "$work/cmake-host/tiny_host" "$work/pkg-config-host"; do
  # Every Zelkova library the host loads comes from the run-time installation.
  libraries=$(ldd "$host" | grep -E 'libz(base|core|remote)')
  grep -q "libzcore.so.$major => $run/lib/libzcore.so.$major" <<<"$libraries" || fail "$host: $libraries"
  grep -q "libzbase.so.$major => $run/lib/libzbase.so.$major" <<<"$libraries" || fail "$host: $libraries"
  grep -v "=> $run/lib/" <<<"$libraries" && fail "$host loads a Zelkova library from elsewhere"
  readelf -d "$host" | grep -F "$build" && fail "$host names the build tree"

  mkdir "$work/db"
  output=$("$host" "$work/db") || fail "$host failed: $output"
  rm -rf "$work/db"
  expected="components: $run/lib/zcomponents/
row: 1 installed
row: 2 batch
row: 3 batch
xTableError ERR_TABLE_NOT_FOUND: Table: not found (missing)"
  [ "$output" = "$expected" ] || fail "$host printed:
$output
instead of:
$expected"
done
libraries=$(ldd "$work/pkg-config-client" | grep -E 'libz(base|core|remote)')
grep -q "libzremote.so.$major => $run/lib/libzremote.so.$major" <<<"$libraries" || fail "the client: $libraries"
grep -q "libzbase.so.$major => $run/lib/libzbase.so.$major" <<<"$libraries" || fail "the client: $libraries"
grep -q libzcore <<<"$libraries" && fail "the client loads the engine: $libraries"
output=$("$work/pkg-config-client") || fail "the client failed: $output"
expected="connection: localhost:15432 user, not connected
no connection: ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION"
[ "$output" = "$expected" ] || fail "the client printed:
$output
instead of:
$expected"
echo "installed hosts ran against $run"
