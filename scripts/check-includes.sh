#!/usr/bin/env bash
# Fails on an include in src/app that runs from a shared piece (components/, the app's root files)
# up to a screen or a room above it, or from one screen into another screen or the shell.
# main.cpp is the entry point: it may include the shell.
cd "${1:-.}/src" || exit 2
grep -rn '#include "app/' app --include=*.h --include=*.cpp | awk -F: '
function area(p, parts) {
    split(p, parts, "/")
    if (parts[2] == "views") return "app/views/" parts[3]
    if (parts[2] ~ /^(components|alerts|menubar|mascot|shell)$/) return "app/" parts[2]
    if (p == "app/main.cpp") return "app/main"
    return "app/root"
}
{
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    a = area($1); b = area(target)
    if (a == b) next
    if ((a == "app/components" || a == "app/root") && b ~ /^app\/(views|shell|menubar|alerts|mascot)/) { print "UP   " $1 ":" $2 " -> " target; bad = 1 }
    if (a ~ /^app\/views\// && b ~ /^app\/(views|shell)/) { print "XSCR " $1 ":" $2 " -> " target; bad = 1 }
}
END { exit bad }'
