// What may stand at a name only the installation writes: each thing planted there, and what must
// become of it (a folder, empty or not, is set aside with what it holds; a pipe or a link goes,
// nothing it leads to touched).
#pragma once

#include <common/Cabinets.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct stChosePlantee
{
    const char* pszNom;
    std::function<void(const std::string&)> plante;
    // Set aside, with this tree; else gone.
    bool bDossier;
    std::map<std::string, std::vector<uint8_t>> contenu;
};

// sDehors: the folder the link leads to, outside the device.
inline std::vector<stChosePlantee> ChosesPlantees(const std::string& sDehors)
{
    return {
        {"an empty folder",
         [](const std::string& s) { std::filesystem::create_directory(s); },
         true,
         {}},
        {"a folder with a file",
         [](const std::string& s) { Ecrit(s + "/f", {'f'}); },
         true,
         {{"f", {'f'}}}},
        {"a pipe", [](const std::string& s) { ASSERT_EQ(mkfifo(s.c_str(), 0600), 0); }, false, {}},
        {"a link to a folder",
         [sDehors](const std::string& s) { std::filesystem::create_directory_symlink(sDehors, s); },
         false,
         {}},
    };
}
