"""A scripted update server for the tests, on 127.0.0.1 and a port the system picks.

Usage: updateserver.py SCRIPT.json
Prints the port on the first line of stdout. Every connection reads the
request (three lines), appends it to SCRIPT.json's folder as requests.log
(one JSON list of the three raw lines, latin-1), then plays the route the
script names for "COMMAND argument". The script is read again for every
connection, so a test changes the server's behaviour by rewriting it.

Script: {"header": "...", "routes": {"GETBUILD VellumInstall.run": [ACTION, ...]}}
ACTION:
  ["send", TEXT]              bytes of TEXT (latin-1), as they stand
  ["file", PATH]              "YES", the size line and the file's bytes
  ["trickle", PATH, BYTES, SECONDS]  the same, BYTES at a time with a pause
  ["stall", SECONDS]          send nothing for a while
  ["endless"]                 "YES" and then one line that never ends
  ["close"]                   close the connection here
Without a route: "HDR" for a foreign header, "UCM" for an unknown command,
"FNF" otherwise.

A request with the header line "VELLUM-TEST-SETTLE" is not logged: it is
answered "SETTLED" once every connection accepted before it has logged its
request (or ended without one), so that a test can clear the log without
a late request of an earlier test landing in it afterwards.
"""

import itertools
import json
import os
import socket
import socketserver
import sys
import threading
import time

SCRIPT = sys.argv[1]
FOLDER = os.path.dirname(os.path.abspath(SCRIPT))
LOG_LOCK = threading.Lock()
COMMANDS = {"GETBUILD", "GETDATE", "GETLIST", "GETFILE"}
SETTLE = "VELLUM-TEST-SETTLE"
# Connections in the order they were accepted, by their socket, and the
# numbers of those that have not logged their request yet.
ACCEPTED = threading.Condition()
NUMBERS = {}
UNLOGGED = set()
COUNTER = itertools.count()


def read_script():
    with open(SCRIPT, encoding="utf-8") as f:
        return json.load(f)


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        self.request.settimeout(20)
        while data.count(b"\n") < 3:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            data += chunk
        lines = data.split(b"\n")[:3]
        return [line.decode("latin-1") for line in lines] + [""] * (3 - len(lines))

    def play(self, actions):
        sock = self.request
        for action in actions:
            kind = action[0]
            if kind == "send":
                sock.sendall(action[1].encode("latin-1"))
            elif kind in ("file", "trickle"):
                with open(action[1], "rb") as f:
                    content = f.read()
                sock.sendall(b"YES\r\n" + str(len(content)).encode() + b"\r\n")
                if kind == "file":
                    sock.sendall(content)
                else:
                    step, pause = int(action[2]), float(action[3])
                    for at in range(0, len(content), step):
                        sock.sendall(content[at:at + step])
                        time.sleep(pause)
            elif kind == "stall":
                time.sleep(float(action[1]))
            elif kind == "endless":
                sock.sendall(b"YES\r\n")
                block = b"7" * 4096
                for _ in range(4096):  # 16 MB at most, the client stops far earlier
                    sock.sendall(block)
            elif kind == "close":
                return

    def logged(self):
        with ACCEPTED:
            UNLOGGED.discard(self.number)
            ACCEPTED.notify_all()

    def handle(self):
        with ACCEPTED:
            self.number = NUMBERS.pop(id(self.request))
        try:
            lines = self.read_request()
            if lines[0].rstrip("\r") == SETTLE:
                with ACCEPTED:
                    ACCEPTED.wait_for(lambda: not any(n < self.number for n in UNLOGGED), timeout=60)
                self.request.sendall(b"SETTLED\r\n")
                return
            with LOG_LOCK, open(os.path.join(FOLDER, "requests.log"), "a", encoding="utf-8") as log:
                log.write(json.dumps(lines) + "\n")
        finally:
            self.logged()
        script = read_script()
        header, command, argument = (line.rstrip("\r") for line in lines)
        route = script.get("routes", {}).get(command + " " + argument)
        try:
            if route is not None:
                self.play(route)
            elif header != script.get("header"):
                self.request.sendall(b"HDR\r\n")
            elif command not in COMMANDS:
                self.request.sendall(b"UCM\r\n")
            else:
                self.request.sendall(b"FNF\r\n")
        except OSError:
            pass  # the client went away; that is what some tests do


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def process_request(self, request, client_address):
        with ACCEPTED:
            number = next(COUNTER)
            NUMBERS[id(request)] = number
            UNLOGGED.add(number)
        super().process_request(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with its test: the test's end (or death) closes our stdin.
    sys.stdin.buffer.read()
    server.shutdown()


if __name__ == "__main__":
    main()
