// A fresh current directory for a test, removed afterwards: the browser
// lists it and the file menu saves into it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline void fichier(const std::string& nom, const std::string& octets = "x") {
    std::ofstream(nom, std::ios::binary) << octets;
}

inline std::string contenu(const std::string& nom) {
    std::ifstream f(nom, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs f in a child process as a user without privileges (root may write
// and read everything): the checks made there count as this test's.
template <class F>
void sans_privileges(F f) {
    std::fflush(stdout);
    const pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        f();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(p, &statut, 0), p);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0) << "the checks made without privileges failed";
}

class DansUnRepertoire : public ::testing::Test {
protected:
    void SetUp() override {
        // Under /tmp, so that a user without privileges reaches it.
        char modele[] = "/tmp/vorande-test-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        rep_ = modele;
        std::filesystem::permissions(rep_, std::filesystem::perms(0755));
        retour_ = std::filesystem::current_path();
        std::filesystem::current_path(rep_);
    }
    void TearDown() override {
        std::filesystem::current_path(retour_);
        // First, so that its owner may list it again.
        std::filesystem::permissions(rep_, std::filesystem::perms(0755));
        for (const auto& e : std::filesystem::recursive_directory_iterator(rep_))
            if (e.is_directory() && !e.is_symlink()) std::filesystem::permissions(e.path(), std::filesystem::perms(0755));
        std::filesystem::remove_all(rep_);
    }
    std::filesystem::path rep_, retour_;
};
