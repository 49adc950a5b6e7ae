#!/usr/bin/env bash
# Soak run: the real assistant against the local relay simulator for a set
# time, with the customer's and the operator's messages changing on a
# schedule (and now and then a reply typed into the window and sent).
#
#   bash tools/soak.sh                  one hour
#   bash tools/soak.sh --minutes 10
#   bash tools/soak.sh --seconds 60     short run, as CI does
#   options: --build DIR (default: build), --keep (leave the run directory)
#
# At the end: every message the relay showed is in today's log exactly once
# and in order; resident memory, open files and threads stay flat; no
# zombies. Prints a summary; exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$LIAISON_ROOT"

seconds=3600
build="$LIAISON_ROOT/build"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "soak: unknown option: $1" >&2; exit 2 ;;
  esac
done

if [ ! -x "$build/bin/liaison" ] || [ ! -x "$build/bin/relay-sim" ]; then
  echo "soak: building liaison and relay-sim in $build"
  cmake -S "$LIAISON_ROOT" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "$(nproc)" --target liaison relay-sim
fi
if [ -z "${DISPLAY:-}" ]; then
  liaison_start_xvfb
fi

run_dir=$(mktemp -d /tmp/liaison-soak.XXXXXX)
[ $keep -eq 1 ] || trap 'rm -rf "$run_dir"; [ -n "${LIAISON_XVFB_PID:-}" ] && kill "$LIAISON_XVFB_PID" 2>/dev/null || true' EXIT

