# A loopback FTP server for the distribution tests.
# Usage: ftpserver.py MODE ROOT USER PASSWORD [SECONDS]
# Prints the port it listens on, then serves until stdin closes or SECONDS
# (default 60) have passed. MODE:
#   normal    a well-behaved server
#   silent    accepts connections and never says anything
#   nodata    accepts PORT/EPRT but never opens the data connection
#   drop      closes everything after the first 64 KiB of an upload
#   norename  refuses RNFR
#   nocwd     logs in, then never answers CWD (a server that hangs)
#   stalldata stops reading an upload after its first 64 KiB
#   full      answers every STOR with 552 (a full disk)
# Every upload that arrives is printed as "stored <name>" (the name it was
# sent under), so a test sees the names as the server saw them.
import os
import socket
import sys
import threading

mode, root, user, password = sys.argv[1:5]
lifetime = float(sys.argv[5]) if len(sys.argv) > 5 else 60


def stop_with_parent():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=stop_with_parent, daemon=True).start()
threading.Timer(lifetime, lambda: os._exit(0)).start()

if mode == "silent":
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    print(listener.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class DroppingDTP(DTPHandler):
    def handle_read(self):
        super().handle_read()
        if self.tot_bytes_received > 64 * 1024:
            self.cmd_channel.close()
            self.close()

    handle_read_event = handle_read  # the base class binds it to its own reader


class StallingDTP(DTPHandler):
    def readable(self):
        return self.tot_bytes_received < 64 * 1024 and super().readable()


class Handler(FTPHandler):
    def _on_dtp_connection(self):
        # pyftpdlib 1.5.7 keeps the connector of an active data connection
        # once it is connected, and closes it at the next PORT: by then its
        # file number may belong to another session's connector, which is
        # dropped and stalls that session until its time-out.
        self._dtp_connector = None
        return super()._on_dtp_connection()

    def on_file_received(self, file):
        print("stored " + os.path.basename(file), flush=True)

    def on_incomplete_file_received(self, file):
        print("stored " + os.path.basename(file), flush=True)

    if mode == "nocwd":
        def ftp_CWD(self, path):
            pass

    if mode == "full":
        def ftp_STOR(self, file, mode="w"):
            self.respond("552 Requested file action aborted: no space left on the disk.")

    if mode == "nodata":
        def ftp_PORT(self, line):
            self.respond("200 Active data connection established.")

        def ftp_EPRT(self, line):
            self.respond("200 Active data connection established.")

    if mode == "norename":
        def ftp_RNFR(self, path):
            self.respond("502 Command not implemented.")


if mode == "drop":
    Handler.dtp_handler = DroppingDTP
if mode == "stalldata":
    Handler.dtp_handler = StallingDTP

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
