#include "toolkit/terminal/decodeur_touches.h"

#include <string_view>

#include "toolkit/ecran/cp437.h"
#include "toolkit/ecran/touches.h"

namespace {

// Modifier bits of the xterm parameter (sent as 1 + bits).
constexpr int mod_maj = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8;

int modificateurs(int parametre) { return parametre >= 2 ? (parametre - 1) & 0x0F : 0; }

// Function key n (1–12): Alt wins over Ctrl, Ctrl over Shift, as on a PC.
uint16_t fonction(int n, int mods) {
    if (mods & (mod_alt | mod_meta)) return touche_fonction_alt(n);
    if (mods & mod_ctrl) return touche_fonction_ctrl(n);
    if (mods & mod_maj) return touche_fonction_maj(n);
    return touche_fonction(n);
}

// Cursor keys: alone, with Ctrl, with Alt (BIOS enhanced codes). Shift
// changes nothing, as on a PC with Num Lock off.
enum navigation { haut, bas, droite, gauche, debut, fin, page_haut, page_bas, inser, suppr };
struct codes_navigation {
    uint16_t seul, ctrl, alt;
};
constexpr std::array<codes_navigation, 10> navigations = {{
    {touche_haut, 0x8D00, 0x9800},
    {touche_bas, 0x9100, 0xA000},
    {touche_droite, 0x7400, 0x9D00},
    {touche_gauche, 0x7300, 0x9B00},
    {touche_debut, 0x7700, 0x9700},
    {touche_fin, 0x7500, 0x9F00},
    {touche_page_haut, 0x8400, 0x9900},
    {touche_page_bas, 0x7600, 0xA100},
    {touche_inser, 0x9200, 0xA200},
    {touche_suppr, 0x9300, 0xA300},
}};

uint16_t deplacement(navigation n, int mods) {
    const codes_navigation& c = navigations[static_cast<std::size_t>(n)];
    if (mods & (mod_alt | mod_meta)) return c.alt;
    if (mods & mod_ctrl) return c.ctrl;
    return c.seul;
}

// Cursor keys and F1–F4 by the final byte of a CSI or SS3 sequence, 0 for
// any other. rxvt's lower-case arrows carry one modifier of their own.
uint16_t touche_finale(unsigned char finale, int mods, int mod_minuscules) {
    switch (finale) {
        case 'A': return deplacement(haut, mods);
        case 'B': return deplacement(bas, mods);
        case 'C': return deplacement(droite, mods);
        case 'D': return deplacement(gauche, mods);
        case 'H': return deplacement(debut, mods);
        case 'F': return deplacement(fin, mods);
        case 'a': return deplacement(haut, mods | mod_minuscules);
        case 'b': return deplacement(bas, mods | mod_minuscules);
        case 'c': return deplacement(droite, mods | mod_minuscules);
        case 'd': return deplacement(gauche, mods | mod_minuscules);
        case 'P': case 'Q': case 'R': case 'S': return fonction(finale - 'P' + 1, mods);
        default: return 0;
    }
}

// A byte typed alone: the control keys not covered by touche_caractere too.
uint16_t simple(unsigned char c) {
    switch (c) {
        case 0x00: return 0x0300;  // Ctrl-@, Ctrl-Space
        case 0x1C: return 0x2B1C;  // Ctrl-backslash
        case 0x1D: return 0x1B1D;  // Ctrl-]
        case 0x1E: return 0x071E;  // Ctrl-^
        case 0x1F: return 0x0C1F;  // Ctrl-_
        default: return touche_caractere(c);
    }
}

// Alt with an ASCII key (the Escape prefix of meta-sends-escape).
uint16_t avec_alt(unsigned char c) {
    switch (c) {
        case 0x0D: case 0x0A: return 0x1C00;
        case 0x08: case 0x7F: return 0x0E00;
        case 0x09: return 0xA500;
        case 0x1B: return 0x0100;
        default: break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c < 0x20 || c > 0x7E) return 0;
    return touche_alt(c);
}

// A character key reported with its modifiers (CSI 27;m;k~ and CSI k;m u).
uint16_t caractere_modifie(int k, int mods) {
    if (k < 0) return 0;
    if (k >= 0x80) {
        const int c = cp437::code_de(static_cast<char32_t>(k));
        return c > 0 ? static_cast<uint16_t>(c) : 0;
    }
    const auto c = static_cast<unsigned char>(k);
    if (mods & (mod_alt | mod_meta)) return avec_alt(c);
    if ((mods & mod_ctrl) && ((c >= 'a' && c <= 'z') || (c >= '@' && c <= '_')))
        return simple(static_cast<unsigned char>(c & 0x1F));
    if ((mods & mod_maj) && c == 0x09) return 0x0F00;
    return simple(c);
}

// Function key of a "CSI n ~" code: VT220 numbering, and the Linux console
// and rxvt codes 25–34, which are Shift-F3 to Shift-F10.
int fonction_tilde(int n) {
    switch (n) {
        case 11: case 12: case 13: case 14: case 15: return n - 10;
        case 17: case 18: case 19: case 20: case 21: return n - 11;
        case 23: case 24: return n - 12;
        default: return 0;
    }
}
int fonction_maj_tilde(int n) {
    switch (n) {
        case 25: case 26: return n - 22;
        case 28: case 29: return n - 23;
        case 31: case 32: case 33: case 34: return n - 24;
        default: return 0;
    }
}

}  // namespace

