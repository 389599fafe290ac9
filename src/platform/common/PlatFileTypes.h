// Directory listings and open files as every system's file layer keeps them;
// platform only. Each system adds its own state and does the reading.
#pragma once
#include <cstdint>
#include <string>

// The system's own state of a listing (a DIR*, a find handle...).
struct PlatDirSystem;

struct PlatDirListing {
    PlatDirSystem* system = nullptr;
    std::string name; // the entry the listing stands on
    bool isDirectory = false;
    int64_t size = 0;
};

struct PlatFile {
    intptr_t handle = -1; // the system's descriptor or handle
    int64_t size = 0;     // fixed when the file was opened
    int64_t pos = 0;
};

// Reads up to `count` bytes at `offset` of the open file into `to`: the count
// read, 0 at the end, -1 on an error. Each system implements it.
int64_t PlatFileReadAt(const PlatFile* file, char* to, int64_t count, int64_t offset);
