# Sourced by run-with.sh: starts a private PulseAudio daemon with a virtual microphone.
#
#   start_virtual_microphone DIR
#
# Sources offered to clients (Qt lists no monitor sources, so the microphone is a remap of the
# null sink's monitor):
#   vmic      "Senvo Virtual Microphone": whatever is played into the sink vmic_sink (paplay)
#   pipe_mic  "Senvo Pipe Microphone": raw s16le 16 kHz mono written into a FIFO, bit for bit
# Exported for clients and tests:
#   PULSE_SERVER, PULSE_COOKIE       where clients connect
#   SENVO_PULSE_PID                  the daemon (a test may kill it to see the server die)
#   SENVO_VMIC_SINK, SENVO_VMIC_SOURCE, SENVO_VMIC_DESCRIPTION
#   SENVO_PIPE_SOURCE, SENVO_PIPE_DESCRIPTION, SENVO_PIPE_FIFO
# Every process started here is appended to run-with.sh's pids, so its cleanup ends them.
start_virtual_microphone() {
  local dir=$1
  local home="$dir/home" run="$dir/run"
  mkdir -p "$home" "$run"
  chmod 700 "$run"

  export SENVO_VMIC_SINK=vmic_sink SENVO_VMIC_SOURCE=vmic SENVO_PIPE_SOURCE=pipe_mic
  export SENVO_VMIC_DESCRIPTION="Senvo Virtual Microphone"
  export SENVO_PIPE_DESCRIPTION="Senvo Pipe Microphone"
  export SENVO_PIPE_FIFO="$dir/pipe_mic.fifo"
  local socket="$run/native"

  cat >"$dir/senvo.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=$SENVO_VMIC_SINK rate=16000 channels=1 sink_properties=device.description=Senvo_Virtual_Microphone_Input
load-module module-remap-source master=$SENVO_VMIC_SINK.monitor source_name=$SENVO_VMIC_SOURCE source_properties="device.description='$SENVO_VMIC_DESCRIPTION'"
load-module module-pipe-source source_name=$SENVO_PIPE_SOURCE file=$SENVO_PIPE_FIFO format=s16le rate=16000 channels=1 source_properties="device.description='$SENVO_PIPE_DESCRIPTION'"
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
set-default-source $SENVO_VMIC_SOURCE
set-default-sink speakers
EOF

  # At info level the log names every client that comes and goes, and why a connection ended:
  # tests quote its end when the audio system fails them.
  HOME="$home" XDG_RUNTIME_DIR="$run" pulseaudio -n -F "$dir/senvo.pa" --daemonize=no \
    --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr --log-level=info \
    >"$dir/pulseaudio.log" 2>&1 &
  pids+=($!)
  export SENVO_PULSE_PID=$!
  export PULSE_SERVER="unix:$socket" PULSE_COOKIE="$dir/cookie"

  local ready=0
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && { ready=1; break; }
    kill -0 "$SENVO_PULSE_PID" 2>/dev/null || break
    sleep 0.05
  done
  if ((!ready)); then
    echo "pulse.sh: PulseAudio did not start" >&2
    cat "$dir/pulseaudio.log" >&2
    return 1
  fi

  # A null sink runs at 2 s latency until a low-latency reader is attached; keep one on the
  # monitor so that what is played reaches the microphone within milliseconds.
  pacat -r --latency-msec=20 -d "$SENVO_VMIC_SINK.monitor" >/dev/null 2>&1 &
  pids+=($!)

  # Ready when a short read of the microphone returns bytes.
  local bytes
  for _ in $(seq 30); do
    bytes=$(timeout 0.3 parec --raw --latency-msec=20 -d "$SENVO_VMIC_SOURCE" 2>/dev/null | wc -c) || true
    ((bytes > 0)) && return 0
  done
  echo "pulse.sh: the virtual microphone delivers no audio" >&2
  cat "$dir/pulseaudio.log" >&2
  return 1
}