void decodeur_touches::recommence(unsigned char o, touches_decodees& sortie) {
    etat_ = etat::repos;
    alt_ = false;
    octet(o, sortie);
}

void decodeur_touches::octet(unsigned char o, touches_decodees& sortie) {
    if (apres_silence_) {
        apres_silence_ = false;
        if (!peut_suivre(o)) {
            expire(sortie);
            return octet(o, sortie);
        }
    }
    switch (etat_) {
        case etat::repos:
            if (o == 0x1B) {
                etat_ = etat::echap;
            } else if (o < 0x80) {
                sortie.ajoute(simple(o));
            } else if (o >= 0xC2 && o <= 0xF4) {
                utf8_reste_ = o >= 0xF0 ? 3 : o >= 0xE0 ? 2 : 1;
                utf8_min_ = utf8_reste_ == 3 ? 0x10000 : utf8_reste_ == 2 ? 0x800 : 0x80;
                utf8_ = o & (0x3F >> utf8_reste_);
                etat_ = etat::utf8;
            }  // a stray continuation byte or an invalid lead: dropped
            return;

        case etat::utf8:
            if ((o & 0xC0) != 0x80) return recommence(o, sortie);
            utf8_ = (utf8_ << 6) | (o & 0x3F);
            if (--utf8_reste_ > 0) return;
            etat_ = etat::repos;
            if (utf8_ >= utf8_min_ && utf8_ <= 0x10FFFF && (utf8_ < 0xD800 || utf8_ > 0xDFFF)) {
                const int c = cp437::code_de(utf8_);
                if (c > 0) sortie.ajoute(static_cast<uint16_t>(c));
            }
            return;

        case etat::echap:
        case etat::echap_echap:
            if (o == '[' || o == 'O') {
                alt_ = etat_ == etat::echap_echap;
                etat_ = o == '[' ? etat::csi : etat::ss3;
                params_ = {};
                nparams_ = 0;
                prive_ = false;
                prefixe_ = 0;
                intermediaire_ = false;
                vide_ = true;
                commence_brut(o);
                return;
            }
            if (etat_ == etat::echap_echap) {
                // The first Escape was a key of its own.
                sortie.ajoute(touche_echap);
                etat_ = etat::echap;
                return octet(o, sortie);
            }
            if (o == 0x1B) {
                etat_ = etat::echap_echap;
                return;
            }
            if (o == ']' || o == 'P' || o == '_' || o == '^') {  // OSC, DCS, APC, PM: a string
                etat_ = etat::chaine;
                introducteur_ = o;
                vide_ = true;
                commence_brut(o);
                return;
            }
            etat_ = etat::repos;
            if (o >= 0x80) return octet(o, sortie);  // Alt with a non-ASCII key: the key alone
            if (const uint16_t c = avec_alt(o)) {
                sortie.ajoute(c);
                return;
            }
            sortie.ajoute(touche_echap);
            return octet(o, sortie);

        case etat::csi:
        case etat::ss3: {
            const bool premier = vide_;
            vide_ = false;
            if (o < 0x20 || o > 0x7E) return recommence(o, sortie);  // broken off
            garde(o);
            if (o >= 0x30 && o <= 0x3F && !intermediaire_) {
                if (o >= '0' && o <= '9') {
                    if (nparams_ == 0) nparams_ = 1;
                    int& p = params_[static_cast<std::size_t>(nparams_ - 1)];
                    if (p < 10000) p = p * 10 + (o - '0');
                } else if (o == ';' || o == ':') {
                    if (nparams_ == 0) nparams_ = 1;
                    if (nparams_ < static_cast<int>(params_.size())) ++nparams_;
                } else {
                    if (!prive_) prefixe_ = static_cast<char>(o);
                    prive_ = true;  // '<', '=', '>', '?': a report from the terminal
                }
                return;
            }
            // rxvt ends its Shift keys with '$', elsewhere an intermediate byte.
            const bool dollar_rxvt = o == '$' && etat_ == etat::csi && nparams_ > 0 && !prive_ && !intermediaire_;
            if (o >= 0x20 && o <= 0x2F && !dollar_rxvt) {
                intermediaire_ = true;
                return;
            }
            if (o == '[' && premier && etat_ == etat::csi) {  // Linux console F1–F5: ESC [ [ A
                etat_ = etat::csi_crochet;
                return;
            }
            if (o == 'M' && premier && etat_ == etat::csi) {  // X10 mouse report: three raw bytes follow
                etat_ = etat::souris;
                souris_reste_ = 3;
                return;
            }
            const etat e = etat_;
            etat_ = etat::repos;
            if (e == etat::csi && est_reponse(o)) {
                if (alt_) sortie.ajoute(touche_echap);  // no answer means Alt: an Escape came just before
                retient();
            }
            else if (!prive_ && !intermediaire_) {
                if (e == etat::csi)
                    fin_csi(o, sortie);
                else
                    fin_ss3(o, sortie);
            }
            alt_ = false;
            return;
        }

        case etat::csi_crochet:
            etat_ = etat::repos;
            if (o >= 'A' && o <= 'E')
                sortie.ajoute(fonction(o - 'A' + 1, alt_ ? mod_alt : 0));
            else if (o < 0x20 || o > 0x7E)
                return recommence(o, sortie);
            alt_ = false;
            return;

        case etat::souris:
            if (--souris_reste_ == 0) etat_ = etat::repos;
            return;

        // A string ends with ST (ESC \) or BEL. Answers hold no other
        // control byte: one breaks the string off, and is a key of its own.
        case etat::chaine:
            if (o == 0x07) {
                garde(o);
                etat_ = etat::repos;
                return retient();
            }
            if (o == 0x1B) {
                etat_ = etat::chaine_echap;
                return;
            }
            if (o < 0x20) {
                etat_ = etat::repos;
                if (vide_) sortie.ajoute(avec_alt(introducteur_));  // typed: Alt-], Alt-P…
                return octet(o, sortie);
            }
            vide_ = false;
            garde(o);
            return;

        case etat::chaine_echap:
            if (o == '\\') {
                garde(0x1B);
                garde(o);
                etat_ = etat::repos;
                return retient();
            }
            // Another sequence begins: the string is dropped.
            if (vide_) sortie.ajoute(avec_alt(introducteur_));
            etat_ = etat::echap;
            return octet(o, sortie);

        // The rest of an answer given up: parameters and intermediates,
        // then its final byte; or a string, up to BEL or ST.
        case etat::queue_csi:
            if (o >= 0x20 && o <= 0x3F) return;
            etat_ = etat::repos;
            if (o >= 0x40 && o <= 0x7E) return;
            return octet(o, sortie);

        case etat::queue_chaine:
            if (o == 0x07) {
                etat_ = etat::repos;
            } else if (o == 0x1B) {
                etat_ = etat::queue_chaine_echap;
            } else if (o < 0x20) {
                etat_ = etat::repos;
                return octet(o, sortie);
            }
            return;

        case etat::queue_chaine_echap:
            etat_ = etat::repos;
            if (o == '\\') return;
            etat_ = etat::echap;
            return octet(o, sortie);
    }
}

