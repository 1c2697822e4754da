#!/usr/bin/env bash
# Every command and option that dizaruvad-cli prints in its help must be in the man page and in the
# bash completion. The lists are read from the program itself (`--help`, then `<command> --help`),
# never written down here, so the test fails as soon as the program gains a command or an option
# that the documentation lacks.
#
# usage: cli-docs-cover-help.sh DIZARUVAD_CLI MAN_PAGE(.gz) BASH_COMPLETION
set -uo pipefail

cli=$1
man_page=$2
completion=$3
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The options named in a help text: "--name" or "-x" standing as a word of their own, in the
# first column of a line (what follows two blanks there is a description, which may mention
# another command's options).
options_in() {
  sed -E 's/^( *[^ ]([^ ]| [^ ])*)  .*/\1/' | grep -oE '(^|[][ ,|=(])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ ,|=(]//' | sort -u
}

# The man page as plain words: no font escapes, "\-" read as "-".
man_text=$(zcat -f "$man_page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\%//g')

# The lines of one section: from ".SS <command>" (or ".SH OPTIONS") to the next heading.
man_subsection() {
  awk -v name="$1" '
    /^\.S[HS] / { title = $0; sub(/^\.S[HS] +"?/, "", title); split(title, words, /[ "]/)
                  inside = (words[1] == name) }
    inside' <<<"$man_text"
}

has_word() {  # has_word WORD TEXT
  grep -qE "(^|[^A-Za-z0-9-])$(sed 's/[.]/\\./g' <<<"$1")([^A-Za-z0-9-]|$)" <<<"$2"
}

# Completion: what the completion offers after `dizaruvad-cli WORDS... CUR`.
complete_words() {
  bash -c '
    source "$1"; shift
    COMP_WORDS=(dizaruvad-cli "$@"); COMP_CWORD=$#
    _dizaruvad_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}

top_help=$("$cli" --help) || { echo "FAIL: dizaruvad-cli --help exits with $?"; exit 1; }

# Commands: the word after "dizaruvad-cli" on usage lines, and the first word of each line of a
# "Subcommands:" or "Commands:" list.
commands=$(
  {
    grep -oE 'dizaruvad-cli +[a-z][a-z0-9-]*' <<<"$top_help" | awk '{ print $2 }'
    awk '/^[A-Za-z ]*[Cc]ommands:/ { inside = 1; next }
         inside && /^[^ \t]/ { inside = 0 }
         inside && NF { print $1 }' <<<"$top_help"
  } | grep -E '^[a-z][a-z0-9-]*$' | sort -u)
[ -n "$commands" ] || fail "no commands found in dizaruvad-cli --help"

# Global options: those of the top-level help outside the commands' usage lines and list.
global_options=$(
  awk '/^[A-Za-z ]*[Cc]ommands:/ { inside = 1; next }
       inside && /^[^ \t]/ { inside = 0 }
       !inside && !/dizaruvad-cli +[a-z]/' <<<"$top_help" | options_in)
global_section=$(man_subsection OPTIONS)
completed_global=$(complete_words -)
for option in $global_options; do
  has_word "$option" "$global_section" || fail "global option $option is not under OPTIONS in the man page"
  grep -qxF -- "$option" <<<"$completed_global" || fail "global option $option is not completed"
done

completed_commands=$(complete_words '')
checked=0
for command in $commands; do
  section=$(man_subsection "$command")
  [ -n "$section" ] || fail "command $command has no section in the man page"
  grep -qxF -- "$command" <<<"$completed_commands" || fail "command $command is not completed"

  # The command's options: from its usage line in the top-level help, and from its own --help
  # when it has one.
  help=$(grep -E "dizaruvad-cli +$command( |$)" <<<"$top_help")
  if own_help=$("$cli" "$command" --help 2>/dev/null); then
    help+=$'\n'$own_help
  fi
  completed=$(complete_words "$command" -)
  for option in $(options_in <<<"$help"); do
    checked=$((checked + 1))
    if ! has_word "$option" "$section" && ! has_word "$option" "$global_section"; then
      fail "option $option of $command is not in the man page section of $command"
    fi
    grep -qxF -- "$option" <<<"$completed" || fail "option $option of $command is not completed"
  done
done

# A help command takes a command's name: it prints that command's own help, and the completion
# offers the commands after it.
if grep -qxF help <<<"$commands"; then
  completed_after_help=$(complete_words help '')
  for command in $commands; do
    grep -qxF -- "$command" <<<"$completed_after_help" || fail "help $command is not completed"
    [ "$("$cli" help "$command" 2>&1)" = "$("$cli" "$command" --help 2>&1)" ] ||
      fail "help $command does not print what $command --help prints"
  done
fi

# Documented but not printed: not a failure (the program may print less than it accepts), but
# worth a look when the command line changes.
for command in $(awk '/^\.SH/ { c = ($0 ~ /COMMANDS/) } c && /^\.SS/ { gsub(/"/, ""); print $2 }' <<<"$man_text"); do
  grep -qxF -- "$command" <<<"$commands" || echo "note: the man page documents $command, which --help does not list"
done

echo "checked $(wc -w <<<"$commands") commands, $checked command options, $(wc -w <<<"$global_options") global options"
if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s): update man/dizaruvad-cli.1.in (the completion is generated from it)"
  exit 1
fi
