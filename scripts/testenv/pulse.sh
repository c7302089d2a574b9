# Sourced by run-with.sh: starts a private PulseAudio daemon with a virtual microphone.
start_virtual_microphone() {
  echo "pulse.sh: the virtual microphone is not set up yet" >&2
  return 1
}
