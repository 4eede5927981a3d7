#!/usr/bin/env bash
# Peak memory of the client on two workloads, run by hand:
#   empty  an empty entry script
#   text   200 system-font labels whose strings change every frame
# For each: the peak resident set (GNU time) and, when heaptrack is
# installed, the peak heap and its largest consumers.
#   bench/memory-profile.sh [path/to/ge-client] [frames]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CLIENT="${1:-$ROOT/build/frameworks/runtime-src/app-linux/ge-client}"
FRAMES="${2:-30}"
[[ -x "$CLIENT" ]] || { echo "no client at $CLIENT (build it first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 2; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/empty/src" "$WORK/text/src"
: > "$WORK/empty/src/main.lua"
cat > "$WORK/text/src/main.lua" <<'EOF'
local director = ge.Director:getInstance()
local size = director:getVisibleSize()
local scene = ge.Scene:create()
local labels = {}
for i = 1, 200 do
    local l = ge.Label:createWithSystemFont("Label " .. i, "DejaVu Sans", 18)
    l:setPosition((i * 37) % size.width, (i * 53) % size.height)
    scene:addChild(l)
    labels[i] = l
end
local frame = 0
scene:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    for i, l in ipairs(labels) do l:setString("Label " .. i .. " frame " .. frame) end
end, 0)
director:runWithScene(scene)
EOF

export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
for workload in empty text; do
    game="$WORK/$workload"
    mkdir -p "$game/writable"
    run=("$CLIENT" --resources "$game" --writable "$game/writable" --frames "$FRAMES")
    peak_kb=$(/usr/bin/time -f %M "${run[@]}" 2>&1 >/dev/null | tail -1)
    echo "== $workload ($FRAMES frames): peak resident set $((peak_kb / 1024)) MB"
    if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
        heaptrack -o "$WORK/$workload.heap" "${run[@]}" >/dev/null 2>&1 || true
        heaptrack_print -p 1 -a 0 -t 0 -l 0 -n 4 -s 3 "$WORK/$workload.heap".* > "$WORK/$workload.txt" 2>/dev/null
        grep -E '^peak heap' "$WORK/$workload.txt" || true
        grep -E 'consumed over|^    (ge::|[A-Z][A-Za-z]+::)' "$WORK/$workload.txt" | cut -c1-120 | head -30
    else
        echo "   (heaptrack is not installed: no heap profile)"
    fi
done
