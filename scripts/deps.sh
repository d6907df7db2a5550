#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need; quiet when all are present.
#   scripts/deps.sh          what ./run.sh, ./test.sh and scripts/fuzz.sh need (clang builds the
#                            sanitizer and fuzz presets, GCC the others)
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld pkg-config ccache clang-format git
  libsqlite3-dev sqlite3 nlohmann-json3-dev libplist-dev libicu-dev
  libcurl4-openssl-dev libssl-dev openssl libpsl-dev publicsuffix
  libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei
  libpng-dev libjpeg62-turbo-dev libgif-dev libqrencode-dev libzxing-dev
  libfftw3-dev libmpg123-dev libmp3lame-dev libsoundtouch-dev
  libhyphen-dev hyphen-de hyphen-en-us hyphen-es hyphen-fr hyphen-it hyphen-ru
  libcli11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
)
# One query for all of them: a query per package cost five seconds of every ./run.sh.
declare -A installed=()
while read -r name state; do
  [ "$state" = "installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Said on standard error: ./run.sh keeps standard output for the app's report.
echo "deps.sh: installing ${#missing[@]} Debian packages with apt-get (a few minutes on a fresh" \
  "machine): ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "deps.sh: installed" >&2
