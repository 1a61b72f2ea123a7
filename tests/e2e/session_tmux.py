"""A program on a real terminal: a private tmux server, on a socket of its
own, runs it in a pane. Every wait polls the pane until a condition holds
or the deadline passes; closing the pane ends the server and every
process of the pane's session, and removes the socket.
"""
import os
import shutil
import signal
import subprocess
import tempfile

from attente import DELAI, Echec, attend, en_attente_sur, octets_lus, processus_de_session, vivant  # noqa: F401

ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", TERM="xterm-256color")
ENV.pop("TMUX", None)

# The shell's report once the program is gone: the terminal's modes.
MODES = "echo \"MODES=$(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo)' | tr '\\n' ' ')\""

SOCKETS = []  # every tmux socket this run has made


def sockets_restants():
    return [s for s in SOCKETS if os.path.exists(s)]


class Pane:
    def __init__(self, programme, largeur, hauteur, cas, term="xterm-256color", script=None):
        # A socket in a folder of its own, removed with it: tmux would
        # otherwise leave its tmux-UID folder in the temporary folder.
        self.dossier = tempfile.mkdtemp(prefix="vorande-tmux-")
        self.socket = os.path.join(self.dossier, cas)
        self.largeur, self.hauteur = largeur, hauteur
        self.coin = None  # where the screen's top-left cell is, when not centred
        self.shell = None
        SOCKETS.append(self.socket)
        # The shell reports how the program ended and what the terminal
        # modes are once it is gone, then stays so that the pane can be read.
        # tmux sets the pane's TERM: the program's is given here. It starts
        # in the pane's own folder, so that the copies it makes of counts
        # not saved go with it.
        if script is None:
            script = f"ulimit -c 0; TERM={term} '{programme}'; echo \"STATUS=$?\"; {MODES}; exec sleep 600"
        try:
            self.tmux("new-session", "-d", "-c", self.dossier, "-x", str(largeur), "-y", str(hauteur), "bash", "-c",
                      script)
            self.shell = int(self.info("#{pane_pid}"))
        except BaseException:
            self.ferme()
            raise

    def tmux(self, *args):
        r = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args], env=ENV,
                           capture_output=True, text=True, timeout=DELAI)
        if r.returncode != 0:
            raise Echec(f"tmux {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout

    def ferme(self):
        """The server goes, and its socket, which tmux leaves behind. The
        pane's shell is killed (it may ignore the hang-up and sit in its
        last sleep); the program is left to end on the hang-up alone,
        within the deadline, or is killed and the test fails."""
        session = processus_de_session(self.shell) if self.shell else []
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=ENV, capture_output=True, timeout=DELAI)
        for pid, depart in session:
            if pid == self.shell and vivant(pid, depart):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.dossier, ignore_errors=True)
        try:
            attend(lambda: [p for p, d in session if vivant(p, d)], lambda restes: not restes,
                   "the pane's processes to end once its terminal is gone")
        except Echec:
            for pid, depart in session:
                if vivant(pid, depart):
                    os.kill(pid, signal.SIGKILL)
            raise

    def lignes(self, couleurs=False):
        sortie = self.tmux("capture-pane", "-p", *(["-e"] if couleurs else []))
        lignes = sortie.split("\n")[: self.hauteur]
        lignes += [""] * (self.hauteur - len(lignes))
        return [l if couleurs else l.ljust(self.largeur) for l in lignes]

    def info(self, format):
        return self.tmux("display-message", "-p", format).strip()

    def attend(self, condition, quoi, delai=None):
        return attend(self.lignes, condition, quoi, montre=lambda l: "the pane shows:\n" + "\n".join(l), delai=delai)

    def resize(self, largeur, hauteur):
        self.largeur, self.hauteur = largeur, hauteur
        self.tmux("resize-window", "-x", str(largeur), "-y", str(hauteur))

    def programme(self):
        """Process id of the program: the pane shell's child."""
        with open(f"/proc/{self.shell}/task/{self.shell}/children") as f:
            return int(f.read().split()[0])

    def colle(self, texte):
        """Pastes texte into the pane in one go, as a terminal pastes."""
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as f:
            f.write(texte)
            f.flush()
            self.tmux("load-buffer", "-b", "colle", f.name)
        self.tmux("paste-buffer", "-d", "-b", "colle")


def attend_lecture(pane, pid, avant, n):
    """Waits until the program has read n more bytes and none waits."""
    tty = pane.info("#{pane_tty}")
    attend(lambda: (octets_lus(pid) - avant, en_attente_sur(tty)), lambda v: v[0] >= n and v[1] == 0,
           f"the program to read the {n} bytes sent", montre=lambda v: f"{v[0]} read, {v[1]} waiting")
