#!/usr/bin/env bash
# Fails on a door broken in src/app, in C++ or in QML, printing each:
#   UP    a shared piece (components/, the app's root files) reaches up to a screen, the shell, the
#         tray (menubar/), the alerts or the raccoon (mascot/);
#   XSCR  a screen reaches into another screen or the shell;
#   TRAY  a screen reaches into the tray;
#   SHELL a screen's QML names the shell (`shell`, `appShell`): what screens and the shell say to
#         each other goes through components/navigation.
# C++ is read from its includes; QML from the types it names, each type belonging to the room that
# defines it (a .qml file by its name, a C++ class by QML_ELEMENT or QML_NAMED_ELEMENT). main.cpp is
# the entry point: it may include the shell. Comments are not read.
cd "${1:-.}/src" || exit 2

rooms='
function area(p, parts) {
    split(p, parts, "/")
    if (parts[2] == "views") return "app/views/" parts[3]
    if (parts[2] ~ /^(components|alerts|menubar|mascot|shell)$/) return "app/" parts[2]
    if (p == "app/main.cpp") return "app/main"
    return "app/root"
}
function door(a, b, at, target) {
    if (a == b) return
    if ((a == "app/components" || a == "app/root") && b ~ /^app\/(views|shell|menubar|alerts|mascot)/) {
        print "UP   " at " -> " target; bad = 1
    }
    if (a ~ /^app\/views\// && b ~ /^app\/(views|shell)/) { print "XSCR " at " -> " target; bad = 1 }
    if (a ~ /^app\/views\// && b == "app/menubar") { print "TRAY " at " -> " target; bad = 1 }
}
'

# C++: where each include leads.
grep -rn '#include "app/' app --include=*.h --include=*.cpp | awk -F: "$rooms"'
{
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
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
            gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
            while (match(line, /[A-Za-z_][A-Za-z0-9_]*/)) {
                print "USE " FILENAME ":" FNR " " substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
            }
        }'
} | awk "$rooms"'
$1 == "TYPE" { owner[$3] = area($2); next }
{
    at = $2; file = at; sub(/:.*$/, "", file)
    a = area(file)
    if ($3 in owner) door(a, owner[$3], at, $3)
    else if (a ~ /^app\/views\// && ($3 == "shell" || $3 == "appShell")) { print "SHELL " at " -> " $3; bad = 1 }
}
END { exit bad }'
qml=$?

exit $((cxx || qml))
