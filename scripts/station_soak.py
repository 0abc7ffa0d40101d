#!/usr/bin/env python3
"""Soak runs of the station link against the running workstation, on the loopback only.

    scripts/station_soak.py BUILD_DIR RUN_DIR PORT {flood,refuse,trickle,idle,switch,honest,steady,double}
                            [seconds]
                            [period flooders]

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
  crowd    60 stations from 127.0.1.1 on each switch one of the 7 segments of `honest` once a minute
           (station k at second k of each minute, On and Off by turns) for `seconds` (1,200); from
           minute 16 a station from 127.0.0.3 that had switched nothing switches "Котельная: зона 1"
           once every 30 s for 3 minutes, each switch timed to the report of its state; the crowd's
           rows are counted, and each switch row of the crowd is set against the request it carried
           out (the delay in whole seconds of the archive's stamps)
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
        for part in ("Bin", "Object", "Data"):
            shutil.copytree(os.path.join(build, part), os.path.join(run, part), symlinks=True)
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
        new = []
        while time.monotonic() < until:
            self.s.settimeout(max(0.005, until - time.monotonic()))
            try:
                chunk = self.s.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            now = time.monotonic()
            got, self.buf = answers(self.s, self.buf + chunk)
            for strings in got:
                if strings[0] == b"SegmentStateChange" and len(strings) > 4 and strings[1] == self.segment:
                    new.append((now, strings[4]))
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


def crowd(run, port, seconds):
    segments = [n.encode("cp1251") for n in ("Север: зона 1", "Север: зона 2", "Ворота: калитка", "Ворота: сирена",
                                             "Юг: зона 1", "Восток: зона 1", "Склад: периметр")]
    quiet_segment = "Котельная: зона 1".encode("cp1251")
    before = archive_rows(run)
    stop = threading.Event()
    sent = [[] for _ in range(60)]  # (wall clock, segment, on) of each request, by station
    failures = [0] * 60
    start = time.time()

    def station(k):
        seg = segments[k % len(segments)]
        try:
            s = connect_from(f"127.0.1.{1 + k}", port)
            s.sendall(hs_question(f"CROWD{k}".encode(), b"5") + packet([b"AddSegment", seg]))
        except OSError:
            failures[k] += 1
            return
        minute = 0
        while not stop.is_set():
            at = start + 60 * minute + k
            while not stop.is_set() and time.time() < at:
                s.setblocking(False)
                try:
                    while s.recv(65536):
                        pass
                except (BlockingIOError, socket.timeout, OSError):
                    pass
                stop.wait(min(0.5, max(0.0, at - time.time())))
            if stop.is_set() or time.time() >= start + seconds:
                break
            on = (minute + k) % 2 == 0
            try:
                s.setblocking(True)
                s.sendall(packet([b"SegmentStateSet", seg, b"On" if on else b"Off"]))
                sent[k].append((time.time(), seg, on))
            except OSError:
                failures[k] += 1
                break
            minute += 1
        s.close()

    threads = [threading.Thread(target=station, args=(k,), daemon=True) for k in range(60)]
    for t in threads:
        t.start()
    quiet_from = start + seconds - 240
    while time.time() < quiet_from:
        time.sleep(0.5)
    q, rep, state = subscribe("127.0.0.3", port, b"QUIET", quiet_segment)
    first_on = state == b"1"  # disarmed reports 1: the first request changes the state reported
    asked, delays = [], []
    for i in range(6):
        while time.time() < quiet_from + 30 * i:
            rep.read(time.monotonic() + 0.1)
        on = (i % 2 == 0) == first_on
        asked.append(time.time())
        q.sendall(packet([b"SegmentStateSet", quiet_segment, b"On" if on else b"Off"]))
        delay, state = rep.wait_change(state, 10.0)
        delays.append(delay)
    while time.time() < start + seconds:
        rep.read(time.monotonic() + 0.5)
    stop.set()
    for t in threads:
        t.join(5)
    time.sleep(65)  # the minute's summaries
    q.close()
    added = added_rows(run, before)
    stamps = row_stamps(run)
    quiet_name = "Котельная: зона 1"
    mine = [r for r in added if "(QUIET)" in r[1] and r[2].startswith("Удалённое управление: " + quiet_name)]
    crowd_rows = [r for r in added if "127.0.0.3" not in r[1] and r[1] != quiet_name]
    in_time = [r for r in crowd_rows if stamps[r[0]] < int(start + seconds) + 1]
    late, worst, matched = 0, 0, 0
    for r in crowd_rows:
        if not r[2].startswith("Удалённое управление: ") or "(CROWD" not in r[1] or " - " not in r[2]:
            continue
        k = int(r[1].split("(CROWD")[1].split(")")[0])
        stamp = stamps[r[0]]
        earlier = [t for t, _, _ in sent[k] if int(t) <= stamp]
        if not earlier:
            continue
        matched += 1
        delay = stamp - int(earlier[-1])
        worst = max(worst, delay)
        late += delay > 10
    requests = sum(len(x) for x in sent)
    answered = [d for d in delays if d is not None]
    print(f"crowd {seconds:.0f}s: 60 stations, {requests} requests, {sum(failures)} connection failures")
    print(f"  quiet station: {len(asked)} switches, {sum(1 for d in answered if d <= 1.5)} reported within 1.5 s "
          f"(delays s: {', '.join('-' if d is None else f'{d:.2f}' for d in delays)}), {len(mine)} switch rows")
    print(f"  crowd rows: {len(in_time)} in the {seconds:.0f} s, {len(crowd_rows)} with the summaries after; "
          f"switch rows set against their requests {matched}, the latest {worst} s after, over 10 s: {late}")
    kinds = {}
    for r in crowd_rows:
        key = r[2] if r[2].startswith("Удалённое") or r[2].startswith("Вх.") else r[1] + ": " + r[2]
        key = key.split(" - ")[0] if key.startswith("Удалённое управление: ") and " - " in key else key
        kinds[key] = kinds.get(key, 0) + 1
    for message, n in sorted(kinds.items(), key=lambda kv: -kv[1])[:14]:
        print(f"  {n} x {message}")


def main():
    build, run, port, case = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 30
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
            honest(run, port, seconds, float(sys.argv[6]) if len(sys.argv) > 6 else 4.0,
                   int(sys.argv[7]) if len(sys.argv) > 7 else 0)
        elif case == "steady":
            steady(run, port, seconds)
        elif case == "crowd":
            crowd(run, port, float(sys.argv[5]) if len(sys.argv) > 5 else 1200)
        elif case == "double":
            double(run, port, int(sys.argv[6]) if len(sys.argv) > 6 else 1)
        print(f"program still running: {proc.poll() is None}, RSS {rss_mb(proc.pid):.0f} MB")
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
