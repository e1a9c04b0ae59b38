// Finding the pictures of a project that are no longer where it says (its folder was moved,
// or copied to another machine) in folders the user names: first where the same relative
// layout puts them, then anywhere below a folder by the file's name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace moravel::project {

// Positions of the pictures whose names reach no file.
std::vector<std::size_t> missingPictures(const std::vector<std::string>& pictures);

struct Relinking {
  std::vector<std::string> pictures;      // the list, with every picture found under its new name
  std::size_t relinked = 0;               // how many were found
  std::vector<std::string> stillMissing;  // those not found, under their old names, in list order
};

// Bounds of the search by name: entries looked at below each folder, and folder depth. A
// search that reaches them stops there (a folder such as "/" is not walked whole).
struct SearchLimits {
  std::size_t maxEntries = 200000;
  int maxDepth = 12;
};

// Looks for every missing picture in folders, in the order given. For each folder, first the
// longest tail of the picture's old path that exists below it ("/old/trip/day1/a.jpg" is
// tried as FOLDER/trip/day1/a.jpg, then FOLDER/day1/a.jpg, then FOLDER/a.jpg); when no folder
// has it so, the first file of that name below any folder (folders walked in name order,
// symbolic links to folders not followed). Pictures that are there stay as they are.
Relinking relinkMissingPictures(const std::vector<std::string>& pictures, const std::vector<std::string>& folders,
                                const SearchLimits& limits = {});

}  // namespace moravel::project
