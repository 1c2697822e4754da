#!/usr/bin/env bash
# Writes the bash completion of dizaruvad-cli from its man page source, so that the commands and
# options a user can complete are exactly the ones the man page documents.
#
# usage: generate-bash-completion.sh MAN_PAGE_SOURCE OUTPUT
#
# What is read from the man page:
#   .SH OPTIONS            the global options: each ".TP" followed by ".B", ".BI" or ".BR" names
#   .SH COMMANDS / .SS     one command per subsection; its title's first word is the command, and a
#                          title mentioning FILE means the command takes file names as arguments,
#                          one mentioning COMMAND that it takes a command's name (help run)
#   .TP then .BI \-\-x " V"  an option taking a value V: file names when V holds FILE or PATH,
#                          the listed words when V reads like "1..6|?", nothing to offer otherwise
#   .TP then .B \-\-x        an option without a value
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 MAN_PAGE_SOURCE OUTPUT" >&2
  exit 2
fi
source_file=$1
output=$2

section=
command=
after_tp=0
commands=()
file_commands=()
command_commands=()
global_options=()
declare -A options=()     # command -> options
declare -A values=()      # "command option" -> the value's kind: "files" or "words:..."

# The words "1..6|?" stands for: 1 2 3 4 5 6 ?
value_words() {
  local list=$1 part out=()
  IFS='|' read -r -a parts <<<"$list"
  for part in "${parts[@]}"; do
    if [[ $part =~ ^([0-9]+)\.\.([0-9]+)$ ]]; then
      out+=($(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"))
    else
      out+=("$part")
    fi
  done
  echo "${out[*]}"
}

while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ ^\.SH[[:space:]]+\"?([^\"]*)\"? ]]; then
    section=${BASH_REMATCH[1]}
    command=
    after_tp=0
    continue
  fi
  if [[ $section == COMMANDS && $line =~ ^\.SS[[:space:]]+\"?([a-z][a-z0-9-]*)(.*) ]]; then
    command=${BASH_REMATCH[1]}
    commands+=("$command")
    options[$command]=
    [[ ${BASH_REMATCH[2]} == *FILE* ]] && file_commands+=("$command")
    [[ ${BASH_REMATCH[2]} == *COMMAND* ]] && command_commands+=("$command")
    after_tp=0
    continue
  fi
  if [[ $line == .TP* ]]; then
    after_tp=1
    continue
  fi
  if [ "$after_tp" -eq 1 ]; then
    after_tp=0
    [[ $section == OPTIONS || ( $section == COMMANDS && -n $command ) ]] || continue
    [[ $line =~ ^\.(B|BI|BR)[[:space:]]+(.*)$ ]] || continue
    macro=${BASH_REMATCH[1]}
    rest=${BASH_REMATCH[2]//\\-/-}
    names=()
    for word in $rest; do
      word=${word//\"/}
      [[ $word =~ ^-{1,2}[A-Za-z][A-Za-z0-9-]*$ ]] && names+=("$word")
    done
    [ ${#names[@]} -gt 0 ] || continue
    kind=
    if [ "$macro" = BI ] && [[ $rest =~ \"[[:space:]]*([^\"]+)\" ]]; then
      value=${BASH_REMATCH[1]}
      if [[ $value == *FILE* || $value == *PATH* ]]; then
        kind=files
      elif [[ $value == *'|'* ]]; then
        kind="words:$(value_words "$value")"
      else
        kind=none
      fi
    fi
    for name in "${names[@]}"; do
      if [ "$section" = OPTIONS ]; then
        global_options+=("$name")
      else
        options[$command]+="${options[$command]:+ }$name"
        [ -n "$kind" ] && values["$command $name"]=$kind
      fi
    done
  fi
done <"$source_file"

if [ ${#commands[@]} -eq 0 ]; then
  echo "$0: no commands found in $source_file" >&2
  exit 1
fi

{
  cat <<'HEAD'
# bash completion for dizaruvad-cli. Generated from the man page source dizaruvad-cli.1.in.

# Offers the words of $1 that start with $2, quoted for the shell ("?" becomes "\?").
_dizaruvad_cli_words()
{
    local i
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
    for i in "${!COMPREPLY[@]}"; do
        printf -v 'COMPREPLY[i]' %q "${COMPREPLY[i]}"
    done
}

# Offers the file names that start with $1.
_dizaruvad_cli_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_dizaruvad_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
HEAD
  echo "    local commands='${commands[*]}'"
  echo "    local global_options='${global_options[*]}'"
  cat <<'BODY'
    local command= word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ " $commands " == *" $word "* ]]; then
            command=$word
            break
        fi
    done

    if [ -z "$command" ]; then
        if [[ $cur == -* ]]; then
            _dizaruvad_cli_words "$global_options" "$cur"
        else
            _dizaruvad_cli_words "$commands" "$cur"
        fi
        return 0
    fi

    # takes_files: 1 for file names after the command, 2 for a command's name (help run).
    local options= takes_files=0
    case $command in
BODY
  for c in "${commands[@]}"; do
    files=0
    for f in "${file_commands[@]}"; do [ "$f" = "$c" ] && files=1; done
    for f in "${command_commands[@]}"; do [ "$f" = "$c" ] && files=2; done
    echo "        $c) options='${options[$c]} -h --help --help-all'; takes_files=$files ;;"
  done
  cat <<'BODY'
    esac

    case "$command $prev" in
BODY
  for key in $(printf '%s\n' "${!values[@]}" | tr ' ' '@' | sort); do
    key=${key//@/ }
    kind=${values[$key]}
    case $kind in
      files) action='_dizaruvad_cli_files "$cur"' ;;
      words:*) action="_dizaruvad_cli_words '${kind#words:}' \"\$cur\"" ;;
      *) action='COMPREPLY=()' ;;
    esac
    echo "        '$key') $action; return 0 ;;"
  done
  cat <<'TAIL'
    esac

    if [[ $cur == -* ]]; then
        _dizaruvad_cli_words "$options" "$cur"
    elif [ "$takes_files" -eq 1 ]; then
        _dizaruvad_cli_files "$cur"
    elif [ "$takes_files" -eq 2 ]; then
        _dizaruvad_cli_words "$commands" "$cur"
    else
        COMPREPLY=()
    fi
    return 0
}
complete -F _dizaruvad_cli dizaruvad-cli
TAIL
} >"$output.tmp"
mv "$output.tmp" "$output"
