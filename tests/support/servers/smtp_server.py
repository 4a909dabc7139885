#!/usr/bin/python3
"""SMTP server for tests on 127.0.0.1. Prints "PORT <n>" once it listens.
Every accepted message is stored in --maildir as N.eml (the data as
received) with N.rcpt (one recipient a line) and N.from.

  smtp_server.py --maildir DIR [--port N] [--auth USER:PASSWORD]
                 [--auth-required]

With --auth the server offers AUTH LOGIN and PLAIN without TLS; a wrong
login is refused, and without --auth-required mail is still taken from a
client that did not log in. Every login a client sends, right or wrong,
adds a line "AUTH <mechanism> <user>" to auth.log in the maildir."""
import argparse
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Store:
    def __init__(self, maildir):
        self.maildir = maildir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.maildir, "%d" % self.count)
        with open(base + ".rcpt", "w") as f:
            f.write("\n".join(envelope.rcpt_tos) + "\n")
        with open(base + ".from", "w") as f:
            f.write(envelope.mail_from + "\n")
        data = envelope.original_content or envelope.content
        tmp = base + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.rename(tmp, base + ".eml")  # .eml appears complete or not at all
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--maildir", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--auth")
    ap.add_argument("--auth-required", action="store_true")
    args = ap.parse_args()

    kwargs = {"hostname": "localhost", "decode_data": False}
    if args.auth:
        user, password = args.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, auth_data):
            with open(os.path.join(args.maildir, "auth.log"), "a") as f:
                f.write("AUTH %s %s\n" % (mechanism, auth_data.login.decode()))
            ok = (auth_data.login.decode() == user and
                  auth_data.password.decode() == password)
            return AuthResult(success=ok, handled=False)

        kwargs.update(authenticator=authenticator, auth_require_tls=False,
                      auth_required=args.auth_required)

    store = Store(args.maildir)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(store, **kwargs), "127.0.0.1", args.port))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
