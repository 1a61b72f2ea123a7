// Every figure the report writes, in each of its forms, goes through here:
// one rounding and one decimal mark per form, each result a value of its
// own (no buffer shared between calls, however many figures a line holds).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// A figure as text, room for any double at any precision the report uses.
class chiffre {
  public:
    const char* c_str() const { return t_.data(); }
    operator std::string_view() const { return t_.data(); }

  private:
    friend chiffre nombre(double v, int chiffres, char decimale);
    friend chiffre mot(std::string_view m);
    std::array<char, 40> t_{};
};

// "%.*g" of `chiffres` significant digits, the decimal point written `decimale`.
chiffre nombre(double v, int chiffres, char decimale);
// Words that stand for a figure ("non calculable"), cut to the room.
chiffre mot(std::string_view m);

// For the people's forms (text, page, pictures): 6 digits, decimal comma;
// "non calculable" when undefined.
inline constexpr int chiffres_lecture = 6;
inline constexpr std::string_view non_calculable = "non calculable";
chiffre fr(double v);
chiffre fr(const std::optional<double>& v);

// For the CSV forms: 10 digits, the form's decimal mark.
inline constexpr int chiffres_tableur = 10;
