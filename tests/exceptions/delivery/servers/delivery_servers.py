"""Starts the servers the delivery tests talk to, on loopback ports the system chooses,
runs the Windows test program with their ports in its environment, and stops them.

Run inside private_network.sh: dnsmasq answers on 127.0.0.1:53 and a silent DNS server
listens on 127.0.0.2:53; both exist only in that network.

    delivery_servers.py <capture folder> <command...>

Other tests import its servers (set CAPTURE first).
"""
import asyncio
import base64
import email
import email.policy
import logging
import os
import shutil
import socket
import subprocess
import sys
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

from aiosmtpd.smtp import SMTP

from fake_trackers import FakeBugzilla, FakeFogBugz, FakeMantis

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from system_tools import MissingTool, find_tool  # noqa: E402

CAPTURE = None  # the folder where the servers leave what they received


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def listening_socket(kind=socket.SOCK_STREAM, address="127.0.0.1", port=0):
    sock = socket.socket(socket.AF_INET, kind)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((address, port))
    if kind == socket.SOCK_STREAM:
        sock.listen(16)
    return sock


def serve_forever(target, *args):
    threading.Thread(target=target, args=args, daemon=True).start()


class ScriptedSmtp:
    """An SMTP server that writes every line it receives to a capture file before it
    answers, and behaves as its scenario says: accept, reject (the recipient), rejectdata
    (refuses the message once it has it all), closedata (breaks off inside DATA) or silent
    (never greets)."""

    def __init__(self, scenario):
        self.scenario = scenario
        self.sock = listening_socket()
        self.port = self.sock.getsockname()[1]
        self.capture = os.path.join(CAPTURE, f"smtp-{scenario}.txt")
        serve_forever(self.accept)

    def accept(self):
        while True:
            conn, _ = self.sock.accept()
            serve_forever(self.session, conn)

    def session(self, conn):
        with conn, open(self.capture, "wb") as capture:
            if self.scenario == "silent":
                time.sleep(30)
                return
            reader = conn.makefile("rb")
            conn.sendall(b"220 scripted ESMTP\r\n")
            auth_lines = 0
            in_data = False
            for line in reader:
                capture.write(line)
                capture.flush()
                if in_data:
                    if self.scenario == "closedata":
                        return
                    if line == b".\r\n":
                        in_data = False
                        conn.sendall(b"554 5.7.1 message refused\r\n" if self.scenario == "rejectdata" else b"250 queued\r\n")
                    continue
                if auth_lines:
                    auth_lines -= 1
                    conn.sendall(b"334 UGFzc3dvcmQ6\r\n" if auth_lines else b"235 accepted\r\n")
                    continue
                verb = line.split(b" ")[0].split(b":")[0].strip().upper()
                if verb == b"EHLO":
                    conn.sendall(b"250-scripted\r\n250-SIZE 1000000\r\n250 AUTH LOGIN\r\n")
                elif verb == b"AUTH":
                    auth_lines = 2
                    conn.sendall(b"334 VXNlcm5hbWU6\r\n")
                elif verb == b"RCPT" and self.scenario == "reject":
                    conn.sendall(b"550 no such user\r\n")
                elif verb == b"DATA":
                    in_data = True
                    conn.sendall(b"354 go ahead\r\n")
                elif verb == b"QUIT":
                    conn.sendall(b"221 bye\r\n")
                    return
                else:
                    conn.sendall(b"250 ok\r\n")


class SavingHandler:
    """aiosmtpd handler: each message is parsed with Python's e-mail package and its
    parts written out, decoded, into a folder named after its first recipient; every
    message's recipients are also added as a line to received.txt."""

    async def handle_DATA(self, server, session, envelope):
        with open(os.path.join(CAPTURE, "received.txt"), "a") as received:
            received.write(",".join(envelope.rcpt_tos) + "\n")
        folder = os.path.join(CAPTURE, f"mail-{envelope.rcpt_tos[0]}")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(folder + ".done", ignore_errors=True)
        os.makedirs(folder)
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        with open(os.path.join(folder, "message.eml"), "wb") as out:
            out.write(envelope.content)
        with open(os.path.join(folder, "envelope.txt"), "w") as out:
            out.write(f"from={envelope.mail_from}\nto={','.join(envelope.rcpt_tos)}\n")
            out.write(f"subject={message['Subject']}\n")
        for index, part in enumerate(message.walk()):
            if part.is_multipart():
                continue
            name = part.get_filename() or f"part-{index}.txt"
            with open(os.path.join(folder, name), "wb") as out:
                out.write(part.get_payload(decode=True))
        os.rename(folder, folder + ".done")
        return "250 Message accepted"


