"""FTP server of the download tests, on loopback and a free port.

ServeurFtp.py <folder> <user> <password> [--rate BYTES_PER_S] [--drop-after BYTES]
Prints the port on its first line, then serves until stopped, until the process that started it
is gone, or for two minutes at most. --rate slows every transfer down; --drop-after ends the
whole session once that many bytes of a file were sent.
"""
import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--drop-after", type=int, default=0)
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.folder, perm="elr")

    base = ThrottledDTPHandler if args.rate else DTPHandler

    class Donnees(base):
        read_limit = args.rate
        write_limit = args.rate
        sent = 0

        def send(self, data):
            n = super().send(data)
            self.sent += n
            if args.drop_after and self.sent >= args.drop_after:
                # The session ends in the middle of the file: data and control connections.
                self.cmd_channel.close()
            return n

    class Commandes(FTPHandler):
        dtp_handler = Donnees
        permit_foreign_addresses = False
        # A refused login is answered at once, not after the usual pause of a few seconds.
        auth_failed_timeout = 0
        # Through send() above, not the system's sendfile.
        use_sendfile = not (args.rate or args.drop_after)

    Commandes.authorizer = authorizer
    Commandes.banner = "ready"
    server = FTPServer(("127.0.0.1", 0), Commandes)
    print(server.address[1], flush=True)
    parent = os.getppid()
    fin = time.monotonic() + 120
    try:
        while time.monotonic() < fin and os.getppid() == parent:
            server.serve_forever(timeout=0.2, blocking=False, handle_exit=True)
    finally:
        server.close_all()


if __name__ == "__main__":
    sys.exit(main())
