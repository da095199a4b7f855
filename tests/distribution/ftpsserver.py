# A loopback FTPS server (vsftpd, explicit TLS) for the distribution tests.
# Needs root: vsftpd logs in system users, so a throw-away user is made
# and removed again. Usage: ftpsserver.py WORKFOLDER
# Prints the port, the served folder, the user, the password and the
# certificate's public key pin ("sha256//..."), one per line; serves until
# stdin closes or a minute has passed.
import os
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

work = sys.argv[1]
user = "vellumftps" + secrets.token_hex(3)
password = secrets.token_hex(12)
served = tempfile.mkdtemp(prefix="vellum-ftps-")
vsftpd = None


def cleanup():
    if vsftpd is not None:
        vsftpd.kill()
        vsftpd.wait()
    subprocess.run(["userdel", user], stderr=subprocess.DEVNULL)
    shutil.rmtree(served, ignore_errors=True)


def stop(code=0):
    cleanup()
    os._exit(code)


def stop_with_parent():
    sys.stdin.read()
    stop()


subprocess.run(["useradd", "-M", "-d", served, "-s", "/bin/sh", user], check=True)
try:
    subprocess.run(["chpasswd"], input=f"{user}:{password}\n", text=True, check=True)
    shutil.chown(served, user)
    os.chmod(served, 0o755)
    cert = os.path.join(work, "cert.pem")
    key = os.path.join(work, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=vellum-test"], check=True, capture_output=True)
    der = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=der, check=True,
                         capture_output=True).stdout
    pin = subprocess.run(["openssl", "dgst", "-sha256", "-binary"], input=der, check=True, capture_output=True).stdout
    import base64
    pin = "sha256//" + base64.b64encode(pin).decode()

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    os.makedirs("/var/run/vsftpd/empty", exist_ok=True)
    config = os.path.join(work, "vsftpd.conf")
    with open(config, "w") as f:
        f.write(f"""listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
local_root={served}
pam_service_name=vsftpd
secure_chroot_dir=/var/run/vsftpd/empty
pasv_enable=YES
pasv_address=127.0.0.1
ssl_enable=YES
require_ssl_reuse=NO
strict_ssl_read_eof=NO
strict_ssl_write_shutdown=NO
force_local_logins_ssl=YES
force_local_data_ssl=YES
rsa_cert_file={cert}
rsa_private_key_file={key}
xferlog_enable=NO
""")
    vsftpd = subprocess.Popen(["/usr/sbin/vsftpd", config])
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            break
        except OSError:
            threading.Event().wait(0.05)
    print(port, served, user, password, pin, sep="\n", flush=True)
except Exception as error:
    print(0, flush=True)
    print(error, file=sys.stderr)
    stop(1)

threading.Thread(target=stop_with_parent, daemon=True).start()
threading.Timer(60, stop).start()
vsftpd.wait()
