#!/usr/bin/env bash
# Starts a whole team: eleven agents, player numbers 1 to 11, against one
# simulation server.
#
#   bash start-team.sh [HOST] [PORT] [TEAMNAME]     (defaults 127.0.0.1 3100 Veltrunes)
#
# Every player runs in a directory of its own, <run folder>/<TEAMNAME>/<N>/,
# which holds a fresh copy of config/ (agents rewrite their configuration
# files) and links to the read-only data folders (actions/, Kicks/, motions/,
# ...). A player's output goes to output.log in its directory; its crash log
# and any other file it writes stay there as well.
#
# Environment:
#   VELTRUNES_AGENT    agent binary (default: build/agent next to this script)
#   VELTRUNES_RUN_DIR  run folder (default: run/ next to this script)
#   VELTRUNES_ROBOT_TYPES  robot types other than the default for some players,
#                      "NUMBER=TYPE" pairs separated by spaces, e.g. "10=0 11=2"
#
# Robot types: players 1 to 7 are type 0 (the standard robot), 8 and 9 type 2
# (faster ankle pitch, slower ankle roll), 10 and 11 type 4 (toes). The server
# admits at most 7 robots of one type to a team, asks for at least 3 types and
# for at most 9 robots of the two most common types together; 7 + 2 + 2 keeps
# all three rules with the standard geometry on every player. An override that
# breaks a rule is not refused here: the server refuses that player, and the
# player ends with its reason.
#
# Ctrl+C or SIGTERM stops every player in order (each gets SIGINT, saves its
# configuration and ends); a second one kills those still running. A player
# that ends on its own is named on the terminal with its last error line (e.g.
# "player 3: connection to 127.0.0.1:3100 refused"). The script ends when all
# players have ended: status 0 when all ended with 0 (a game the server ended
# included), 1 when any failed (no server to connect to, for one), 2 on bad
# arguments.
set -u

usage()
{
  echo "usage: bash start-team.sh [HOST] [PORT] [TEAMNAME]  (defaults 127.0.0.1 3100 Veltrunes)" >&2
  exit 2
}

[ $# -le 3 ] || usage
case "${1:-}" in -h|--help) usage ;; esac

host=${1-127.0.0.1}
port=${2-3100}
team=${3-Veltrunes}

# The host is handed to the agent as one argument; still, only host-name and
# address characters are taken, and never a leading "-".
if ! [[ $host =~ ^[A-Za-z0-9][A-Za-z0-9.:-]*$ ]]; then
  echo "start-team.sh: bad host \"$host\": expected a host name or an IP address" >&2
  exit 2
