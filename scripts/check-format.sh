#!/usr/bin/env bash
# Fails when a source file does not follow .clang-format, or when code outside
# the platform layer includes SDL, a graphics or codec library, or a header of
# the operating system.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench tools -name '*.cpp' -o -name '*.h')
if command -v clang-format >/dev/null; then
  clang-format --dry-run --Werror $files
fi
system='SDL|zip\.h|png\.h|vorbis|ogg|epoxy|GL/|windows\.h|d3d|dinput|dsound|unistd\.h|dirent\.h|fcntl\.h|signal\.h|csignal|pthread|sys/|X11/|emscripten'
bad=$(grep -l -E "#include *[<\"]($system)" $(echo "$files" | grep '^src/' | grep -v '^src/platform/') || true)
if [ -n "$bad" ]; then
  echo "Only src/platform may include SDL, graphics, codec or system headers: $bad"
  exit 1
fi
