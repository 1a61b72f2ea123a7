// Keyboard decoding: the bytes a terminal sends (xterm, VT220, rxvt and the
// Linux console) turned into BIOS key codes. No I/O and no clock here: the
// caller feeds bytes as they come and calls expire() once no byte has come
// for delai_echappement_ms while suspendu() holds, which tells a lone Escape
// from the start of a sequence. The table of keys is in TOUCHES.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A lone Escape is told from a sequence by this silence: the bytes of one
// key arrive together, even over a slow link, well within it.
inline constexpr int delai_echappement_ms = 25;

// Keys completed by one step of the decoder, in order.
struct touches_decodees {
    std::array<uint16_t, 4> codes{};
    int n = 0;
    void ajoute(uint16_t c) {
        if (c != 0 && n < static_cast<int>(codes.size())) codes[static_cast<std::size_t>(n++)] = c;
    }
};

class decodeur_touches {
public:
    // One byte from the terminal; the keys it completes go to sortie.
    void octet(unsigned char o, touches_decodees& sortie);
    // True while bytes wait for the rest of a key.
    bool suspendu() const { return etat_ != etat::repos; }
    // Nothing more came: what waits is final (a lone Escape, Alt-[ …).
    void expire(touches_decodees& sortie);

    // The silence of delai_echappement_ms, while the terminal's answer to a
    // question may still be on its way (it can come in pieces, over ssh):
    // what no answer begins with is final now, as at expire; the rest (an
    // Escape, "ESC [", "ESC P", "ESC _", "ESC ]" alone, or an answer begun)
    // waits for the next byte. A byte that cannot go on from there makes
    // what waited final before it is decoded; expire still ends the wait.
    void silence(touches_decodees& sortie);
    // True once silence has held what waits, until the next byte.
    bool apres_silence() const { return apres_silence_; }
    // True while what waits is surely no key typed alone: parameters after
    // "ESC [", or a string begun. An answer cut there is awaited longer.
    bool reponse_entamee() const;
    // The end of the wait for an answer that silence held: as expire, but
    // an answer begun is given up, and the rest of it, if it comes late,
    // is swallowed (up to the final byte of a CSI, the end of a string),
    // not typed. Any other byte ends this and is a key; so does expire,
    // which the caller makes when the rest is too late to come.
    void abandonne(touches_decodees& sortie);
    // True while the rest of an answer given up is swallowed.
    bool en_queue() const {
        return etat_ == etat::queue_csi || etat_ == etat::queue_chaine || etat_ == etat::queue_chaine_echap;
    }

    // The terminal's answers to queries (reports such as CSI ? 62;4 c, and
    // whole OSC, DCS, APC and PM strings), as they came, one after the
    // other; never keys. An answer that no longer fits is dropped whole.
    std::string_view reponses() const { return {reponses_.data(), nreponses_}; }
    // Forgets the answers kept; one still coming stays on its way.
    void oublie_reponses();
    static constexpr std::size_t taille_reponses = 4096;

private:
    enum class etat {
        repos, echap, echap_echap, csi, ss3, csi_crochet, souris, utf8, chaine, chaine_echap,
        queue_csi, queue_chaine, queue_chaine_echap,  // the rest of an answer given up
    };

    void recommence(unsigned char o, touches_decodees& sortie);
    void fin_csi(unsigned char finale, touches_decodees& sortie);
    void fin_ss3(unsigned char finale, touches_decodees& sortie);
    bool est_reponse(unsigned char finale) const;
    void commence_brut(unsigned char introducteur);
    void garde(unsigned char o);
    void retient();  // the sequence in progress is an answer
    bool peut_suivre(unsigned char o) const;  // o goes on from what silence held

    etat etat_ = etat::repos;
    bool alt_ = false;       // the sequence came after an extra Escape (Alt)
    std::array<int, 4> params_{};
    int nparams_ = 0;
    bool prive_ = false;     // a '<', '=', '>' or '?' parameter prefix: a report, not a key
    bool intermediaire_ = false;
    bool vide_ = false;      // nothing yet after "ESC [" or "ESC O"
    int souris_reste_ = 0;   // bytes of an X10 mouse report still to swallow
    char32_t utf8_ = 0;
    int utf8_reste_ = 0;
    char32_t utf8_min_ = 0;
    char prefixe_ = 0;       // the first private prefix byte
    unsigned char introducteur_ = 0;  // ']', 'P', '_' or '^' of the string in progress
    // Answers kept, then the bytes of the sequence in progress, from en_cours_.
    std::array<char, taille_reponses> reponses_{};
    std::size_t nreponses_ = 0, en_cours_ = 0;
    bool deborde_ = false;   // the sequence in progress does not fit
    bool apres_silence_ = false;
};
