#!/usr/bin/env bash
# Every C++ file of the repository against .clang-format: lists each file that differs and exits
# non-zero if any does. `cmake/check-format.sh --fix` rewrites them instead.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fix=0
[[ "${1:-}" == "--fix" ]] && fix=1
mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc')
if ((${#files[@]} == 0)); then
    echo "check-format: no C++ files found (not a git checkout?)" >&2
    exit 1
fi
if ((fix)); then
    clang-format -i --style=file "${files[@]}"
    exit $?
fi
# One clang-format a file, several at once; a file that would change is named on its own line.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -I{} sh -c 'clang-format --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} |
    sort)
if ((${#bad[@]})); then
    echo "check-format: ${#bad[@]} of ${#files[@]} files differ from .clang-format (fix with cmake/check-format.sh --fix):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
