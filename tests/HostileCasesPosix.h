// Hostile data roots that only POSIX systems hold: FIFOs, devices and
// symbolic links, laid over the game's real data like the portable ones.
#pragma once
#include <sys/stat.h>

#include "HostileCases.h"

namespace hostile {

// Makes `root`/`name` a symbolic link to `target`.
inline void Link(const std::string& root, const std::string& name, const std::string& target) {
    // Relative targets resolve from the link's own folder; create_symlink throws if `path` already
    // exists.
    const fs::path path = fs::path(root) / name;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
}

inline const std::vector<Case>& PosixCases() {
    static const std::vector<Case> cases = {
        {"fifo", "a FIFO as every asset",
         [](const std::string& root) {
             for (const std::string& name : AssetNames()) {
                 const fs::path path = fs::path(root) / name;
                 fs::create_directories(path.parent_path());
                 // Opening a FIFO to read blocks until some process opens it to write, and no case
                 // here ever does.
                 if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
             }
         },
         0},
        {"dev_zero", "/dev/zero linked in as every asset",
         [](const std::string& root) {
             // Reading any asset then yields zeros without end.
             for (const std::string& name : AssetNames()) Link(root, name, "/dev/zero");
         },
         0},
        {"link_tree", "24 levels of folders, each holding two links to the next",
         [](const std::string& root) {
             // Each levelN folder holds a file and links a and b to levelN+1; following both at
             // every level reaches level24 by 2^24 = 16777216 distinct paths.
             for (int level = 0; level < 24; level++) {
                 const std::string dir = "level" + std::to_string(level);
                 Put(root, dir + "/file.txt", "x");
                 for (const char* link : {"a", "b"})
                     Link(root, dir + "/" + link, "../level" + std::to_string(level + 1));
             }
             // The last level has no links, ending the chain, and its existence keeps level23's
             // two links from dangling.
             Put(root, "level24/file.txt", "x");
         },
         1},
        {"link_to_root", "a link to the file system's root",
         [](const std::string& root) { Link(root, "everything", "/"); }, 1},
    };
    return cases;
}

} // namespace hostile