# The program writes beside itself: a copy of it and its sounds, alone.
cp "$build/bin/liaison" "$run_dir/"
for f in "$build"/bin/*; do
  case "$(basename "$f")" in liaison|relay-sim|endpoints.ini|setting.ini|me.txt|you.txt) ;; *) [ -f "$f" ] && cp "$f" "$run_dir/" ;; esac
done
for s in chat.mp3 chat2.mp3; do [ -f "$run_dir/$s" ] || cp "assets/$s" "$run_dir/"; done

# Under the sanitizers freed memory sits in quarantine and resident memory
# climbs by design: there it is reported, not judged.
sanitized=0
grep -q '^LIAISON_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null && sanitized=1

status=0
python3 - "$run_dir" "$build/bin/relay-sim" "$seconds" "$sanitized" <<'PY' || status=$?
import json, os, re, signal, socket, subprocess, sys, time, urllib.request

run_dir, sim_path, seconds, sanitized = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
ACCOUNT = "soak"
failures = []

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

port = free_port()
base = f"http://127.0.0.1:{port}/"
sim = subprocess.Popen([sim_path, "--port", str(port)], stdout=subprocess.DEVNULL)

def http(method, path, body=b""):
    req = urllib.request.Request(base + path, data=body if method == "POST" else None, method=method)
    with urllib.request.urlopen(req, timeout=10) as r:
        return r.read()

for _ in range(100):
    try:
        http("GET", "control/requests"); break
    except OSError:
        time.sleep(0.1)

def set_answer(page, utf8):
    http("POST", f"control/answer?account={ACCOUNT}&page={page}", ("[tobrin]" + utf8).encode())

def relay_fetches():
    return [r for r in json.loads(http("GET", "control/requests")) if r["target"].startswith(f"/relay/{ACCOUNT}/api")]

def operator_fetches():
    return sum(1 for r in relay_fetches() if r["target"].endswith("/api.asp"))

def wait_for(cond, limit):
    end = time.time() + limit
    while time.time() < end:
        if cond(): return True
        time.sleep(0.1)
    return cond()

def xdo(*args):
    return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout

with open(os.path.join(run_dir, "endpoints.ini"), "w") as f:
    f.write(f"profile_base_url={base}user/\ntranslation_host=127.0.0.1:{port}\nmaker_page_url={base}about\n")
with open(os.path.join(run_dir, "setting.ini"), "wb") as f:
    f.write(f":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>{ACCOUNT}\r\n".encode("gbk"))

app_err = open(os.path.join(run_dir, "liaison.stderr"), "wb")
app = subprocess.Popen([os.path.join(run_dir, "liaison")], cwd=run_dir,
                       stdout=subprocess.DEVNULL, stderr=app_err)
pid = app.pid

def window():
    for wid in xdo("search", "--onlyvisible", "--pid", str(pid)).split():
        g = dict(l.split("=", 1) for l in xdo("getwindowgeometry", "--shell", wid).split())
        if int(g["WIDTH"]) > 100:
            return int(g["X"]), int(g["Y"])
    return None

def proc_status(field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1

def sample():
    zombies = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open(f"/proc/{entry}/stat").read()
            except OSError:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            if fields[0] == "Z" and int(fields[1]) == pid:
                zombies += 1
    return {"rss_kb": proc_status("VmRSS"), "fds": len(os.listdir(f"/proc/{pid}/fd")),
            "threads": proc_status("Threads"), "zombies": zombies}

def finish(code):
    if app.poll() is None:
        app.kill(); app.wait()
    sim.send_signal(signal.SIGTERM); sim.wait()
    sys.exit(code)

wait_for(lambda: window() is not None, 20)
pos = window()
if pos is None:
    print("soak: FAIL the window did not appear"); finish(1)
wx, wy = pos
# The lookup button, then the input box (both in the tab control at 13,44).
xdo("mousemove", str(wx + 13 + 328 + 53), str(wy + 44 + 36 + 20), "click", "1")
if not wait_for(lambda: operator_fetches() > 0, 20):
    print("soak: FAIL no poll after the lookup"); finish(1)
input_x, input_y = wx + 13 + 3 + 400, wy + 44 + 519 + 13
xdo("mousemove", str(input_x), str(input_y), "click", "1")

expected = []           # (prefix, message) in the order they must be logged
samples = []
step = 0
started = time.time()
shown = {"api.asp": None, "api2.asp": None}

def change(page, utf8):
    set_answer(page, utf8)
    if utf8 != shown[page]:
        expected.append(("我" if page == "api.asp" else "客", utf8))
        shown[page] = utf8

while time.time() - started < seconds:
    step += 1
    kind = step % 10
    if kind == 0:
        # A reply typed in the window and sent with Enter.
        text = f"reply {step}"
        xdo("mousemove", str(input_x), str(input_y), "type", "--delay", "20", text)
        xdo("key", "Return")
        if not wait_for(lambda: any(r["target"].startswith(f"/relay/{ACCOUNT}/send.asp") and r["target"].endswith(
                "".join(f"%{b:02X}" for b in text.encode())) for r in json.loads(http("GET", "control/requests"))), 15):
            failures.append(f"reply {step} was not sent")
        else:
            expected.append(("我", text)); shown["api.asp"] = text
    elif kind == 5:
        # The same answer again is no new message.
        page = "api2.asp" if shown["api2.asp"] else "api.asp"
        if shown[page]:
            change(page, shown[page])
    elif kind % 2:
        change("api2.asp", f"customer says {step}")
    else:
        change("api.asp", f"好的，第{step}条")
    before = operator_fetches()
    if not wait_for(lambda: operator_fetches() >= before + 2, 20):
        failures.append(f"polls stopped at step {step}"); break
    if app.poll() is not None:
        failures.append(f"the program ended by itself (code {app.returncode})"); break
    samples.append(sample())

# End with Esc over the chat log, as the operator would.
ended = None
if app.poll() is None:
    xdo("mousemove", str(wx + 13 + 6 + 250), str(wy + 44 + 23 + 240), "key", "Escape")
    t0 = time.time()
    try:
        code = app.wait(timeout=10); ended = time.time() - t0
        if code != 0: failures.append(f"exit code {code} after Esc")
    except subprocess.TimeoutExpired:
        failures.append("Esc did not end the program")

# Today's log, entry by entry.
day = time.localtime()
log_path = os.path.join(run_dir, "聊天记录", f"{day.tm_year}年{day.tm_mon}月{day.tm_mday}日.txt")
try:
    text = open(log_path, "rb").read().decode("gbk")
except OSError:
    text = ""; failures.append("no log file for today")
# The time stamp leaves out trailing zero parts: "18时16分" on the minute.
entries = re.findall(r"(我|客)： \d+年\d+月\d+日(?:\d+时(?:\d+分(?:\d+秒)?)?)?\r\n(.*?)\r\n\r\n", text, re.S)
if entries != expected:
    missing = [e for e in expected if e not in entries]
    extra = [e for e in entries if expected.count(e) < entries.count(e)]
    failures.append(f"log differs: {len(entries)} entries, {len(expected)} expected; "
                    f"missing {missing[:5]}, extra {extra[:5]}")

def spread(key):
    values = [s[key] for s in samples]
    return values[0], values[-1], max(values)

if len(samples) >= 3:
    # The first samples are taken before caches and fonts settle.
    warm = samples[min(2, len(samples) - 1):]
    first, last, top = warm[0], warm[-1], {k: max(s[k] for s in warm) for k in warm[0]}
    if last["rss_kb"] - first["rss_kb"] > 16 * 1024 and not sanitized:
        failures.append("resident memory grew by more than 16 MB")
    if last["fds"] > first["fds"] + 2: failures.append("open files grew")
    if top["threads"] > first["threads"] + 4 or last["threads"] > first["threads"] + 2:
        failures.append("threads grew")
    if top["zombies"] > 0: failures.append("zombie processes seen")
    print(f"soak: {time.time() - started:.0f} s, {step} steps, {len(expected)} messages, {len(entries)} logged")
    if sanitized:
        print("soak: sanitizer build: resident memory reported, not judged")
    for key, unit in (("rss_kb", " kB"), ("fds", ""), ("threads", ""), ("zombies", "")):
        f, l, m = spread(key)
        print(f"soak: {key:8} first {f}{unit}, last {l}{unit}, max {m}{unit}")
    if ended is not None:
        print(f"soak: ended {ended:.2f} s after Esc")
else:
    failures.append("too short to sample")

for f in failures:
    print("soak: FAIL " + f)
if failures:
    app_err.flush()
    reports = [l for l in open(app_err.name, errors="replace").read().splitlines()
               if "XDG_RUNTIME_DIR" not in l and "PulseAudio" not in l]
    if reports:
        print("soak: the program's error output (last 40 lines):")
        print("\n".join(reports[-40:]))
print("soak: " + ("FAILED" if failures else "passed"))
finish(1 if failures else 0)
PY
exit $status