void decodeur_touches::oublie_reponses() {
    const std::size_t n = en_cours_ > nreponses_ ? en_cours_ - nreponses_ : 0;
    for (std::size_t i = 0; i < n; ++i) reponses_[i] = reponses_[nreponses_ + i];
    nreponses_ = 0;
    en_cours_ = n;
}

void decodeur_touches::commence_brut(unsigned char introducteur) {
    en_cours_ = nreponses_;
    deborde_ = false;
    garde(0x1B);
    garde(introducteur);
}

void decodeur_touches::garde(unsigned char o) {
    if (en_cours_ < reponses_.size())
        reponses_[en_cours_++] = static_cast<char>(o);
    else
        deborde_ = true;
}

void decodeur_touches::retient() {
    if (!deborde_) nreponses_ = en_cours_;
    en_cours_ = nreponses_;
    deborde_ = false;
}

// A complete CSI sequence that no key sends: the terminal answering a
// query. Mouse and focus reports are events, dropped with the keys.
bool decodeur_touches::est_reponse(unsigned char finale) const {
    if (prive_) return !(prefixe_ == '<' && (finale == 'M' || finale == 'm'));
    if (intermediaire_) return true;
    switch (finale) {
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case 'H':
        case 'a': case 'b': case 'c': case 'd': case 'P': case 'Q': case 'S': case 'Z':
        case 'u': case '~': case '^': case '$': case '@':
        case 'I': case 'O': case 'M': case 'T':
            return false;
        case 'R':  // "CSI 1;m R" is F3 with modifiers (m from 2); the rest a cursor position
            return nparams_ == 2 && !(params_[0] == 1 && params_[1] >= 2);
        default:
            return true;
    }
}

