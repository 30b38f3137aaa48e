#!/usr/bin/env bash
# In src/app, bytes become text only through displayText (whatever a screen shows, a name inside a
# sentence included) or keyText (ids, keys, paths for C++ and Qt's file classes; never shown).
# Fails on any other conversion, and on a line that joins a key text with words (a string literal
# holding a space), logging aside. components/text/ makes the two and is left out.
cd "${1:-.}/src" || exit 2
bad=0
raw=$(grep -rnE 'QString::from(StdString|Utf8|Local8Bit)\(' app --include=*.h --include=*.cpp | grep -v '^app/components/text/')
if [[ -n $raw ]]; then
  sed 's/^/RAW  /' <<<"$raw"
  bad=1
fi
joined=$(grep -rnE 'keyText\(' app --include=*.h --include=*.cpp | grep -v '^app/components/text/' |
  grep -vE 'qC(Debug|Info|Warning|Critical)\(' |
  perl -ne 'my ($where, $code) = /^([^:]+:\d+:)(.*)$/; print if grep { / / } $code =~ /"((?:[^"\\]|\\.)*)"/g')
if [[ -n $joined ]]; then
  sed 's/^/JOIN /' <<<"$joined"
  bad=1
fi
exit "$bad"