def start_aiosmtpd():
    loop = asyncio.new_event_loop()
    sock = listening_socket()
    handler = SavingHandler()
    loop.run_until_complete(loop.create_server(lambda: SMTP(handler, hostname="mx.example.test"), sock=sock))
    serve_forever(loop.run_forever)
    return sock.getsockname()[1]


def start_silent_dns():
    """A DNS server that records each query and never answers."""
    sock = listening_socket(socket.SOCK_DGRAM, "127.0.0.2", 53)

    def run():
        while True:
            data, _ = sock.recvfrom(512)
            # Whole or not at all: the test reads it as soon as its lookup gives up.
            with open(os.path.join(CAPTURE, "dns-query.tmp"), "wb") as out:
                out.write(data)
            os.replace(os.path.join(CAPTURE, "dns-query.tmp"), os.path.join(CAPTURE, "dns-query.bin"))

    serve_forever(run)


def start_dnsmasq():
    process = subprocess.Popen([
        find_tool("dnsmasq"), "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
        "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--pid-file=", "--user=root",
        # No group either: changing it clears the supplementary groups, which the user
        # namespace of an ordinary user's private network does not allow.
        "--group=",
        "--mx-host=example.test,mx.example.test,20", "--mx-host=example.test,mx1.example.test,10",
        "--host-record=mx1.example.test,127.0.0.1", "--host-record=mx.example.test,127.0.0.3",
        "--host-record=nomx.test,127.0.0.1", "--local=/missing.test/",
        "--host-record=web.example.test,127.0.0.1",
    ], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.settimeout(0.1)
    query = b"\x00\x01\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x04nomx\x04test\x00\x00\x01\x00\x01"
    for _ in range(100):
        try:
            probe.sendto(query, ("127.0.0.1", 53))
            probe.recvfrom(512)
            break
        except OSError:
            time.sleep(0.05)
    return process


class RecordingHandler(BaseHTTPRequestHandler):
    """Writes each request (request line, headers, body) to http-<server>.txt before it
    answers by path: /error 500, /missing 404, /loop redirects to itself, /redirect (302)
    and /see-other (303) to /final, /created 201, anything else 200."""

    protocol_version = "HTTP/1.1"
    label = "http"
    routes = {
        "/error": (500, "Internal Server Error", {}),
        "/missing": (404, "Not Found", {}),
        "/loop": (302, "Found", {"Location": "/loop"}),
        "/redirect": (302, "Found", {"Location": "/final"}),
        "/see-other": (303, "See Other", {"Location": "/final"}),
        "/created": (201, "Created", {}),
    }

    def log_message(self, *args):
        pass

    def record(self, name):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with open(os.path.join(CAPTURE, f"{name}.txt"), "wb") as out:
            head = "".join(f"{key}: {value}\r\n" for key, value in self.headers.items())
            out.write(f"{self.requestline}\r\n{head}\r\n".encode("latin-1") + body)
        if self.headers.get_content_type() == "multipart/form-data":
            self.save_parts(name, body)

    def save_parts(self, name, body):
        """Python's e-mail package reads the form; each part's content is written under
        its field name."""
        folder = os.path.join(CAPTURE, f"{name}-parts")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        head = f"Content-Type: {self.headers['Content-Type']}\r\n\r\n".encode()
        form = email.message_from_bytes(head + body, policy=email.policy.HTTP)
        for part in form.iter_parts():
            field = part.get_param("name", header="content-disposition")
            with open(os.path.join(folder, field), "wb") as out:
                out.write(part.get_payload(decode=True))
            if part.get_filename() is not None:
                with open(os.path.join(folder, field + ".filename"), "w") as out:
                    out.write(part.get_filename())

    def answer(self, code, reason, headers, body=b"answer"):
        self.send_response(code, reason)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record(self.label)
        path = self.path.split("?")[0]
        self.answer(*self.routes.get(path, (200, "OK", {})))

    do_POST = do_GET


class ProxyHandler(RecordingHandler):
    """A proxy that asks for its login (407) before it answers as the recording server."""

    label = "proxy"
    login = "Basic " + base64.b64encode(b"proxyuser:proxy pass").decode()

    def do_GET(self):
        if self.headers.get("Proxy-Authorization") != self.login:
            self.record("proxy-refused")
            self.answer(407, "Proxy Authentication Required", {"Proxy-Authenticate": 'Basic realm="delivery"'})
            return
        super().do_GET()

    do_POST = do_GET


def start_http(handler, context=None):
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    serve_forever(server.serve_forever)
    return server.server_address[1]


def make_certificates():
    """A certificate authority of this run, a server certificate it signs for
    web.example.test, and a self-signed one nobody trusts."""
    folder = os.path.join(CAPTURE, "tls")
    os.makedirs(folder)

    def openssl(*args):
        subprocess.run([find_tool("openssl"), *args], cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # RSA: Wine's check of an ECDSA signature fails when r or s is shorter than the curve
    # (one signature in about 128), which made a trusted server look untrusted now and then.
    key = ["-newkey", "rsa:2048", "-nodes"]
    openssl("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Delivery Test CA")
    openssl("req", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=web.example.test")
    with open(os.path.join(folder, "san.ext"), "w") as out:
        out.write("subjectAltName=DNS:web.example.test\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.crt", "-days", "2", "-extfile", "san.ext")
    openssl("req", "-x509", *key, "-keyout", "untrusted.key", "-out", "untrusted.crt", "-days", "2",
            "-subj", "/CN=web.example.test", "-addext", "subjectAltName=DNS:web.example.test")
    # The system's trusted roots, as this network namespace sees them, include the CA.
    bundle = os.path.join(folder, "ca-certificates.crt")
    with open(bundle, "wb") as out:
        out.write(open("/etc/ssl/certs/ca-certificates.crt", "rb").read())
        out.write(open(os.path.join(folder, "ca.crt"), "rb").read())
    subprocess.run([find_tool("mount"), "--bind", bundle, "/etc/ssl/certs/ca-certificates.crt"], check=True)

    def context(name):
        result = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        result.load_cert_chain(os.path.join(folder, f"{name}.crt"), os.path.join(folder, f"{name}.key"))
        return result

    return context("server"), context("untrusted")


def start_ftp():
    home = os.path.join(CAPTURE, "ftp")
    os.makedirs(os.path.join(home, "reports"))
    authorizer = DummyAuthorizer()
    authorizer.add_user("ftpuser", "ftp pass", home, perm="elradfmw")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "banner": "delivery ftp", "auth_failed_timeout": 0.1})
    server = FTPServer(("127.0.0.1", 0), handler)
    serve_forever(server.serve_forever)
    return server.address[1]


APACHE_CONFIG = """ServerRoot /usr/lib/apache2
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
LoadModule mpm_prefork_module modules/mod_mpm_prefork.so
LoadModule authz_core_module modules/mod_authz_core.so
LoadModule env_module modules/mod_env.so
LoadModule php_module modules/{php}
User {user}
Group {group}
PidFile {folder}/apache.pid
DefaultRuntimeDir {folder}
Mutex file:{folder}
ErrorLog {folder}/error.log
StartServers 1
MinSpareServers 1
MaxSpareServers 2
DocumentRoot {folder}/root
<Directory {folder}/root>
    Require all granted
</Directory>
<FilesMatch \\.php$>
    SetHandler application/x-httpd-php
</FilesMatch>
SetEnv CAPTURE_FOLDER {folder}
"""


def apache_command(config, action):
    """apache2 started as root serves as another user. In the user namespace of an ordinary
    user's private network, root is that user alone and no other user exists: apache2 then
    runs in a user namespace of its own, as no root, and serves as itself."""
    with open("/proc/self/uid_map") as mapping:
        whole_system = mapping.read().split() == ["0", "0", "4294967295"]
    command = [find_tool("apache2"), "-f", config, "-k", action]
    return command if whole_system or os.getuid() != 0 else [find_tool("unshare"), "--user", *command]


def start_apache():
    """apache2 with mod_php on a free loopback port, its configuration and files in the
    capture's "apache" folder (readable by the user it serves as when started by root);
    PHP's upload.php writes what it read there. Returns the port, or 0 with the reason in
    apache-skipped.txt when the packages are missing."""
    modules = "/usr/lib/apache2/modules"
    php = sorted(name for name in os.listdir(modules) if name.startswith("libphp")) if os.path.isdir(modules) else []
    try:
        find_tool("apache2")
        if not php:
            raise MissingTool("mod_php is not installed: it comes with the Debian package libapache2-mod-php"
                              " (tools/setup.sh installs what the tests need)")
    except MissingTool as missing:
        with open(os.path.join(CAPTURE, "apache-skipped.txt"), "w") as out:
            out.write(str(missing))
        return 0
    folder = os.path.join(CAPTURE, "apache")
    os.makedirs(os.path.join(folder, "root"))
    os.chmod(folder, 0o777)
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "upload.php"), os.path.join(folder, "root"))
    user, group = ("nobody", "nogroup") if os.getuid() == 0 else (f"#{os.getuid()}", f"#{os.getgid()}")
    port = free_port()
    config = os.path.join(folder, "apache2.conf")
    with open(config, "w") as out:
        out.write(APACHE_CONFIG.format(port=port, php=php[-1], user=user, group=group, folder=folder))
    subprocess.run(apache_command(config, "start"), check=True)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return port
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("apache2 did not start: " + open(os.path.join(folder, "error.log")).read())