void decodeur_touches::fin_csi(unsigned char finale, touches_decodees& sortie) {
    const int p0 = nparams_ >= 1 ? params_[0] : 0;
    // "CSI 1;m X" carries the modifiers second; a few terminals send "CSI m X".
    int mods = modificateurs(nparams_ >= 2 ? params_[1] : p0);
    if (alt_) mods |= mod_alt;
    if (const uint16_t t = touche_finale(finale, mods, mod_maj)) return sortie.ajoute(t);  // rxvt: a–d Shift
    switch (finale) {
        case 'Z': return sortie.ajoute(0x0F00);  // Shift-Tab
        case 'u': return sortie.ajoute(caractere_modifie(p0, mods));
        case '~': case '^': case '$': case '@': break;
        default: return;  // focus reports, keypad centre, answers: nothing
    }
    // "CSI n ~" keys; rxvt marks Ctrl with '^', Shift with '$', both with '@'.
    mods = modificateurs(nparams_ >= 2 ? params_[1] : 0);
    if (alt_) mods |= mod_alt;
    if (finale == '^' || finale == '@') mods |= mod_ctrl;
    if (finale == '$' || finale == '@') mods |= mod_maj;
    switch (p0) {
        case 1: case 7: return sortie.ajoute(deplacement(debut, mods));
        case 2: return sortie.ajoute(deplacement(inser, mods));
        case 3: return sortie.ajoute(deplacement(suppr, mods));
        case 4: case 8: return sortie.ajoute(deplacement(fin, mods));
        case 5: return sortie.ajoute(deplacement(page_haut, mods));
        case 6: return sortie.ajoute(deplacement(page_bas, mods));
        case 27:  // xterm modifyOtherKeys: CSI 27;m;k~
            if (nparams_ >= 3) sortie.ajoute(caractere_modifie(params_[2], mods));
            return;
        default: break;
    }
    if (const int n = fonction_tilde(p0)) return sortie.ajoute(fonction(n, mods));
    if (const int n = fonction_maj_tilde(p0)) return sortie.ajoute(fonction(n, mods | mod_maj));
}

