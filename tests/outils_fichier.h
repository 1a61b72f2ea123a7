// What the count file tests do to name a file and read one back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "donnees/fichier.h"

// The name the next save or read uses, as the file menu leaves it.
inline void nomme(const std::string& nom) {
    ASSERT_LT(nom.size(), sizeof nomfichier);
    std::memset(nomfichier, 0, sizeof nomfichier);
    std::memcpy(nomfichier, nom.data(), nom.size());
}

inline std::string contenu(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