def stop_apache():
    folder = os.path.join(CAPTURE, "apache")
    if not os.path.exists(os.path.join(folder, "apache2.conf")):
        return
    subprocess.run(apache_command(os.path.join(folder, "apache2.conf"), "stop"))
    for _ in range(100):  # gone with its pid file
        if not os.path.exists(os.path.join(folder, "apache.pid")):
            return
        time.sleep(0.05)


HELD_SOCKETS = []


def free_port():
    """A port free now, for a server that binds it itself (nothing else binds ports while
    the servers start)."""
    sock = listening_socket()
    port = sock.getsockname()[1]
    sock.close()
    return port


def refusing_port():
    """A port that refuses connections for the whole run: bound without listening (and
    without SO_REUSEADDR), so no server started later can be given it."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    HELD_SOCKETS.append(sock)
    return sock.getsockname()[1]


def main():
    global CAPTURE
    CAPTURE = os.path.abspath(sys.argv[1])
    command = sys.argv[2:]
    logging.basicConfig(level=logging.WARNING)
    shutil.rmtree(CAPTURE, ignore_errors=True)
    os.makedirs(CAPTURE)
    env = dict(os.environ)
    for scenario in ("accept", "reject", "rejectdata", "closedata", "silent"):
        env[f"DELIVERY_SMTP_{scenario.upper()}_PORT"] = str(ScriptedSmtp(scenario).port)
    env["DELIVERY_SMTP_DOWN_PORT"] = str(refusing_port())
    env["DELIVERY_AIOSMTPD_PORT"] = str(start_aiosmtpd())
    env["DELIVERY_HTTP_PORT"] = str(start_http(RecordingHandler))
    env["DELIVERY_PROXY_PORT"] = str(start_http(ProxyHandler))
    trusted, untrusted = make_certificates()
    env["DELIVERY_HTTPS_PORT"] = str(start_http(RecordingHandler, trusted))
    env["DELIVERY_UNTRUSTED_PORT"] = str(start_http(RecordingHandler, untrusted))
    env["DELIVERY_FTP_PORT"] = str(start_ftp())
    for tracker in (FakeMantis, FakeBugzilla, FakeFogBugz):
        tracker.capture = CAPTURE
        env[f"DELIVERY_{tracker.name.upper()}_PORT"] = str(start_http(tracker))
    env["DELIVERY_APACHE_PORT"] = str(start_apache())
    start_silent_dns()
    dnsmasq = start_dnsmasq()
    env["DELIVERY_CAPTURE"] = windows_path(CAPTURE)
    try:
        output = os.path.join(CAPTURE, "test-output.txt")
        with open(output, "wb") as out:
            status = subprocess.run(command, env=env, stdout=out, stderr=subprocess.STDOUT).returncode
        sys.stdout.write(open(output, errors="replace").read())
    finally:
        dnsmasq.terminate()
        stop_apache()
    sys.exit(status)


if __name__ == "__main__":
    main()
