// Names of parameterised test cases: gtest takes letters, digits and
// underscores only, and without a name it prints the parameter's bytes,
// pointers included, which change from one build to the next.
#pragma once

#include <cctype>
#include <string>

inline std::string nom_de_cas(const char* texte) {
    std::string nom(texte);
    for (char& c : nom)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return nom;
}
