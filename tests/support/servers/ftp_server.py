#!/usr/bin/python3
"""FTP server for tests: one user with a password and a root folder on
127.0.0.1. Prints "PORT <n>" once it listens (port 0 picks a free one).

  ftp_server.py --root DIR --user U --password P [--port N] [--no-mlsd]
                [--silent] [--perm LETTERS]

--no-mlsd removes MLSD/MLST so clients must fall back to LIST and MDTM.
--silent accepts connections and never answers (a hung server).
--perm gives the user pyftpdlib's permission letters (default elradfmwMT).
--refuse-mlsd answers MLSD with 550 (an account that may not use it);
--refuse-list answers MLSD and LIST with 550; --refuse-final-stor answers
STOR with 553 unless the name ends in ".~tm" (a send that fails after the
temporary copy)."""
import argparse
import socket
import sys
import time


def run_silent(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", port))
    sock.listen(16)
    print("PORT %d" % sock.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = sock.accept()
        held.append(conn)  # keep it open, say nothing


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root")
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--no-mlsd", action="store_true")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--perm", default="elradfmwMT")
    ap.add_argument("--refuse-mlsd", action="store_true")
    ap.add_argument("--refuse-list", action="store_true")
    ap.add_argument("--refuse-final-stor", action="store_true")
    args = ap.parse_args()
    if args.silent:
        run_silent(args.port)
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm=args.perm)

    class Handler(FTPHandler):
        def ftp_MLSD(self, path):
            if args.refuse_mlsd or args.refuse_list:
                self.respond("550 Not allowed.")
                return
            return FTPHandler.ftp_MLSD(self, path)

        def ftp_LIST(self, path):
            if args.refuse_list:
                self.respond("550 Not allowed.")
                return
            return FTPHandler.ftp_LIST(self, path)

        def ftp_STOR(self, file, mode="w"):
            if args.refuse_final_stor and not file.endswith(".~tm"):
                self.respond("553 Not allowed.")
                return
            return FTPHandler.ftp_STOR(self, file, mode)

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1  # tests need no brute-force delay
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    if args.no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items()
                              if k not in ("MLSD", "MLST")}
    server = FTPServer(("127.0.0.1", args.port), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
