# A loopback SFTP server for the distribution tests.
# Usage: sftpserver.py ROOT USER PASSWORD
# Prints its port, then the host key's fingerprint ("SHA256:..."), and
# serves ROOT until stdin closes or a minute has passed.
import asyncio
import os
import sys
import threading

import asyncssh

root, user, password = sys.argv[1:4]


def stop_with_parent():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=stop_with_parent, daemon=True).start()
threading.Timer(60, lambda: os._exit(0)).start()


class Server(asyncssh.SSHServer):
    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, given):
        return username == user and given == password


async def main():
    key = asyncssh.generate_private_key("ssh-ed25519")
    server = await asyncssh.create_server(
        Server, "127.0.0.1", 0, server_host_keys=[key],
        sftp_factory=lambda channel: asyncssh.SFTPServer(channel, chroot=root))
    port = server.sockets[0].getsockname()[1]
    print(port, flush=True)
    print(key.get_fingerprint("sha256"), flush=True)
    await asyncio.sleep(60)


asyncio.run(main())
