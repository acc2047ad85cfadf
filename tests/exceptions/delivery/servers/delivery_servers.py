"""Starts the servers the delivery tests talk to, on loopback ports the system chooses,
runs the Windows test program with their ports in its environment, and stops them.

Run inside private_network.sh: dnsmasq answers on 127.0.0.1:53 and a silent DNS server
listens on 127.0.0.2:53; both exist only in that network.

    delivery_servers.py <capture folder> <command...>
"""
import asyncio
import email
import email.policy
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

from aiosmtpd.smtp import SMTP

CAPTURE = os.path.abspath(sys.argv[1])
COMMAND = sys.argv[2:]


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
    answers, and behaves as its scenario says: accept, reject (the recipient), closedata
    (breaks off inside DATA) or silent (never greets)."""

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
                        conn.sendall(b"250 queued\r\n")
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
    parts written out, decoded, into a folder of its own."""

    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        folder = os.path.join(CAPTURE, f"mail-{self.count}")
        os.makedirs(folder)
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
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
            with open(os.path.join(CAPTURE, "dns-query.bin"), "wb") as out:
                out.write(data)

    serve_forever(run)


def start_dnsmasq():
    process = subprocess.Popen([
        "dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
        "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--pid-file=", "--user=root",
        "--mx-host=example.test,mx.example.test,20", "--mx-host=example.test,mx1.example.test,10",
        "--host-record=mx1.example.test,127.0.0.1", "--host-record=mx.example.test,127.0.0.3",
        "--host-record=nomx.test,127.0.0.1", "--local=/missing.test/",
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


def closed_port():
    sock = listening_socket()
    port = sock.getsockname()[1]
    sock.close()
    return port


def main():
    shutil.rmtree(CAPTURE, ignore_errors=True)
    os.makedirs(CAPTURE)
    env = dict(os.environ)
    for scenario in ("accept", "reject", "closedata", "silent"):
        env[f"DELIVERY_SMTP_{scenario.upper()}_PORT"] = str(ScriptedSmtp(scenario).port)
    env["DELIVERY_SMTP_DOWN_PORT"] = str(closed_port())
    env["DELIVERY_AIOSMTPD_PORT"] = str(start_aiosmtpd())
    start_silent_dns()
    dnsmasq = start_dnsmasq()
    env["DELIVERY_CAPTURE"] = windows_path(CAPTURE)
    try:
        output = os.path.join(CAPTURE, "test-output.txt")
        with open(output, "wb") as out:
            status = subprocess.run(COMMAND, env=env, stdout=out, stderr=subprocess.STDOUT).returncode
        sys.stdout.write(open(output, errors="replace").read())
    finally:
        dnsmasq.terminate()
    sys.exit(status)


main()
