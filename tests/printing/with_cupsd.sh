#!/bin/sh
# Runs a command beside a private CUPS scheduler of its own: its configuration, socket, spool and logs live in a
# throwaway folder, it listens only on a local socket there, and it knows one raw queue whose backend writes each
# job's bytes to a file. The command finds the scheduler through CUPS_SERVER, the queue's name in
# QUENDRY_TEST_CUPS_PRINTER and the captured jobs (job-<id>.bin) in QUENDRY_TEST_CUPS_CAPTURE. The scheduler is
# stopped by its process id before the folder goes.
set -eu

cupsd=${CUPSD:-/usr/sbin/cupsd}
[ -x "$cupsd" ] || { echo "with_cupsd: $cupsd not found (install cups-daemon)" >&2; exit 1; }

dir=$(mktemp -d)
pid=""
stop() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' INT TERM

mkdir -p "$dir/root" "$dir/bin/backend" "$dir/spool" "$dir/cache" "$dir/state" "$dir/tmp" "$dir/log" "$dir/capture"
ln -s /usr/lib/cups/daemon "$dir/bin/daemon"
ln -s /usr/lib/cups/notifier "$dir/bin/notifier"

# The capture backend: called with no arguments it names its device; for a job it copies the document (a file
# argument, else standard input) under the job's id, renamed only once whole, so a reader never sees half a job.
cat >"$dir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Job capture"'; exit 0; fi
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >"$out/job-$1.part"; else cat >"$out/job-$1.part"; fi
mv "$out/job-$1.part" "$out/job-$1.bin"
BACKEND
# Owner-only: run as root, the scheduler then runs the backend as root, which may write the capture folder.
chmod 700 "$dir/bin/backend/capture"

cat >"$dir/root/cups-files.conf" <<CONF
ServerRoot $dir/root
ServerBin $dir/bin
DataDir /usr/share/cups
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
CONF
cat >"$dir/root/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
Order allow,deny
Allow all
</Location>
CONF
# A queue without a driver is raw: the backend gets the job's bytes as they came.
printer=Quendry_Test_Receipt
cat >"$dir/root/printers.conf" <<CONF
<Printer $printer>
Info Test receipt printer
DeviceURI capture:$dir/capture
State Idle
Accepting Yes
Shared No
</Printer>
CONF

"$cupsd" -f -c "$dir/root/cupsd.conf" -s "$dir/root/cups-files.conf" </dev/null >"$dir/log/stdout" 2>&1 &
pid=$!

export CUPS_SERVER="$dir/cups.sock"
tries=0
until lpstat -r >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 200 ]; then
        echo "with_cupsd: the scheduler did not start" >&2
        cat "$dir/log/stdout" "$dir/log/error_log" >&2 2>/dev/null || true
        exit 1
    fi
    sleep 0.05
    tries=$((tries + 1))
done

export QUENDRY_TEST_CUPS_PRINTER="$printer"
export QUENDRY_TEST_CUPS_CAPTURE="$dir/capture"
status=0
"$@" || status=$?
exit $status
