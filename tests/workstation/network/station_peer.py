#!/usr/bin/env python3
"""A station peer written from the packet format alone: u32 L (bytes that follow), u32 N (strings),
N zero-terminated CP1251 strings, little-endian. It connects to a station's listener and prints every
packet it receives, one line each, words joined by '|' (UTF-8).

  station_peer.py PORT handshake   send the handshake one byte at a time; wait for "HSAnswer" and a
                                   "ConnectAcknowlege"; exit 0
  station_peer.py PORT refused     connect from 127.0.0.2; exit 0 when the station closes at once
"""
import socket
import struct
import sys

TIMEOUT = 10.0


def packet(words):
    body = b"".join(w.encode("cp1251") + b"\0" for w in words)
    return struct.pack("<II", len(body) + 4, len(words)) + body


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_packet(sock):
    while True:
        head = read_exact(sock, 4)
        if head is None:
            return None
        (length,) = struct.unpack("<I", head)
        if length == 0:
            continue
        if length > 0x10000:
            raise ValueError("packet too large: %d" % length)
        body = read_exact(sock, length)
        if body is None:
            return None
        (count,) = struct.unpack("<I", body[:4])
        words = body[4:].split(b"\0")[:count]
        return [w.decode("cp1251") for w in words]


def handshake(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    data = packet(["HSQuestion", "Пост 3", "7", "", "", "AddSegment", "Север: зона 1"])
    for i in range(len(data)):
        sock.sendall(data[i:i + 1])
    answered = acknowledged = False
    while not (answered and acknowledged):
        words = read_packet(sock)
        if words is None:
            print("closed")
            return 1
        print("|".join(words), flush=True)
        answered = answered or words[:1] == ["HSAnswer"]
        acknowledged = acknowledged or words[:1] == ["ConnectAcknowlege"]
    sock.close()
    return 0


def refused(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.settimeout(TIMEOUT)
    sock.bind(("127.0.0.2", 0))
    sock.connect(("127.0.0.1", port))
    try:
        sock.sendall(packet(["HSQuestion", "Чужой", "0", "", ""]))
        data = sock.recv(1)
    except ConnectionResetError:
        data = b""
    except socket.timeout:
        print("still open")
        return 1
    print("closed" if not data else "answered")
    return 0 if not data else 1


if __name__ == "__main__":
    port = int(sys.argv[1])
    sys.exit(handshake(port) if sys.argv[2] == "handshake" else refused(port))
