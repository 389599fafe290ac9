// The hostile start-up on what only Windows holds: every asset, and a pack
// of them, held open by another process without any sharing while the game
// starts, each of which must fail to load silently, as a FIFO does
// elsewhere; and roots of folder links that loop, branch or reach the root.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "HostileStart.h"

namespace {

// Handles held on the root's files until the test ends.
std::vector<HANDLE> Held;

// Holds `path` open sharing nothing.
void Hold(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
    Held.push_back(h);
}

class Hostile : public ::testing::TestWithParam<hostile::Case> {
  protected:
    void TearDown() override {
        for (HANDLE h : Held) CloseHandle(h);
        Held.clear();
    }
};

TEST_P(Hostile, StartsKillsAndEndsWithinOneGibibyte) {
    hostile::ExpectStartsKillsAndEnds(GetParam());
}

const hostile::Case Cases[] = {
    {"held", "every asset held open without sharing",
     [](const std::string& root) {
         for (const std::string& name : hostile::ImageNames) {
             hostile::fs::create_directories(hostile::fs::path(root + "/" + name).parent_path());
             hostile::WriteSolidPng(root + "/" + name, 64, 32);
             Hold(root + "/" + name);
         }
         for (const std::string& name : hostile::EffectNames) {
             hostile::Put(root, name, MakeWav({1, 1, 22050, 8}, std::string(2205, '\x90')));
             Hold(root + "/" + name);
         }
         hostile::Put(root, hostile::MusicName, hostile::SilentOgg(8000, 8000, 9));
         Hold(root + "/" + hostile::MusicName);
     },
     0},
    {"held_pack", "a pack of every asset held open without sharing",
     [](const std::string& root) {
         std::vector<ZipItem> entries;
         for (const std::string& name : hostile::AssetNames())
             entries.push_back({name, "not what the game needs", true});
         MakeZip(root + "/held.zip", entries);
         Hold(root + "/held.zip");
     },
     1},
};

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.name); });

// Roots of folder links, which wine cannot make: the build machine made them
// (HostLinkTree.cmake) in VREM_LINK_TREE, each in the folder named as its case.
class LinkedHostile : public ::testing::TestWithParam<hostile::Case> {};

TEST_P(LinkedHostile, StartsKillsAndEndsWithinOneGibibyte) {
    hostile::ExpectStartsKillsAndEndsOn(VREM_LINK_TREE "/" + std::string(GetParam().name),
                                        GetParam());
}

const hostile::Case LinkedCases[] = {
    {"branches", "24 levels of folders, each holding two links to the next", nullptr, 1},
    {"loops", "links to an ancestor, to their own folder and between two folders", nullptr, 1},
    {"to_root", "a link to the file system's root", nullptr, 1},
};

INSTANTIATE_TEST_SUITE_P(Inputs, LinkedHostile, ::testing::ValuesIn(LinkedCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
