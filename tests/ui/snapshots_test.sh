#!/usr/bin/env bash
# ui_snapshots writes every picture it lists, each a PNG file.
set -u
tool="$1" out="$2"
rm -rf "$out"
mapfile -t names < <("$tool" --list)
if [ ${#names[@]} -eq 0 ]; then
    echo "FAIL: no snapshots are registered"; exit 1
fi
"$tool" "$out" || { echo "FAIL: ui_snapshots failed"; exit 1; }
fail=0
for n in "${names[@]}"; do
    if [ "$(head -c 8 "$out/$n" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
        echo "FAIL: $n is missing or not a PNG file"; fail=1
    fi
done
[ $fail -eq 0 ] && echo "ui_snapshots: ${#names[@]} pictures written"
exit $fail
