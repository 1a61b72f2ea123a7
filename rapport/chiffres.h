// Every figure the report writes, in each of its forms, goes through here:
// one rounding and one decimal mark per form, each result a value of its
// own (no buffer shared between calls, however many figures a line holds).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

enum class arrondi;

// A figure as text, room for any double at any precision the report uses.
class chiffre {
  public:
    const char* c_str() const { return t_.data(); }
    operator std::string_view() const { return t_.data(); }

  private:
    friend chiffre nombre(double v, int chiffres, char decimale);
    friend chiffre mot(std::string_view m);
    friend chiffre lecture(double v, arrondi a, bool page);
    std::array<char, 40> t_{};
};

// "%.*g" of `chiffres` significant digits, the decimal point written `decimale`.
chiffre nombre(double v, int chiffres, char decimale);
// Words that stand for a figure ("non calculable"), cut to the room.
chiffre mot(std::string_view m);

// For the people's forms (text, page, pictures): rounded to what the
// figure means, decimal comma, a narrow no-break space between thousands,
// never an exponent; "non calculable" when undefined. The machine forms
// (CSV, JSON) keep every digit.
enum class arrondi {
    mesure,   // means, variances, indices, k, I, c: 3 significant figures; from 1 000 on, whole
    khi2,     // χ² and z: one decimal
    p,        // two significant figures, "< 0,0001" below
    attendu,  // expected counts: two decimals, "< 0,01" below
    entier,   // counts, n, N, degrees of freedom
};
inline constexpr std::string_view non_calculable = "non calculable";
chiffre fr(double v, arrondi a = arrondi::mesure);
chiffre fr(const std::optional<double>& v, arrondi a = arrondi::mesure);
// The same for the page: the minus sign (U+2212), where a hyphen would
// read as a dash and break the line; "<" as HTML's &lt;.
chiffre fr_page(double v, arrondi a = arrondi::mesure);
chiffre fr_page(const std::optional<double>& v, arrondi a = arrondi::mesure);

// A probability after its name: "= 0,33", or "< 0,0001" below what two
// figures show. The page's "<" is HTML's &lt;.
chiffre egalite_p(const std::optional<double>& p, bool page = false);

// The narrow no-break space of French typography (U+202F), between
// thousands, before ; : ! ? and %, and between a number and its unit.
inline constexpr std::string_view espace_fine = "\u202f";

// For the CSV forms: 10 digits, the form's decimal mark.
inline constexpr int chiffres_tableur = 10;