fi
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ $((10#$port)) -lt 1 ] || [ $((10#$port)) -gt 65535 ]; then
  echo "start-team.sh: bad port \"$port\": expected a number from 1 to 65535" >&2
  exit 2
fi
port=$((10#$port))
# The team name becomes part of the players' directory paths and of the
# server's init message: letters, digits, "_" and "-" only.
if ! [[ $team =~ ^[A-Za-z0-9][A-Za-z0-9_-]*$ ]]; then
  echo "start-team.sh: bad team name \"$team\": expected letters, digits, \"_\" and \"-\", starting with a letter or digit" >&2
  exit 2
fi

# Robot type of each player number (index 1..11).
robot_types=(- 0 0 0 0 0 0 0 2 2 4 4)
read -r -a overrides <<<"${VELTRUNES_ROBOT_TYPES-}"
for pair in "${overrides[@]}"; do
  if ! [[ $pair =~ ^([0-9]{1,3})=([0-9]{1,3})$ ]] || [ $((10#${BASH_REMATCH[1]})) -lt 1 ] ||
     [ $((10#${BASH_REMATCH[1]})) -gt 11 ] || [ $((10#${BASH_REMATCH[2]})) -gt 4 ]; then
    echo "start-team.sh: bad robot type \"$pair\" in VELTRUNES_ROBOT_TYPES: expected NUMBER=TYPE, a player number from 1 to 11 and a robot type from 0 to 4" >&2
    exit 2
  fi
  robot_types[$((10#${BASH_REMATCH[1]}))]=$((10#${BASH_REMATCH[2]}))
done

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P) || exit 1
agent=${VELTRUNES_AGENT:-$source_dir/build/agent}
run_dir=${VELTRUNES_RUN_DIR:-$source_dir/run}

if [ ! -x "$agent" ] || [ -d "$agent" ]; then
  echo "start-team.sh: no agent binary at $agent (build it with: bash run.sh agent, or cmake --build build --target agent)" >&2
  exit 1
fi
agent=$(cd "$(dirname "$agent")" && pwd)/$(basename "$agent")
if [ ! -f "$source_dir/config/modules.cfg" ]; then
  echo "start-team.sh: no configuration at $source_dir/config/modules.cfg" >&2
  exit 1
fi

# Folders the agent reads relative to its working directory and never writes.
data_folders=(actions Kicks motions misc formation kinect)

team_dir=$run_dir/$team
mkdir -p "$team_dir" || exit 1
team_dir=$(cd "$team_dir" && pwd -P) || exit 1

for unum in $(seq 1 11); do
  dir=$team_dir/$unum
  mkdir -p "$dir" || exit 1
  rm -rf "$dir/config" && cp -R "$source_dir/config" "$dir/config" || exit 1
  for folder in "${data_folders[@]}"; do
    if [ -d "$source_dir/$folder" ]; then
      ln -sfn "$source_dir/$folder" "$dir/$folder" || exit 1
    fi
  done
done

pids=()
stopping=0
stop_players()
{
  [ ${#pids[@]} -gt 0 ] || { stopping=1; return; }
  if [ $stopping -eq 0 ]; then
    stopping=1
    echo "start-team.sh: stopping the players (again to kill them)"
    kill -INT "${pids[@]}" 2>/dev/null
  else
    echo "start-team.sh: killing the players"
    kill -KILL "${pids[@]}" 2>/dev/null
  fi
}
trap stop_players INT TERM

echo "start-team.sh: team $team against $host:$port, players in $team_dir"
for unum in $(seq 1 11); do
  dir=$team_dir/$unum
  (cd "$dir" && exec "$agent" -c "SimSparkConnection.ip=$host" -c "SimSparkConnection.port=$port" \
     -c "SimSparkConnection.teamname=$team" -c "SimSparkConnection.unum=$unum" \
     -c "SimSparkConnection.robotType=${robot_types[$unum]}") >"$dir/output.log" 2>&1 &
  pids+=($!)
  echo "start-team.sh: player $unum (robot type ${robot_types[$unum]}) started (pid $!), output in $dir/output.log"
done
# A signal that came in while the players were being started reaches all of them.
if [ $stopping -eq 1 ]; then
  kill -INT "${pids[@]}" 2>/dev/null
fi

# What a player said last about why it ended: its last "agent: ..." line
# (connection and usage failures), else its last line.
last_error()
{
  local log=$1 line
  line=$(grep '^agent: ' "$log" 2>/dev/null | tail -n 1)
  [ -n "$line" ] || line=$(grep -v '^[[:space:]]*$' "$log" 2>/dev/null | tail -n 1)
  echo "${line#agent: }"
}

# Players are reported in the order they end, so a player that fails at once
# is named at once, not after the others have played their game.
declare -A unum_of
for i in "${!pids[@]}"; do
  unum_of[${pids[$i]}]=$((i + 1))
done
# A player that has ended is looked for every fifth of a second ("wait -n"
# cannot be told which players to wait for once the shell has noted their end).
report()
{
  local unum=$1 rc=$2 said
  said=$(last_error "$team_dir/$unum/output.log")
  if [ "$rc" -ne 0 ]; then
    if [ -n "$said" ]; then
      echo "start-team.sh: player $unum: $said (status $rc)"
    else
      echo "start-team.sh: player $unum ended with status $rc"
    fi
    status=1
  elif [ $stopping -eq 0 ]; then
    echo "start-team.sh: player $unum ended${said:+: $said}"
  fi
}
status=0
waiting=("${pids[@]}")
while [ ${#waiting[@]} -gt 0 ]; do
  left=()
  for pid in "${waiting[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      left+=("$pid")
    else
      wait "$pid"
      report "${unum_of[$pid]}" $?
    fi
  done
  waiting=("${left[@]}")
  # The sleep runs in the background so that a signal is taken at once.
  [ ${#waiting[@]} -eq 0 ] || { sleep 0.2 & wait $!; }
done
echo "start-team.sh: all players ended"
exit $status
