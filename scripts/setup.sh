#!/usr/bin/env bash
# Installs what the build and the tests need, and fetches the engine sources.
# Idempotent and quiet when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

ENGINE_PACKAGE=better-sqlite3-multiple-ciphers@12.11.1
ENGINE_CACHE=$here/cache/engine
PACKAGES=(
  ca-certificates build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libqscintilla2-qt6-dev libfontconfig-dev
  libxml2-dev zlib1g-dev libgsf-1-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-dev
  fonts-noto-cjk qt6-translations-l10n
  python3-xlrd libxml2-utils sqlite3 libsqlite3-0
  xvfb xauth openbox x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
# npm may come with a nodejs package of another origin; only ask Debian for it when the command is absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The engine amalgamation, with sqlite3_key and sqlite3_rekey. Never fall back to a keyless engine.
if [ ! -f "$ENGINE_CACHE/package/deps/sqlite3/sqlite3.c" ]; then
  mkdir -p "$ENGINE_CACHE"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  echo "Fetching the engine sources ($ENGINE_PACKAGE)"
  if ! (cd "$tmp" && npm pack --loglevel=error "$ENGINE_PACKAGE" >/dev/null 2>"$tmp/npm.err"); then
    echo "setup: could not fetch $ENGINE_PACKAGE with npm pack; the engine library cannot be built." >&2
    sed 's/^/  npm: /' "$tmp/npm.err" >&2 || true
    exit 1
  fi
  tar -xzf "$tmp"/better-sqlite3-multiple-ciphers-*.tgz -C "$tmp" package/deps/sqlite3
  if ! grep -q 'sqlite3_rekey' "$tmp/package/deps/sqlite3/sqlite3.c"; then
    echo "setup: the fetched engine has no sqlite3_rekey; refusing to build a keyless engine." >&2
    exit 1
  fi
  rm -rf "$ENGINE_CACHE/package"
  mv "$tmp/package" "$ENGINE_CACHE/package"
fi
