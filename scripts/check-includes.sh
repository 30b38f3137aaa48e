#!/usr/bin/env bash
# Fails on a door broken in src/app, in C++ or in QML, printing each:
#   UP    a shared piece (components/, the app's root files) reaches up to a screen, the shell, the
#         tray (tray/), the alerts or the raccoon (mascot/);
#   XSCR  a screen reaches into another screen or the shell;
#   TRAY  a screen reaches into the tray;
#   SHELL a screen's QML names the shell (`shell`, `appShell`): what screens and the shell say to
#         each other goes through components/navigation.
# C++ is read from its includes, from the source root ("app/...") or relative to the file
# ("../../tray/..."); QML from the types it names, each type belonging to the room that defines it
# (a .qml file by its name, a C++ class by QML_ELEMENT or QML_NAMED_ELEMENT), and from the .qml files
# it loads by address ("qrc:/qml/Quillmoor/views/...", "../tray/..."). main.cpp is the entry point:
# it may include the shell. Comments are not read.
cd "${1:-.}/src" || exit 2

rooms='
function area(p, parts) {
    split(p, parts, "/")
    if (parts[2] == "views") return "app/views/" parts[3]
    if (parts[2] ~ /^(components|alerts|tray|mascot|shell)$/) return "app/" parts[2]
    if (p == "app/main.cpp") return "app/main"
    return "app/root"
}
# `p` with its "." and ".." steps taken.
function norm(p,   parts, n, i, k, kept, out) {
    n = split(p, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k > 0) k--; continue }
        kept[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
}
function folder(file) { sub(/\/[^\/]*$/, "", file); return file }
function door(a, b, at, target) {
    if (a == b) return
    if ((a == "app/components" || a == "app/root") && b ~ /^app\/(views|shell|tray|alerts|mascot)/) {
        print "UP   " at " -> " target; bad = 1
    }
    if (a ~ /^app\/views\// && b ~ /^app\/(views|shell)/) { print "XSCR " at " -> " target; bad = 1 }
    if (a ~ /^app\/views\// && b == "app/tray") { print "TRAY " at " -> " target; bad = 1 }
}
'

# C++: where each include leads. A path the compiler finds beside the including file is read from
# there: "../" always, a deeper one ("sub/x.h") when that file exists.
grep -rn '#include "' app --include=*.h --include=*.cpp | awk -F: "$rooms"'
function exists(p,   line) { if ((getline line < p) < 0) return 0; close(p); return 1 }
{
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    if (target !~ /^app\//) {
        beside = norm(folder($1) "/" target)
        if (target ~ /^\.\.?\// || (target ~ /\// && exists(beside))) target = beside
        if (target !~ /^app\//) next
    }
    door(area($1), area(target), $1 ":" $2, target)
}
END { exit bad }'
cxx=$?

# QML: the room of each type of the module, then the types each file names.
{
    find app -name '*.qml' | awk '{ n = $0; sub(/^.*\//, "", n); sub(/\.qml$/, "", n); print "TYPE " $0 " " n }'
    find app -name '*.h' -print0 | xargs -0 awk '
        FNR == 1 { cls = "" }
        /^(class|struct) [A-Za-z_][A-Za-z0-9_]*/ { cls = $2; sub(/[^A-Za-z0-9_].*$/, "", cls) }
        /QML_NAMED_ELEMENT\(/ { n = $0; sub(/.*QML_NAMED_ELEMENT\(/, "", n); sub(/\).*/, "", n); print "TYPE " FILENAME " " n; next }
        /QML_ELEMENT/ && cls != "" { print "TYPE " FILENAME " " cls }'
    find app -name '*.qml' -print0 | xargs -0 awk '
        FNR == 1 { comment = 0 }
        {
            line = $0
            if (comment) { if (line !~ /\*\//) next; sub(/^.*\*\//, "", line); comment = 0 }
            gsub(/\/\*.*\*\//, "", line)
            if (line ~ /\/\*/) { sub(/\/\*.*$/, "", line); comment = 1 }
            sub(/\/\/.*$/, "", line)
            rest = line
            while (match(rest, /["\047][^"\047]*\.qml["\047]/)) {
                print "LOAD " FILENAME ":" FNR " " substr(rest, RSTART + 1, RLENGTH - 2)
                rest = substr(rest, RSTART + RLENGTH)
            }
            gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
            while (match(line, /[A-Za-z_][A-Za-z0-9_]*/)) {
                print "USE " FILENAME ":" FNR " " substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
            }
        }'
} | awk "$rooms"'
$1 == "TYPE" { owner[$3] = area($2); next }
$1 == "LOAD" {
    at = $2; file = at; sub(/:.*$/, "", file)
    target = $3
    if (target ~ /^qrc:/) { sub(/^qrc:\/*qml\/Quillmoor\//, "", target); target = "app/" target }
    else if (target ~ /^[A-Za-z]+:/) next
    else target = norm(folder(file) "/" target)
    door(area(file), area(target), at, target)
    next
}
{
    at = $2; file = at; sub(/:.*$/, "", file)
    a = area(file)
    if ($3 in owner) door(a, owner[$3], at, $3)
    else if (a ~ /^app\/views\// && ($3 == "shell" || $3 == "appShell")) { print "SHELL " at " -> " $3; bad = 1 }
}
END { exit bad }'
qml=$?

exit $((cxx || qml))
