#!/usr/bin/env bash
# Fails on an include in src/app that runs from a shared piece (components/, the app's root files)
# up to a screen or a room above it, or from one screen into another screen or the shell.
# main.cpp is the entry point: it may include the shell.
cd "${1:-.}/src" || exit 2
area() { case $1 in app/views/*) echo "$1" | cut -d/ -f1-3;; app/components/*|app/alerts/*|app/menubar/*|app/mascot/*|app/shell/*) echo "$1" | cut -d/ -f1-2;; app/main.cpp) echo app/main;; app/*) echo app/root;; *) echo other;; esac; }
found=$(grep -rn '#include "app/' app --include=*.h --include=*.cpp | while IFS=: read -r f l inc; do
  tgt=$(echo "$inc" | sed 's/.*"\(app\/[^"]*\)".*/\1/')
  a=$(area "$f"); b=$(area "$tgt")
  [[ $a == "$b" ]] && continue
  case $a in
    app/components|app/root) [[ $b == app/views/* || $b == app/shell || $b == app/menubar || $b == app/alerts || $b == app/mascot ]] && echo "UP   $f:$l -> $tgt";;
    app/views/*) [[ $b == app/views/* || $b == app/shell ]] && echo "XSCR $f:$l -> $tgt";;
  esac
done)
[[ -z $found ]] && exit 0
echo "$found"
exit 1
