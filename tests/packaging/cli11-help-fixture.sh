#!/usr/bin/env bash
# Prints help texts as CLI11 (Debian 12's libcli11-dev) formats them, for a command line of three
# documented commands: the check of the man page and completion must read this format. With
# DRIFT=1 it also prints an option and a command that the documentation lacks.
drift=${DRIFT:-0}
case "${1:-} ${2:-}" in
"--help ")
  cat <<'H'
Plays, analyses and reports runs of the machine
Usage: dizaruvad-cli [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit
  --version                   Display program version information and exit

Subcommands:
  run                         Play runs into .sim files
  show                        Print the report of a .sim file
  estimate                    Estimate the setting from BIG and REG counts
H
  [ "$drift" = 1 ] && echo "  replay                      Replay a run"
  echo ;;
"run --help")
  cat <<'H'
Play runs into .sim files
Usage: dizaruvad-cli run [OPTIONS]

Options:
  -h,--help                   Print this help message and exit
  --games INT REQUIRED        Normal games per run
  --setting TEXT              1..6 or ?
  --runs INT                  Number of runs
  --seed UINT                 Seed of the random source
  --out TEXT REQUIRED         File to write
H
  [ "$drift" = 1 ] && echo "  --fast                      Play without recording"
  echo ;;
"show --help")
  cat <<'H'
Print the report of a .sim file
Usage: dizaruvad-cli show [OPTIONS] FILE

Positionals:
  FILE TEXT:FILE REQUIRED     .sim file

Options:
  -h,--help                   Print this help message and exit
  --games                     Also list every game
  --json                      Print JSON

H
  ;;
"estimate --help")
  cat <<'H'
Estimate the setting from BIG and REG counts
Usage: dizaruvad-cli estimate [OPTIONS] [FILE]

Positionals:
  FILE TEXT Excludes: --games .sim file

Options:
  -h,--help                   Print this help message and exit
  --games INT Excludes: FILE  Normal games played
  --big INT Needs: --games    BIG bonuses won
  --reg INT Needs: --games    REG bonuses won
  --prior TEXT                p1,...,p6
  --json                      Print JSON

H
  ;;
*)
  echo "dizaruvad-cli: unknown command" >&2
  exit 2 ;;
esac
