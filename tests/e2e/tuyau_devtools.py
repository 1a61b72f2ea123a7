"""Headless Chromium driven through its debugging pipe.

With --remote-debugging-pipe the browser reads DevTools commands on its
descriptor 3 and answers on 4, each message JSON ended by a NUL byte: no
port to open or share with other tests. The page's test and the page's
benchmark both use it.
"""
import json
import os
import select
import subprocess
import time


class Echec(Exception):
    pass


class Navigateur:
    """One browser process, its pipe, and the addresses its pages asked
    for (Network.requestWillBeSent, once Network.enable is sent)."""

    def __init__(self, base, delai, env=None):
        a_lu, a_ecrit = os.pipe()
        b_lu, b_ecrit = os.pipe()
        lu, ecrit = os.dup(a_lu), os.dup(b_ecrit)

        def tuyaux():  # the browser reads on 3 and answers on 4
            os.dup2(lu, 3)
            os.dup2(ecrit, 4)

        self.delai = delai
        self.p = subprocess.Popen([*base, "--remote-debugging-pipe", "about:blank"], preexec_fn=tuyaux,
                                  close_fds=False, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd in (a_lu, b_ecrit, lu, ecrit):
            os.close(fd)
        self.sortie, self.entree = os.fdopen(a_ecrit, "wb", 0), os.fdopen(b_lu, "rb", 0)
        self.n = 0
        self.tampon = b""
        self.adresses = []
        self.cibles = {}  # session -> its tab

    def _message(self, fin):
        while b"\0" not in self.tampon:
            reste = fin - time.monotonic()
            if reste <= 0 or not select.select([self.entree], [], [], reste)[0]:
                raise Echec("no answer from the browser")
            bloc = self.entree.read(1 << 20)
            if not bloc:
                raise Echec("the browser closed its pipe")
            self.tampon += bloc
        m, self.tampon = self.tampon.split(b"\0", 1)
        o = json.loads(m)
        if o.get("method") == "Network.requestWillBeSent":
            self.adresses.append(o["params"]["request"]["url"])
        return o

    def demande(self, methode, params=None, session=None, attendre=None):
        """The command's result; with `attendre`, once that event has come
        too (it may come before the answer)."""
        self.n += 1
        m = {"id": self.n, "method": methode, "params": params or {}}
        if session:
            m["sessionId"] = session
        self.sortie.write(json.dumps(m).encode() + b"\0")
        fin = time.monotonic() + self.delai
        reponse, vu = None, attendre is None
        while reponse is None or not vu:
            o = self._message(fin)
            if o.get("id") == self.n:
                if "error" in o:
                    raise Echec(f"{methode}: {o['error']}")
                reponse = o["result"]
            elif o.get("method") == attendre and o.get("sessionId") == session:
                vu = True
        return reponse

    def onglet(self, largeur, hauteur, mobile=False, reseau=True):
        """A new tab of that size, its page events on, and its network
        events unless told otherwise (each carries its whole address, data:
        ones included): its session."""
        cible = self.demande("Target.createTarget", {"url": "about:blank"})["targetId"]
        s = self.demande("Target.attachToTarget", {"targetId": cible, "flatten": True})["sessionId"]
        self.cibles[s] = cible
        self.demande("Emulation.setDeviceMetricsOverride",
                     {"width": largeur, "height": hauteur, "deviceScaleFactor": 1, "mobile": mobile}, s)
        self.demande("Page.enable", session=s)
        if reseau:
            self.demande("Network.enable", session=s)
        return s

    def ferme_onglet(self, session):
        self.demande("Target.closeTarget", {"targetId": self.cibles.pop(session)})

    def evalue(self, session, expression, promesse=False):
        """The value of a script run in the page, as JSON it returns."""
        r = self.demande("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                              "awaitPromise": promesse}, session)
        if "exceptionDetails" in r:
            raise Echec(f"script failed in the page: {r['exceptionDetails'].get('exception', r['exceptionDetails'])}")
        return json.loads(r["result"]["value"])

    def ferme(self):
        try:
            self.demande("Browser.close")
        except (Echec, OSError):
            pass
        finally:
            self.sortie.close()
            self.entree.close()
            try:
                self.p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.ferme()