void decodeur_touches::fin_ss3(unsigned char finale, touches_decodees& sortie) {
    // Old xterms put the modifiers here: ESC O 2 P is Shift-F1.
    int mods = modificateurs(nparams_ >= 2 ? params_[1] : nparams_ == 1 ? params_[0] : 0);
    if (alt_) mods |= mod_alt;
    if (const uint16_t t = touche_finale(finale, mods, mod_ctrl)) return sortie.ajoute(t);  // rxvt: a–d Ctrl
    switch (finale) {
        case 'M': return sortie.ajoute(touche_entree);  // keypad in application mode
        case 'X': return sortie.ajoute(simple('='));
        default: break;
    }
    if (finale >= 'j' && finale <= 'y') {  // keypad * + , - . / 0–9
        constexpr std::string_view pave = "*+,-./0123456789";
        sortie.ajoute(simple(static_cast<unsigned char>(pave[static_cast<std::size_t>(finale - 'j')])));
    }
}

void decodeur_touches::abandonne(touches_decodees& sortie) {
    const etat queue = etat_ == etat::chaine ? etat::queue_chaine
                       : etat_ == etat::chaine_echap ? etat::queue_chaine_echap
                                                     : etat::queue_csi;
    const bool entamee = reponse_entamee();
    expire(sortie);
    if (entamee) etat_ = queue;
}

void decodeur_touches::expire(touches_decodees& sortie) {
    const bool rien_apres = vide_;  // only "ESC [" or "ESC O" came
    switch (etat_) {
        case etat::echap:
            sortie.ajoute(touche_echap);
            break;
        case etat::echap_echap:
            sortie.ajoute(touche_echap);
            sortie.ajoute(touche_echap);
            break;
        case etat::csi:
        case etat::ss3:
            if (rien_apres) {  // Alt-[ or Alt-O, typed
                if (alt_) sortie.ajoute(touche_echap);
                sortie.ajoute(touche_alt(etat_ == etat::csi ? '[' : 'o'));
            }
            break;
        case etat::chaine:
        case etat::chaine_echap:
            // Nothing after the introducer: Alt with that key, typed (and
            // the Escape after it). A string cut off by silence is dropped.
            if (rien_apres) {
                sortie.ajoute(avec_alt(introducteur_));
                if (etat_ == etat::chaine_echap) sortie.ajoute(touche_echap);
            }
            break;
        default:
            break;  // a sequence or a character broken off: dropped
    }
    etat_ = etat::repos;
    alt_ = false;
    vide_ = false;
    apres_silence_ = false;
}

void decodeur_touches::silence(touches_decodees& sortie) {
    switch (etat_) {
        case etat::echap_echap:  // the first Escape was a key; the second may begin an answer
            sortie.ajoute(touche_echap);
            etat_ = etat::echap;
            break;
        case etat::echap:
        case etat::chaine:
            break;
        case etat::csi:
            if (vide_ && alt_) expire(sortie);  // no answer begins with two Escapes
            break;
        case etat::chaine_echap:
            if (vide_) expire(sortie);
            break;
        default:  // SS3, the Linux console's F-keys, mouse reports, characters: keys or events only
            expire(sortie);
            break;
    }
    apres_silence_ = suspendu();
}

// What answers begin with: "ESC [" then a parameter or a private prefix;
// a DCS or an OSC then a digit, a DCS then '>' (XTVERSION's), an APC
// (kitty's) then 'G'. Anything else after a lone Escape or "ESC [" was typed.
bool decodeur_touches::peut_suivre(unsigned char o) const {
    switch (etat_) {
        case etat::echap: return o == '[' || o == 'P' || o == '_' || o == ']' || o == '^';
        case etat::csi: return !vide_ || (o >= 0x30 && o <= 0x3F);
        case etat::chaine:
            return !vide_ || (o >= '0' && o <= '9') || (introducteur_ == '_' && o == 'G') ||
                   (introducteur_ == 'P' && o == '>');
        case etat::chaine_echap: return !vide_;
        default: return true;
    }
}

bool decodeur_touches::reponse_entamee() const {
    switch (etat_) {
        case etat::csi: return !vide_;
        case etat::chaine:
        case etat::chaine_echap: return !vide_;
        default: return false;
    }
}
