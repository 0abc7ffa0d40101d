#!/usr/bin/env python3
"""Soak runs of the station link against the running workstation, on the loopback only.

    scripts/station_soak.py BUILD_DIR RUN_DIR PORT {flood,refuse,trickle,idle,switch,honest,steady,double,crowd,stops}
                            [seconds]
                            [period flooders]
                            [--period S] [--light MIN] [--quiet MIN] [--quiet-every S]   (crowd)
                            [--at MIN,MIN,...] [--length S] [--period S]                 (stops)

Copies BUILD_DIR's Bin/, Object/ and Data/ to RUN_DIR (once), writes a Workstation.ini that listens on
127.0.0.1:PORT and allows 127.0.0.2 to 127.0.0.10 and 127.0.1.1 to 127.0.1.64, starts Bin/VESKSys on the offscreen platform and
runs one case against it:
  flood    8 connections from 127.0.0.2 to .9 send packets of 65,532 empty strings back to back
           (reconnecting when closed); a fresh handshake from 127.0.0.10 every 200 ms is timed;
           the program's RSS is sampled
  refuse   connections from 1,024 addresses 127.0.1.0 to 127.0.4.255 that are not allowed; the
           archive's rows are counted before and after
  trickle  8 connections from 127.0.0.2 send one byte a second; a handshake from 127.0.0.2 is tried
           every 500 ms until it is answered
  idle     the program runs; a station from 127.0.0.2 handshakes, subscribes and stays
  switch   a station from 127.0.0.2 subscribes to "Ворота: сирена" and sends two packets a second,
           each switching it On and Off 1,800 times; another from 127.0.0.3 switches "Прожектор"
           three times; the archive's rows are counted before and after
  honest   a station from 127.0.0.3 subscribes to "Прожектор", switches it every `period` s (4)
           and times each switch to the report of its new state, while it sends a subscription
           every 100 ms timed to its answer; `flooders` (0) stations from 127.0.1.1 on each send
           two packets a second of 1,800 requests for 7 other segments; the rows are counted
  steady   a station from 127.0.0.3 subscribes to "Юг: зона 1" and switches it in turn, On and Off, each
           request 2 s after the report of the last one (or after 5 s without one); each switch is
           timed to its report; the rows added are counted, with a minute more for the summaries
  double   a station from 127.0.0.3 subscribes to "Юг: зона 1" and, 10 times 6 s apart, switches it
           twice 0.3 s apart; each switch is timed to the report of its state; `flooders` (the
           argument after `seconds`, 1) stations from 127.0.1.1 on flood the same segment as in
           `honest`, from 10 s before
  crowd    60 stations from 127.0.1.1 on each switch one of the 7 segments of `honest` once a period
           (`--period`, or the argument after `seconds`: 60 s, or 120; station k at second k * period / 60
           of each period, On and Off by turns) for `seconds` (1,200); with `--light MIN` a station from
           127.0.0.4 (LIGHT) subscribes to the 10 segments switched here (all of the sample's but "Пост 2:
           зона 1", which is relayed to the other computer) and at minute MIN asks for each once, in one
           write, each input timed to the report of its new state (outputs report none) and its row
           looked for; from minute `--quiet` (`seconds` less 240 s: 16 for 1,200) a station from 127.0.0.3
           that had switched nothing switches "Котельная: зона 1" 7 times, every `--quiet-every` s (30),
           each switch timed to the report of its state (1.5 s) and its row looked for; the crowd's rows
           are counted (in `seconds`, and with the summaries after), and each switch row of the crowd is
           set against the station's last request with that segment and state before the row's stamp.
           The stamps are whole seconds, so a delay is only known to lie in [stamp - request, stamp + 1 -
           request): a switch counts as over 10 s when the upper end is, and a state report the station
           got within the row's second, when there is one, gives the delay to the hundredth
  stops    the crowd of `crowd` (`--period`, 60) for `seconds` (1,080); at the minutes `--at` (8,11,14),
           when the shared credit is short, the program is stopped with SIGSTOP for `--length` s (12) and
           continued with SIGCONT, and a fresh handshake from 127.0.0.10 is timed; for each stop: the
           requests sent at least 0.3 s before it and not carried out before it, how many of them were
           carried out after it (none should be: they are more than 10 s old when the program resumes),
           the requests sent during the stop (read after SIGCONT) and what became of them, and the latest
           delay of the switches carried out after it
The program runs once per lock folder: runs at the same time each need an XDG_RUNTIME_DIR of their own
(a folder of mode 0700). With SOAK_NICE set (e.g. -10) the program runs at that priority. Everything is bounded in count and
time.
"""
import os
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import threading
import time

HOST = "127.0.0.1"


def packet(strings):
    body = struct.pack("<I", len(strings)) + b"".join(s + b"\0" for s in strings)
    return struct.pack("<I", len(body)) + body


def hs_question(name=b"SOAK", priority=b"255"):
    return packet([b"HSQuestion", name, priority, b"", b""])


EMPTY_STRINGS = packet([b""] * 65532)


