#!/usr/bin/python3
"""Private SMTP servers on loopback for the mail tests.

Usage: smtp_servers.py DIR USER PASSWORD

DIR holds server.pem and server.key (a certificate for "localhost" only).
Starts four servers on free 127.0.0.1 ports and prints one JSON line with
their ports, then runs until its standard input closes:

  plain      no TLS, no log-on
  starttls   STARTTLS required, AUTH only after it
  implicit   TLS from the first byte, AUTH
  cleartext  no STARTTLS offered, AUTH accepted in the clear (a client that
             logs on here gives its password away)

Every mail accepted is decoded with Python's email package and written to
DIR/mail/NNNN-MODE.json; every AUTH attempt is appended to DIR/auth.log. A
recipient with "refused" in it is refused (550).
"""

import base64
import email
import email.header
import email.policy
import json
import os
import re
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

DIR, USER, PASSWORD = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
MAIL_DIR = os.path.join(DIR, "mail")
os.makedirs(MAIL_DIR, exist_ok=True)
LOCK = threading.Lock()
COUNTER = [0]


def decoded_header(message, name):
    raw = message.get(name)
    if raw is None:
        return None
    return str(email.header.make_header(email.header.decode_header(str(raw))))


def text_of(part):
    data = part.get_payload(decode=True) or b""
    text = data.decode(part.get_content_charset() or "us-ascii")
    return text.replace("\r\n", "\n")


def describe(envelope, mode):
    message = email.message_from_bytes(envelope.original_content, policy=email.policy.compat32)
    record = {
        "mode": mode,
        "mail_from": envelope.mail_from,
        "rcpt_tos": envelope.rcpt_tos,
        "header_names": [name for name, _ in message.items()],
        "subject": decoded_header(message, "Subject"),
        "from": decoded_header(message, "From"),
        "to": decoded_header(message, "To"),
        "date": message.get("Date"),
        "message_id": message.get("Message-ID"),
        "attachments": [],
        # Line ends other than CR LF, and the longest line without its end.
        "bare_line_breaks": len(re.findall(rb"\r(?!\n)|(?<!\r)\n", envelope.original_content)),
        "longest_line": max(len(line) for line in envelope.original_content.split(b"\r\n")),
    }
    parts = message.get_payload() if message.is_multipart() else [message]
    body = parts[0]
    record["body_type"] = body.get_content_type()
    record["body_charset"] = body.get_content_charset()
    record["body_encoding"] = body.get("Content-Transfer-Encoding")
    record["body"] = text_of(body)
    for part in parts[1:]:
        record["attachments"].append({
            "filename": part.get_filename(),
            "content_type": part.get_content_type(),
            "encoding": part.get("Content-Transfer-Encoding"),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        })
    return record


class Handler:
    def __init__(self, mode):
        self.mode = mode

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "refused" in address:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        record = describe(envelope, self.mode)
        with LOCK:
            COUNTER[0] += 1
            name = os.path.join(MAIL_DIR, "%04d-%s.json" % (COUNTER[0], self.mode))
        with open(name + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out, ensure_ascii=False)
        os.rename(name + ".part", name)
        return "250 Message accepted for delivery"


def authenticator(mode):
    def check(server, session, envelope, mechanism, auth_data):
        login = auth_data.login if isinstance(auth_data, LoginPassword) else b""
        with LOCK, open(os.path.join(DIR, "auth.log"), "a") as log:
            log.write("%s %s %s\n" % (mode, mechanism, login.decode(errors="replace")))
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
        return AuthResult(success=ok, handled=False)
    return check


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def server_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(DIR, "server.pem"), os.path.join(DIR, "server.key"))
    return context


def probe_tls(port):
    client = ssl.create_default_context()
    client.check_hostname = False
    client.verify_mode = ssl.CERT_NONE
    with socket.create_connection(("127.0.0.1", port), 5.0) as raw:
        with client.wrap_socket(raw) as wrapped:
            wrapped.recv(1024)


def main():
    tls = server_context()
    settings = {
        "plain": dict(),
        "starttls": dict(tls_context=tls, require_starttls=True, authenticator=authenticator("starttls"),
                         auth_require_tls=True),
        "implicit": dict(ssl_context=tls, authenticator=authenticator("implicit"), auth_require_tls=False),
        "cleartext": dict(authenticator=authenticator("cleartext"), auth_require_tls=False),
    }
    controllers, ports = [], {}
    for mode, kwargs in settings.items():
        port = free_port()
        ssl_context = kwargs.pop("ssl_context", None)
        controller = Controller(Handler(mode), hostname="127.0.0.1", port=port, ssl_context=ssl_context,
                                server_hostname="localhost", **kwargs)
        if ssl_context is not None:
            # The readiness probe of this version talks TLS with the server's
            # own context: probe with a client's instead.
            controller._trigger_server = lambda port=port: probe_tls(port)
        controller.start()
        controllers.append(controller)
        ports[mode] = port
    print(json.dumps(ports), flush=True)
    sys.stdin.read()
    for controller in controllers:
        controller.stop()


if __name__ == "__main__":
    main()
