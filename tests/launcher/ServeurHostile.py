"""An FTP server that misbehaves in one chosen way, for the download tests.

ServeurHostile.py <mode> <size>
Listens on 127.0.0.1, a free port printed on the first line, accepts any login, lists one file
InstallFramework_ARM.cab in any folder and serves it under any name:
  endless       its listing gives no size and its transfer never ends
  lying-size    its listing says 1000 bytes and its transfer sends <size>
  lying-size-cwd    the same, and it accepts CWD into any name, the file's too
  lying-size-pwd    the same, and its PWD reply names a folder of 300 characters
  short         its listing says <size> and its transfer sends 1000 bytes
  trickle-list  its listing comes one byte at a time, for ever
  trickle-retr  its listing says <size>, then its transfer comes one byte at a time
Each byte of a trickle comes well within a second. The server stops by itself once the process
that started it is gone, or after two minutes.
"""
import os
import socket
import sys
import threading
import time

DUREE_MAX = 120
PAS_GOUTTE = 0.1


def ligne_liste(nom, taille):
    faits = "type=file;" + ("" if taille is None else "size=%d;" % taille)
    return ("%smodify=20260101000000; %s\r\n" % (faits, nom)).encode()


class Session(threading.Thread):
    def __init__(self, controle, mode, taille):
        super().__init__(daemon=True)
        self.controle = controle
        self.mode = mode
        self.taille = taille
        self.passif = None
        self.dossier = "/"

    def dit(self, texte):
        self.controle.sendall((texte + "\r\n").encode())

    def donnees(self):
        connexion, _ = self.passif.accept()
        self.passif.close()
        self.passif = None
        return connexion

    def goutte(self, connexion):
        while True:
            connexion.sendall(b"x")
            time.sleep(PAS_GOUTTE)

    def liste(self):
        taille = None if self.mode == "endless" else self.taille
        if self.mode.startswith("lying-size"):
            taille = 1000
        return ligne_liste("InstallFramework_ARM.cab", taille)

    def transfert(self, commande, argument):
        connexion = self.donnees()
        self.dit("150 here it comes")
        try:
            if commande == "MLSD":
                if self.mode == "trickle-list":
                    self.goutte(connexion)
                connexion.sendall(self.liste())
            elif self.mode == "endless":
                bloc = b"\0" * 65536
                while True:
                    connexion.sendall(bloc)
            elif self.mode == "trickle-retr":
                self.goutte(connexion)
            elif self.mode == "short":
                connexion.sendall(os.urandom(1000))
            else:
                connexion.sendall(os.urandom(self.taille))
            connexion.close()
            self.dit("226 done")
        except OSError:
            connexion.close()

    def run(self):
        fichier = self.controle.makefile("rb")
        try:
            self.dit("220 ready")
            for brut in fichier:
                texte = brut.decode("utf-8", "replace").rstrip("\r\n")
                commande, _, argument = texte.partition(" ")
                commande = commande.upper()
                if commande == "USER":
                    self.dit("331 password")
                elif commande in ("PASS", "TYPE", "NOOP"):
                    self.dit("200 ok" if commande != "PASS" else "230 in")
                elif commande == "PWD":
                    if self.mode == "lying-size-pwd":
                        self.dit('257 "/%s"' % ("d" * 299))
                    else:
                        self.dit('257 "%s"' % self.dossier)
                elif commande == "CWD":
                    if argument.endswith(".cab") and self.mode != "lying-size-cwd":
                        self.dit("550 not a folder")
                    else:
                        self.dossier = argument
                        self.dit("250 ok")
                elif commande == "PASV":
                    self.passif = socket.create_server(("127.0.0.1", 0))
                    port = self.passif.getsockname()[1]
                    self.dit("227 passive (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
                elif commande in ("MLSD", "RETR") and self.passif is not None:
                    threading.Thread(target=self.transfert, args=(commande, argument),
                                     daemon=True).start()
                elif commande == "ABOR":
                    self.dit("226 aborted")
                elif commande == "QUIT":
                    self.dit("221 bye")
                    break
                else:
                    self.dit("502 no")
        except OSError:
            pass
        finally:
            self.controle.close()


def main():
    mode, taille = sys.argv[1], int(sys.argv[2])
    parent = os.getppid()
    ecoute = socket.create_server(("127.0.0.1", 0))
    ecoute.settimeout(0.2)
    print(ecoute.getsockname()[1], flush=True)
    fin = time.monotonic() + DUREE_MAX
    while time.monotonic() < fin and os.getppid() == parent:
        try:
            controle, _ = ecoute.accept()
        except socket.timeout:
            continue
        controle.settimeout(DUREE_MAX)
        Session(controle, mode, taille).start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
