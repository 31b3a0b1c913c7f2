#!/usr/bin/env bash
# The main job's session bus (run.sh hands this to dbus-run-session): what the
# daemon notes (activations, or that it could not raise its file limit when
# run as root in a container) goes to $HM_BUS_LOG beside the scan service's
# log instead of between the job's lines.
exec dbus-daemon "$@" 2>>"${HM_BUS_LOG:?}"