def connect_from(source, port, timeout=5.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect((HOST, port))
    return s


def read_packets(s, until, deadline):
    """Reads packets until one whose first string is `until`; True when it came before the deadline."""
    buf = b""
    while time.monotonic() < deadline:
        s.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            return False
        if not chunk:
            return False
        buf += chunk
        while len(buf) >= 4:
            (length,) = struct.unpack_from("<I", buf)
            if len(buf) < 4 + length:
                break
            body, buf = buf[4:4 + length], buf[4 + length:]
            if body[4:].split(b"\0")[0] == until:
                return True
    return False


def handshake_ms(source, port, limit=10.0):
    """Time (ms) from connecting to the HSAnswer, or None when none came within the limit."""
    start = time.monotonic()
    try:
        s = connect_from(source, port, limit)
        s.sendall(hs_question())
        ok = read_packets(s, b"HSAnswer", start + limit)
        s.close()
    except OSError:
        return None
    return (time.monotonic() - start) * 1000 if ok else None


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def archive_rows(run):
    path = os.path.join(run, "Object", "Data", "Arch", "Arch.db")
    con = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    con.text_factory = bytes
    rows = con.execute("SELECT id, segment, message FROM Arch ORDER BY id").fetchall()
    con.close()
    return [(i, s.decode("cp1251", "replace"), m.decode("cp1251", "replace")) for i, s, m in rows]


def prepare(build, run, port):
    if not os.path.isdir(run):
        for folder in ("Bin", "Object", "Data"):
            shutil.copytree(os.path.join(build, folder), os.path.join(run, folder), symlinks=True)
    allowed = ",".join([f"127.0.0.{i}" for i in range(2, 11)] + [f"127.0.1.{i}" for i in range(1, 65)])
    with open(os.path.join(run, "Object", "Data", "Settings", "Workstation.ini"), "w", encoding="cp1251") as f:
        f.write(f"PowerOffOnExit=0\nStationAddress={HOST}\nStationPort={port}\nAllowedStations={allowed}\n")


def start(run, port):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    log = open(os.path.join(run, "program.log"), "ab")
    proc = subprocess.Popen([os.path.join(run, "Bin", "VESKSys")], cwd=os.path.join(run, "Bin"), env=env,
                            stdout=log, stderr=log)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if handshake_ms("127.0.0.10", port, 2.0) is not None:
            return proc
        time.sleep(0.2)
    proc.kill()
    sys.exit("the program does not answer a handshake")


def flood(port, seconds, proc):
    stop = threading.Event()
    sent = [0] * 8
    reconnects = [0] * 8

    def flooder(k):
        while not stop.is_set():
            try:
                s = connect_from(f"127.0.0.{2 + k}", port)
                s.sendall(hs_question(b"FLOOD%d" % k))
                while not stop.is_set():
                    s.sendall(EMPTY_STRINGS)
                    sent[k] += len(EMPTY_STRINGS)
            except OSError:
                reconnects[k] += 1
                time.sleep(0.05)

    threads = [threading.Thread(target=flooder, args=(k,), daemon=True) for k in range(8)]
    for t in threads:
        t.start()
    probes, rss = [], []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        rss.append(rss_mb(proc.pid))
        probes.append(handshake_ms("127.0.0.10", port, 10.0))
        time.sleep(0.2)
    stop.set()
    for t in threads:
        t.join(5)
    answered = sorted(p for p in probes if p is not None)
    print(f"flood {seconds}s: sent {sum(sent) / 2**20:.0f} MiB on 8 connections, {sum(reconnects)} reconnects")
    print(f"  RSS MB: start {rss[0]:.0f}, max {max(rss):.0f}, end {rss[-1]:.0f}")
    if answered:
        print(f"  handshakes: {len(probes)} tried, {len(answered)} answered; ms median "
              f"{answered[len(answered) // 2]:.1f}, max {answered[-1]:.1f}")
    else:
        print(f"  handshakes: {len(probes)} tried, none answered")


def refuse(run, port, seconds):
    before = archive_rows(run)
    count, end = 0, time.monotonic() + seconds
    while time.monotonic() < end and count < 20000:
        source = f"127.0.{1 + (count // 256) % 4}.{count % 256}"
        try:
            s = connect_from(source, port, 2.0)
            s.settimeout(2.0)
            s.recv(1)  # the refusal closes it
            s.close()
        except OSError:
            pass
        count += 1
        time.sleep(0.005)
    time.sleep(62)  # the minute's last row
    after = archive_rows(run)
    added = [r for r in after if not before or r[0] > before[-1][0]]
    refusals = sum("отклонен" in r[2] for r in added)
    print(f"refuse {seconds}s: {count} connections from 1024 addresses; {len(added)} rows added, {refusals} of them refusals")
    kinds = {}
    for r in added:
        if "не архивир" in r[2]:
            print(f"  {r[1]}: {r[2]}")
        elif "отклонен" not in r[2]:
            kinds[r[2]] = kinds.get(r[2], 0) + 1
    for message, n in sorted(kinds.items()):
        print(f"  other rows: {n} x {message}")
    if before:
        print(f"  oldest row before: {before[0][0]}, still there: {bool(after) and after[0][0] == before[0][0]}")


def trickle(port, seconds):
    stop = threading.Event()
    socks = []
    for _ in range(8):
        socks.append(connect_from("127.0.0.2", port))

    def dribble():
        while not stop.is_set():
            for s in socks:
                try:
                    s.send(b"\0")
                except OSError:
                    pass
            stop.wait(1.0)

    t = threading.Thread(target=dribble, daemon=True)
    t.start()
    start = time.monotonic()
    answered = None
    while time.monotonic() - start < seconds:
        if handshake_ms("127.0.0.2", port, 0.5) is not None:
            answered = time.monotonic() - start
            break
        time.sleep(0.5)
    stop.set()
    t.join(3)
    for s in socks:
        s.close()
    print(f"trickle: 8 connections from 127.0.0.2 sending a byte a second; the station's handshake "
          + (f"answered after {answered:.1f} s" if answered is not None else f"not answered in {seconds} s"))


def idle(port, seconds):
    s = connect_from("127.0.0.2", port)
    s.sendall(hs_question(b"SOAKSTATION", b"5") + packet([b"AddSegment", "Пост 1: зона 1".encode("cp1251")]))
    end, acks, packets, buf = time.monotonic() + seconds, 0, 0, b""
    while time.monotonic() < end:
        s.settimeout(1.0)
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            continue
        if not chunk:
            break
        buf += chunk
        while len(buf) >= 4 and len(buf) >= 4 + struct.unpack_from("<I", buf)[0]:
            (length,) = struct.unpack_from("<I", buf)
            words = buf[8:4 + length].split(b"\0")
            buf = buf[4 + length:]
            packets += 1
            acks += words.count(b"ConnectAcknowlege")
    s.close()
    print(f"idle {seconds}s: the station link stayed up; {packets} packets, {acks} keep-alives received")


def switch(run, port, seconds):
    siren, light = "Ворота: сирена".encode("cp1251"), "Прожектор".encode("cp1251")
    before = archive_rows(run)
    flooder = connect_from("127.0.0.2", port)
    flooder.sendall(hs_question(b"FLOOD", b"5") + packet([b"AddSegment", siren]))
    other = connect_from("127.0.0.3", port)
    other.sendall(hs_question(b"OTHER", b"5") + packet([b"AddSegment", light]))
    requests = []
    for i in range(1800):
        requests += [b"SegmentStateSet", siren, b"Off" if i % 2 else b"On"]
    flood_packet = packet(requests)
    start, sent, switched = time.monotonic(), 0, 0
    for k in range(int(2 * seconds)):
        while time.monotonic() < start + 0.5 * k:
            time.sleep(0.01)
        flooder.sendall(flood_packet)
        sent += 1
        if k in (int(seconds * 0.3), int(seconds), int(seconds * 1.7)):
            other.sendall(packet([b"SegmentStateSet", light, b"On" if switched % 2 == 0 else b"Off"]))
            switched += 1
    time.sleep(5)  # the last request held is carried out and the archive written
    after = archive_rows(run)
    flooder.close()
    other.close()
    added = [r for r in after if not before or r[0] > before[-1][0]]
    remote = [r for r in added if r[2].startswith("Удалённое управление")]
    print(f"switch {seconds}s: {sent} packets of 1,800 requests; {len(added)} rows added, "
          f"{len(remote)} of them requests")
    print(f"  rows of the other station's {switched} switches: {sum('(OTHER)' in r[1] for r in remote)}")
    kinds = {}
    for r in added:
        kinds[r[2]] = kinds.get(r[2], 0) + 1
    for message, n in sorted(kinds.items()):
        print(f"  {n} x {message}")
    if before:
        print(f"  oldest row before: {before[0][0]}, still there: {bool(after) and after[0][0] == before[0][0]}")


def answers(s, buf):
    """The (word, strings) of the whole packets in buf, and what is left of it."""
    out = []
    while len(buf) >= 4:
        (length,) = struct.unpack_from("<I", buf)
        if len(buf) < 4 + length:
            break
        body, buf = buf[4:4 + length], buf[4 + length:]
        strings = body[4:].split(b"\0")
        out.append(strings)
    return out, buf


def state_reports(s, buf, until, clock, segments):
    """Reads s until the time on the clock; returns what is left of buf and the state reports of the
    segments that came, as (time, segment, state, kind)."""
    out = []
    while clock() < until:
        s.settimeout(max(0.005, until - clock()))
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            break
        if not chunk:
            break
        now = clock()
        got, buf = answers(s, buf + chunk)
        for strings in got:
            if strings[0] == b"SegmentStateChange" and len(strings) > 4 and strings[1] in segments:
                out.append((now, strings[1], strings[4], strings[3]))
    return buf, out


def start_flooders(port, count, segments, stop, reconnects):
    """Starts `count` allowed stations from 127.0.1.1 on, each subscribed to `segments` and sending two
    packets a second of 1,800 requests switching them in turn, until `stop` is set; reconnects[k]
    counts the reconnects of station k. Returns the threads."""

    def flooder(k):
        requests = []
        for i in range(1800):
            requests += [b"SegmentStateSet", segments[(i + k) % len(segments)], b"Off" if i % 2 else b"On"]
        flood_packet = packet(requests)
        hello = hs_question(f"FLOOD{k}".encode(), b"5") + b"".join(packet([b"AddSegment", o]) for o in segments)
        while not stop.is_set():
            try:
                s = connect_from(f"127.0.1.{1 + k}", port)
                s.sendall(hello)
                s.settimeout(0.5)
                nxt = time.monotonic()
                while not stop.is_set():
                    s.sendall(flood_packet)
                    nxt += 0.5
                    s.setblocking(False)
                    try:
                        while s.recv(65536):
                            pass
                    except (BlockingIOError, socket.timeout):
                        pass
                    s.settimeout(0.5)
                    stop.wait(max(0.0, nxt - time.monotonic()))
            except OSError:
                reconnects[k] += 1
                time.sleep(0.05)

    threads = [threading.Thread(target=flooder, args=(k,), daemon=True) for k in range(count)]
    for t in threads:
        t.start()
    return threads


def honest(run, port, seconds, period, flooders):
    light = "Прожектор".encode("cp1251")
    others = [n.encode("cp1251") for n in ("Север: зона 1", "Север: зона 2", "Ворота: калитка", "Ворота: сирена",
                                           "Юг: зона 1", "Восток: зона 1", "Склад: периметр")]
    before = archive_rows(run)
    stop = threading.Event()
    reconnects = [0] * flooders
    threads = start_flooders(port, flooders, others, stop, reconnects)
    time.sleep(2 if flooders else 0)
    s = connect_from("127.0.0.3", port)
    s.sendall(hs_question(b"HONEST", b"5") + packet([b"AddSegment", light]))
    buf, pings = b"", []
    ask = packet([b"AddSegment", light])
    start = time.monotonic()
    next_switch, asked_at = start + 1, []
    while time.monotonic() < start + seconds:
        t0 = time.monotonic()
        out = ask
        if t0 >= next_switch:
            # One write with the subscription: two small ones would wait for a delayed acknowledgement.
            out = packet([b"SegmentStateSet", light, b"On" if len(asked_at) % 2 == 0 else b"Off"]) + ask
            asked_at.append(time.time())
            next_switch += period
        s.sendall(out)
        answered = False
        deadline = t0 + 5
        while not answered and time.monotonic() < deadline:
            s.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            got, buf = answers(s, buf + chunk)
            for strings in got:
                if strings[0] == b"SegmentStateChange" and len(strings) > 4 and strings[1] == light:
                    answered = True
        pings.append((time.monotonic() - t0) * 1000 if answered else 5000.0)
        time.sleep(max(0.0, t0 + 0.1 - time.monotonic()))
    time.sleep(5)  # the archive written
    stop.set()
    for t in threads:
        t.join(5)
    s.close()
    after = archive_rows(run)
    added = [r for r in after if not before or r[0] > before[-1][0]]
    mine = [r for r in added if "(HONEST)" in r[1] and r[2].startswith("Удалённое управление: Прожектор")]
    # A switch's row is written when it is carried out, stamped with that second: within the
    # second the request was sent in, or the next one.
    path = os.path.join(run, "Object", "Data", "Arch", "Arch.db")
    con = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    stamps = {i: t for i, t in con.execute("SELECT id, datetime FROM Arch")}
    con.close()
    delays = [stamps[r[0]] - int(a) for r, a in zip(mine, asked_at)]
    switches = [d for d in delays if d <= 1]
    pings.sort()
    p99 = pings[min(len(pings) - 1, int(0.99 * len(pings)))] if pings else 0
    print(f"honest {seconds:.0f}s, a switch every {period:g}s beside {flooders} flooders: {len(asked_at)} switches, "
          f"{len(mine)} archived, {len(switches)} within the second sent or the next (latest {max(delays, default=0)} s)")
    print(f"  pings: {len(pings)}, p50 {pings[len(pings) // 2] if pings else 0:.1f} ms, p99 {p99:.1f} ms, "
          f"max {max(pings, default=0):.1f} ms, over 100 ms: {sum(p > 100 for p in pings)}")
    flood_rows = [r for r in added if "127.0.0.3" not in r[1] and r[1] != "Прожектор"]
    print(f"  rows added {len(added)}, of the flood {len(flood_rows)}; flooder reconnects {sum(reconnects)}")
    kinds = {}
    for r in flood_rows:
        key = r[2] if r[2].startswith("Удалённое") or r[2].startswith("Вх.") else r[1] + ": " + r[2]
        kinds[key] = kinds.get(key, 0) + 1
    for message, n in sorted(kinds.items()):
        print(f"  {n} x {message}")


def added_rows(run, before):
    after = archive_rows(run)
    return [r for r in after if not before or r[0] > before[-1][0]]


def row_stamps(run):
    path = os.path.join(run, "Object", "Data", "Arch", "Arch.db")
    con = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    stamps = {i: t for i, t in con.execute("SELECT id, datetime FROM Arch")}
    con.close()
    return stamps


class Reports:
    """The state reports of one segment on a station connection, with when each came."""

    def __init__(self, s, segment):
        self.s, self.segment, self.buf, self.got = s, segment, b"", []

    def read(self, until):
        """Reads until the time (monotonic); returns the reports that came, as (time, state)."""
        self.buf, reports = state_reports(self.s, self.buf, until, time.monotonic, (self.segment,))
        new = [(t, state) for t, _, state, _ in reports]
        self.got += new
        return new

    def wait_change(self, state_before, limit):
        """Waits up to limit s for a report of a state other than state_before: (seconds, state)."""
        start = time.monotonic()
        while time.monotonic() < start + limit:
            for t, st in self.read(min(start + limit, time.monotonic() + 0.05)):
                if st != state_before:
                    return t - start, st
        return None, state_before


def subscribe(source, port, name, segment):
    s = connect_from(source, port)
    s.sendall(hs_question(name, b"5") + packet([b"AddSegment", segment]))
    rep = Reports(s, segment)
    rep.read(time.monotonic() + 1.0)
    state = rep.got[-1][1] if rep.got else None
    return s, rep, state


def steady(run, port, seconds):
    light = "Юг: зона 1".encode("cp1251")
    before = archive_rows(run)
    s, rep, state = subscribe("127.0.0.3", port, b"STEADY", light)
    start = time.monotonic()
    asked, delays = [], []  # (time from start, wall clock) of each request; seconds to its report or None
    first_on = state == b"1"  # disarmed ("Off" reports 1): the first request changes the state reported
    while time.monotonic() < start + seconds:
        on = (len(asked) % 2 == 0) == first_on
        asked.append((time.monotonic() - start, time.time()))
        s.sendall(packet([b"SegmentStateSet", light, b"On" if on else b"Off"]))
        delay, state = rep.wait_change(state, 5.0)
        delays.append(delay)
        time.sleep(2.0)
    time.sleep(65)  # the minute's summaries
    s.close()
    added = added_rows(run, before)
    stamps = row_stamps(run)
    mine = [r for r in added if "(STEADY)" in r[1] and r[2].startswith("Удалённое управление: Юг: зона 1")]
    first = [i for i, (t, _) in enumerate(asked) if t < 120]
    first_fast = sum(1 for i in first if delays[i] is not None and delays[i] <= 1.5)
    first_rows = [r for r in mine if stamps[r[0]] < int(asked[0][1]) + 121]
    answered = sorted(d for d in delays if d is not None)
    print(f"steady {seconds:.0f}s: {len(asked)} requests, {len(answered)} reported within 5 s "
          f"(max {max(answered, default=0):.2f} s); first 2 minutes: {len(first)} requests, {first_fast} "
          f"carried out within 1.5 s, {len(first_rows)} switch rows")
    beyond = next((asked[i][0] for i, d in enumerate(delays) if d is None or d > 1.5), None)
    print(f"  first request not carried out within 1.5 s at {beyond if beyond is None else round(beyond)} s")
    print(f"  rows added {len(added)}, switch rows of the station {len(mine)}")
    kinds = {}
    for r in added:
        key = r[2] if r[2].startswith("Удалённое") or r[2].startswith("Вх.") else r[1] + ": " + r[2]
        kinds[key] = kinds.get(key, 0) + 1
    for message, n in sorted(kinds.items(), key=lambda kv: -kv[1])[:12]:
        print(f"  {n} x {message}")


def double(run, port, flooders):
    zone = "Юг: зона 1".encode("cp1251")
    before = archive_rows(run)
    stop = threading.Event()

    threads = start_flooders(port, flooders, [zone], stop, [0] * flooders)
    s, rep, initial = subscribe("127.0.0.3", port, b"HONEST", zone)
    # Off first, so that each round starts from it.
    s.sendall(packet([b"SegmentStateSet", zone, b"Off"]))
    rep.read(time.monotonic() + (10 if flooders else 2))
    rounds = []
    for k in range(10):
        rep.read(time.monotonic() + 0.01)
        state = rep.got[-1][1] if rep.got else None
        t0 = time.monotonic()
        s.sendall(packet([b"SegmentStateSet", zone, b"On"]))
        first, state = rep.wait_change(state, 0.3)
        time.sleep(max(0.0, t0 + 0.3 - time.monotonic()))
        t1 = time.monotonic()
        s.sendall(packet([b"SegmentStateSet", zone, b"Off"]))
        second, _ = rep.wait_change(state, 3.0)
        rounds.append((first, second))
        time.sleep(max(0.0, t1 + 6.0 - time.monotonic()))
    stop.set()
    for t in threads:
        t.join(5)
    time.sleep(2)
    s.close()
    added = added_rows(run, before)
    mine = [r for r in added if "(HONEST)" in r[1] and r[2].startswith("Удалённое управление: Юг: зона 1")]
    both = sum(1 for a, b in rounds if a is not None and b is not None and b <= 1.5)
    print(f"double beside {flooders} flooders: {both} of 10 rounds with both switches carried out "
          f"(the second within 1.5 s of its request); {len(mine)} switch rows of the station")
    states = " ".join(st.decode() for _, st in rep.got)
    print(f"  states reported: {initial.decode() if initial else '-'} at the start, then {states}")
    print("  delays to the reports (s): " + ", ".join(
        f"{'-' if a is None else f'{a:.2f}'}/{'-' if b is None else f'{b:.2f}'}" for a, b in rounds))


CROWD_SEGMENTS = ("Север: зона 1", "Север: зона 2", "Ворота: калитка", "Ворота: сирена", "Юг: зона 1",
                  "Восток: зона 1", "Склад: периметр")
# The sample's segments switched here (a row each); "Пост 2: зона 1" belongs to the other computer and is
# relayed, not switched here, so it is left out.
LIGHT_SEGMENTS = ("Север: устройство", "Север: зона 1", "Север: зона 2", "Ворота: калитка", "Ворота: сирена",
                  "Прожектор", "Юг: зона 1", "Восток: зона 1", "Склад: периметр", "Котельная: зона 1")
SWITCH_ROW = "Удалённое управление: "


class Crowd:
    """60 stations from 127.0.1.1 on, station k subscribed to CROWD_SEGMENTS[k % 7] and asking for it at
    second k * period / 60 of each period, On and Off by turns, from `start` (wall clock) until `end`.
    Each station keeps the requests it sent, (wall clock, on), and the state reports of its segment,
    (wall clock, state); a connection the program closes is counted and opened again."""

    def __init__(self, port, start, end, period, count=60):
        self.port, self.start, self.end, self.period, self.count = port, start, end, period, count
        self.segments = [CROWD_SEGMENTS[k % len(CROWD_SEGMENTS)].encode("cp1251") for k in range(count)]
        self.sent = [[] for _ in range(count)]
        self.reports = [[] for _ in range(count)]
        self.failures = [0] * count
        self.closed = [[] for _ in range(count)]  # wall clock of each close by the program
        self.stop = threading.Event()
        self.threads = [threading.Thread(target=self.station, args=(k,), daemon=True) for k in range(count)]

    def run(self):
        for t in self.threads:
            t.start()

    def join(self):
        self.stop.set()
        for t in self.threads:
            t.join(5)

    def connect(self, k):
        s = connect_from(f"127.0.1.{1 + k}", self.port)
        s.sendall(hs_question(f"CROWD{k}".encode(), b"5") + packet([b"AddSegment", self.segments[k]]))
        return s

    def station(self, k):
        seg = self.segments[k]
        try:
            s = self.connect(k)
        except OSError:
            self.failures[k] += 1
            return
        buf, n = b"", 0
        while not self.stop.is_set():
            at = self.start + self.period * n + k * self.period / 60
            if at >= self.end:
                self.stop.wait()  # open until the run ends: a close drops what is held for it
                break
            while not self.stop.is_set() and time.time() < at:
                s.settimeout(max(0.01, min(0.5, at - time.time())))
                try:
                    chunk = s.recv(65536)
                except socket.timeout:
                    continue
                except OSError:
                    chunk = b""
                if not chunk:
                    self.closed[k].append(time.time())
                    s.close()
                    try:
                        s, buf = self.connect(k), b""
                    except OSError:
                        self.failures[k] += 1
                        return
                    continue
                now = time.time()
                got, buf = answers(s, buf + chunk)
                for strings in got:
                    if strings[0] == b"SegmentStateChange" and len(strings) > 4 and strings[1] == seg:
                        self.reports[k].append((now, strings[4]))
            if self.stop.is_set():
                break
            on = (n + k) % 2 == 0
            try:
                t = time.time()
                s.sendall(packet([b"SegmentStateSet", seg, b"On" if on else b"Off"]))
                self.sent[k].append((t, on))
            except OSError:
                self.failures[k] += 1
                break
            n += 1
        s.close()

    def requests(self):
        return sum(len(x) for x in self.sent)

    def match(self, added, stamps):
        """Sets each switch row of the crowd against the station's last request with that state sent
        before the row's stamp (its second or an earlier one). Returns the matches, a dict
        (k, index of the request) -> (stamp, precise delay or None), and the rows that matched none.
        The precise delay is from the request to the first report of the state asked for that the
        station got at or after the request and within the row's second (and 0.5 s after it);
        switches of outputs report no state, so theirs is None."""
        matches, unmatched = {}, []
        for r in added:
            if not r[2].startswith(SWITCH_ROW) or "(CROWD" not in r[1] or " - " not in r[2]:
                continue
            k = int(r[1].split("(CROWD")[1].split(")")[0])
            on = r[2].endswith("- вкл.")
            stamp = stamps[r[0]]
            earlier = [i for i, (t, o) in enumerate(self.sent[k]) if o == on and int(t) <= stamp]
            if not earlier:
                unmatched.append(r)
                continue
            i = earlier[-1]
            t = self.sent[k][i][0]
            want = b"0" if on else b"1"  # an input armed reports 0, disarmed 1
            rep = next((rt for rt, st in self.reports[k]
                        if st == want and rt >= t and stamp - 0.05 <= rt < stamp + 1.5), None)
            if (k, i) in matches:
                unmatched.append(r)  # a second row for one request
                continue
            matches[(k, i)] = (stamp, None if rep is None else rep - t)
        return matches, unmatched


def delay_bounds(t, stamp):
    """What a whole-second stamp says of the delay from a request at t: at least stamp - t (0 when the
    stamp is the request's own second), less than stamp + 1 - t."""
    return max(0.0, stamp - t), stamp + 1 - t


def judge_late(crowd, matches, limit=10.0):
    """Counts of the matched switches over the limit: for certain (stamp - request > limit), possibly
    (stamp + 1 - request > limit), and, of the possible ones, those a report shows within the limit; the
    latest delay's bounds and the latest precise delay."""
    sure, possible, cleared, worst_low, worst_high, worst_precise = 0, 0, 0, 0.0, 0.0, 0.0
    for (k, i), (stamp, precise) in matches.items():
        low, high = delay_bounds(crowd.sent[k][i][0], stamp)
        worst_low, worst_high = max(worst_low, low), max(worst_high, high)
        if precise is not None:
            worst_precise = max(worst_precise, precise)
        sure += low > limit
        if high > limit:
            possible += 1
            cleared += precise is not None and precise <= limit
    return sure, possible, cleared, worst_low, worst_high, worst_precise


def first_short(crowd, matches, limit=2.0):
    """The wall clock of the first request not carried out within `limit` s (no row, or a stamp more
    than `limit` s after it), or None."""
    firsts = []
    for k, sent in enumerate(crowd.sent):
        for i, (t, _) in enumerate(sent):
            m = matches.get((k, i))
            if m is None or m[0] - t > limit:
                firsts.append(t)
                break
    return min(firsts, default=None)


def missed_summaries(added):
    total, rows = 0, 0
    for r in added:
        if "запросов не выполнено за минуту:" in r[2]:
            rows += 1
            try:
                total += int(r[2].split("за минуту:", 1)[1].split()[0])
            except (ValueError, IndexError):
                pass
    return rows, total


def print_kinds(rows, top=14):
    kinds = {}
    for r in rows:
        key = r[2] if r[2].startswith("Удалённое") or r[2].startswith("Вх.") else r[1] + ": " + r[2]
        key = key.split(" - ")[0] if key.startswith(SWITCH_ROW) and " - " in key else key
        kinds[key] = kinds.get(key, 0) + 1
    for message, n in sorted(kinds.items(), key=lambda kv: -kv[1])[:top]:
        print(f"  {n} x {message}")


def light_station(port, at):
    """A station from 127.0.0.4 (LIGHT) subscribes to LIGHT_SEGMENTS 5 s before `at` and at `at` asks
    for each once, all in one write; each input's switch is timed to the report of its new state.
    Returns (wall clock of the requests, {segment: (on, delay or None, reports a state)})."""
    while time.time() < at - 5:
        time.sleep(0.2)
    names = [n.encode("cp1251") for n in LIGHT_SEGMENTS]
    s = connect_from("127.0.0.4", port)
    s.sendall(hs_question(b"LIGHT", b"5") + b"".join(packet([b"AddSegment", n]) for n in names))
    buf, state, kind = b"", {}, {}

    def read(until):
        nonlocal buf
        buf, out = state_reports(s, buf, until, time.time, names)
        return out

    for _, n, st, kd in read(at):
        state[n], kind[n] = st, kd
    asked = {n: state.get(n) == b"1" or kind.get(n) != b"In" for n in names}  # On unless armed
    t0 = time.time()
    s.sendall(b"".join(packet([b"SegmentStateSet", n, b"On" if asked[n] else b"Off"]) for n in names))
    delays = {}
    for now, n, st, _ in read(t0 + 12):
        want = b"0" if asked[n] else b"1"
        if n not in delays and st == want:
            delays[n] = now - t0
    s.close()
    return t0, {n.decode("cp1251"): (asked[n], delays.get(n), kind.get(n) == b"In") for n in names}


def crowd(run, port, seconds, period=60.0, light_at=None, quiet_at=None, quiet_every=30.0):
    quiet_name = "Котельная: зона 1"
    quiet_segment = quiet_name.encode("cp1251")
    quiet_at = seconds - 240 if quiet_at is None else quiet_at
    before = archive_rows(run)
    start = time.time()
    c = Crowd(port, start, start + seconds, period)
    c.run()
    light = light_station(port, start + light_at) if light_at is not None else None
    while time.time() < start + quiet_at - 1:
        time.sleep(0.2)
    q, rep, state = subscribe("127.0.0.3", port, b"QUIET", quiet_segment)
    first_on = state == b"1"  # disarmed reports 1: the first request changes the state reported
    asked, delays = [], []  # (wall clock, on) of each request; seconds to its report or None
    for i in range(7):
        while time.time() < start + quiet_at + quiet_every * i:
            rep.read(time.monotonic() + min(0.1, max(0.005, start + quiet_at + quiet_every * i - time.time())))
        on = (i % 2 == 0) == first_on
        asked.append((time.time(), on))
        q.sendall(packet([b"SegmentStateSet", quiet_segment, b"On" if on else b"Off"]))
        delay, state = rep.wait_change(state, 10.0)
        delays.append(delay)
    while time.time() < start + seconds:
        rep.read(time.monotonic() + 0.5)
    c.join()
    time.sleep(65)  # the minute's summaries
    q.close()
    added = added_rows(run, before)
    stamps = row_stamps(run)
    mine = [r for r in added if "(QUIET)" in r[1] and r[2].startswith(SWITCH_ROW + quiet_name)]
    archived = 0
    for t, on in asked:
        want = SWITCH_ROW + quiet_name + (" - вкл." if on else " - выкл.")
        archived += any(r[2] == want and int(t) <= stamps[r[0]] <= int(t) + 2 for r in mine)
    within = sum(1 for d in delays if d is not None and d <= 1.5)
    crowd_rows = [r for r in added if "127.0.0.3" not in r[1] and "127.0.0.4" not in r[1] and r[1] != quiet_name]
    crowd_switches = [r for r in crowd_rows if r[2].startswith(SWITCH_ROW) and "(CROWD" in r[1]]
    in_time = [r for r in crowd_rows if stamps[r[0]] < int(start + seconds) + 1]
    in_time_switches = [r for r in in_time if r[2].startswith(SWITCH_ROW) and "(CROWD" in r[1]]
    matches, unmatched = c.match(added, stamps)
    sure, possible, cleared, low, high, precise = judge_late(c, matches)
    short = first_short(c, matches)
    summaries, missed = missed_summaries(added)
    print(f"crowd {seconds:.0f}s: 60 stations asking once every {period:g} s, {c.requests()} requests, "
          f"{sum(c.failures)} connection failures, {sum(len(x) for x in c.closed)} connections closed by the program")
    print(f"  quiet station from {quiet_at:.0f} s every {quiet_every:g} s: {len(asked)} switches, {within} reported "
          f"within 1.5 s, {archived} archived (row of the state asked within 2 s of the request); delays s: "
          f"{', '.join('-' if d is None else f'{d:.2f}' for d in delays)}; {len(mine)} switch rows")
    if light is not None:
        t0, result = light
        rows = [r for r in added if "(LIGHT)" in r[1] and r[2].startswith(SWITCH_ROW)]
        rowed = {r[2][len(SWITCH_ROW):].rsplit(" - ", 1)[0]: stamps[r[0]] - int(t0) for r in rows}
        inputs = [n for n, (_, _, rp) in result.items() if rp]
        fast = [n for n in inputs if result[n][1] is not None and result[n][1] <= 1.5]
        print(f"  light station at {light_at:.0f} s: {len(result)} segments asked at once, {len(rowed)} archived "
              f"({', '.join(f'{n} +{d}s' for n, d in rowed.items())}); of the {len(inputs)} inputs "
              f"(the outputs report no state) {len(fast)} reported within 1.5 s (s: "
              f"{', '.join(f'{n} ' + ('-' if result[n][1] is None else f'{result[n][1]:.2f}') for n in inputs)})")
    print(f"  crowd rows (all but the quiet and light stations' and the quiet segment's): {len(in_time)} in the "
          f"{seconds:.0f} s (limit 1,000), of them {len(in_time_switches)} switch rows; {len(crowd_rows)} with the "
          f"summaries after ({len(crowd_switches)} switch rows)")
    print(f"  crowd switch rows set against their requests: {len(matches)} of {c.requests()} requests carried out, "
          f"{len(unmatched)} rows matching no request; the stamps are whole seconds, so each delay is only known "
          f"to lie in [stamp - request, stamp + 1 - request)")
    print(f"  latest crowd switch: at least {low:.2f} s and less than {high:.2f} s after its request "
          f"(latest timed to a report: {precise:.2f} s); over 10 s for certain {sure}, possibly (stamp + 1 - request "
          f"> 10 s, counted as over) {possible}, of which a report shows {cleared} within 10 s")
    print(f"  first crowd request not carried out within 2 s: "
          + ("none" if short is None else f"{short - start:.0f} s after the start")
          + f"; the program's summaries: {summaries} rows, {missed} requests not carried out "
          f"(the script counts {c.requests() - len(matches)} without a row)")
    print_kinds(crowd_rows)


def stops(run, port, seconds, proc, at=(480.0, 660.0, 840.0), length=12.0, period=60.0):
    before = archive_rows(run)
    start = time.time()
    c = Crowd(port, start, start + seconds, period)
    c.run()
    windows, handshakes = [], []  # (wall clock of SIGSTOP, of SIGCONT); ms to the HSAnswer after each
    for a in at:
        while time.time() < start + a:
            time.sleep(0.05)
        t_stop = time.time()
        os.kill(proc.pid, signal.SIGSTOP)
        time.sleep(length)
        t_cont = time.time()
        os.kill(proc.pid, signal.SIGCONT)
        windows.append((t_stop, t_cont))
        handshakes.append(handshake_ms("127.0.0.10", port, 10.0))
    while time.time() < start + seconds:
        time.sleep(0.5)
    c.join()
    time.sleep(65)  # the minute's summaries
    added = added_rows(run, before)
    stamps = row_stamps(run)
    matches, unmatched = c.match(added, stamps)
    short = first_short(c, matches)
    summaries, missed = missed_summaries(added)
    print(f"stops {seconds:.0f}s: 60 stations asking once every {period:g} s, {c.requests()} requests, "
          f"{len(matches)} carried out, {len(unmatched)} switch rows matching no request; "
          f"{sum(c.failures)} connection failures, {sum(len(x) for x in c.closed)} connections closed by the program")
    print(f"  first request not carried out within 2 s: "
          + ("none" if short is None else f"{short - start:.0f} s after the start")
          + f"; stopped {len(at)} times for {length:g} s at "
          + ", ".join(f"{w[0] - start:.1f} s" for w in windows)
          + " (the stamps are whole seconds: a delay lies in [stamp - request, stamp + 1 - request))")
    requests = [(t, k, i) for k, sent in enumerate(c.sent) for i, (t, _) in enumerate(sent)]
    for j, ((t_stop, t_cont), hs) in enumerate(zip(windows, handshakes)):
        nxt = windows[j + 1][0] if j + 1 < len(windows) else start + seconds + 60
        stop_s, cont_s = int(t_stop), int(t_cont)

        def carried_before(key):
            m = matches.get(key)
            return m is not None and m[0] <= stop_s

        def carried_after(key):
            m = matches.get(key)
            return m is not None and m[0] >= cont_s

        held = [(t, k, i) for t, k, i in requests if t <= t_stop - 0.3 and not carried_before((k, i))]
        recent = [x for x in held if x[0] >= t_stop - 10.3]
        after_held = [x for x in held if carried_after((x[1], x[2]))]
        edge = [x for x in requests if t_stop - 0.3 < x[0] <= t_stop]
        during = [x for x in requests if t_stop < x[0] < t_cont]
        during_done = [x for x in during if (x[1], x[2]) in matches]
        after_rows = [(key, m) for key, m in matches.items() if cont_s <= m[0] < int(nxt)]
        worst = max((delay_bounds(c.sent[k][i][0], m[0]) for (k, i), m in after_rows), default=None)
        worst_precise = max((m[1] for _, m in after_rows if m[1] is not None), default=None)
        soon = [(key, m) for key, m in after_rows if m[0] <= cont_s + 15]
        print(f"  stop {j + 1} at {t_stop - start:.1f} s, SIGCONT at {t_cont - start:.1f} s: a fresh handshake "
              + ("not answered within 10 s" if hs is None else f"answered in {hs:.1f} ms"))
        print(f"    sent at least 0.3 s before the stop and not carried out before it: {len(held)} "
              f"({len(recent)} of them within the 10 s before it); carried out after the stop: {len(after_held)}"
              + (" (" + ", ".join(f"CROWD{k} sent {t - start:.1f} s, stamp {matches[(k, i)][0] - start:.0f} s"
                                  for t, k, i in after_held[:5]) + ")" if after_held else ""))
        if edge:
            print(f"    sent in the 0.3 s before the stop: {len(edge)}, carried out after it: "
                  f"{sum(carried_after((k, i)) for _, k, i in edge)}")
        if during:
            ds = [delay_bounds(c.sent[k][i][0], matches[(k, i)][0]) for _, k, i in during_done]
            cs = [delay_bounds(t_cont, matches[(k, i)][0]) for _, k, i in during_done]
            print(f"    sent during the stop (read after SIGCONT): {len(during)}, carried out {len(during_done)}, "
                  f"dropped {len(during) - len(during_done)}"
                  + (f"; latest after its request [{max(ds)[0]:.2f}, {max(ds)[1]:.2f}) s, after SIGCONT "
                     f"[{max(cs)[0]:.2f}, {max(cs)[1]:.2f}) s" if ds else ""))
        near = sorted(x for x in requests if t_stop - 0.3 < x[0] <= t_cont + 15)
        print("    requests sent from 0.3 s before the stop to 15 s after SIGCONT, by time sent (s from SIGCONT): "
              + ", ".join(f"CROWD{k} {t - t_cont:+.1f}: " + (f"row +{matches[(k, i)][0] - int(t_cont)}"
                                                             if (k, i) in matches else "none")
                          for t, k, i in near))
        print(f"    switches carried out after the stop until the next: {len(after_rows)} ({len(soon)} within 15 s of "
              f"SIGCONT); the latest after its request "
              + ("-" if worst is None else f"at least {worst[0]:.2f} s, less than {worst[1]:.2f} s")
              + ("" if worst_precise is None else f" (latest timed to a report {worst_precise:.2f} s)"))
    # The requests sent during a stop, or just before it, are read after SIGCONT: the program counts
    # their 10 s from then, so they are left out here and reported by stop above.
    unread = {(k, i) for k, sent in enumerate(c.sent) for i, (t, _) in enumerate(sent)
              if any(t_stop - 0.3 < t < t_cont for t_stop, t_cont in windows)}
    sure, possible, cleared, low, high, precise = judge_late(
        c, {key: m for key, m in matches.items() if key not in unread})
    print(f"  crowd switches of the requests read in time (all but the {len(unread)} sent during a stop or in the "
          f"0.3 s before it): the latest at least {low:.2f} s and less than {high:.2f} s after its request "
          f"(latest timed to a report {precise:.2f} s); over 10 s for certain {sure}, possibly {possible} "
          f"(of which a report shows {cleared} within 10 s)")
    print(f"  the program's summaries: {summaries} rows, {missed} requests not carried out (the script counts "
          f"{c.requests() - len(matches)} without a row); program still answering: "
          f"{handshake_ms('127.0.0.10', port, 10.0) is not None}")
    print_kinds(added)


def options(args):
    """Splits `--name value` pairs from the positional arguments."""
    pos, opt, i = [], {}, 0
    while i < len(args):
        if args[i].startswith("--") and i + 1 < len(args):
            opt[args[i][2:]] = args[i + 1]
            i += 2
        else:
            pos.append(args[i])
            i += 1
    return pos, opt


def main():
    build, run, port, case = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    pos, opt = options(sys.argv[5:])
    seconds = float(pos[0]) if pos else 30
    assert port > 20000
    prepare(build, run, port)
    proc = start(run, port)
    if os.environ.get("SOAK_NICE"):  # the program's priority, e.g. -10 (needs the right to raise it)
        os.setpriority(os.PRIO_PROCESS, proc.pid, int(os.environ["SOAK_NICE"]))
    try:
        print(f"program pid {proc.pid}, RSS at start {rss_mb(proc.pid):.0f} MB")
        if case == "flood":
            flood(port, seconds, proc)
        elif case == "refuse":
            refuse(run, port, seconds)
        elif case == "trickle":
            trickle(port, seconds)
        elif case == "idle":
            idle(port, seconds)
        elif case == "switch":
            switch(run, port, seconds)
        elif case == "honest":
            honest(run, port, seconds, float(pos[1]) if len(pos) > 1 else 4.0, int(pos[2]) if len(pos) > 2 else 0)
        elif case == "steady":
            steady(run, port, seconds)
        elif case == "crowd":
            crowd(run, port, float(pos[0]) if pos else 1200, float(pos[1]) if len(pos) > 1 else
                  float(opt.get("period", 60)),
                  float(opt["light"]) * 60 if "light" in opt else None,
                  float(opt["quiet"]) * 60 if "quiet" in opt else None,
                  float(opt.get("quiet-every", 30)))
        elif case == "stops":
            stops(run, port, float(pos[0]) if pos else 1080, proc,
                  tuple(float(m) * 60 for m in opt.get("at", "8,11,14").split(",")),
                  float(opt.get("length", 12)), float(opt.get("period", 60)))
        elif case == "double":
            double(run, port, int(pos[1]) if len(pos) > 1 else 1)
        print(f"program still running: {proc.poll() is None}, RSS {rss_mb(proc.pid):.0f} MB")
    finally:
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGCONT)  # in case a stop was cut short
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
