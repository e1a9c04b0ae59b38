// Finding a project's moved pictures: the same relative layout first (so two pictures of one
// name in different folders stay apart), then by name, and a list of what stays missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/project/moved_pictures.h"
#include "tests/support/test_paths.h"

namespace moravel::project {
namespace {

namespace fs = std::filesystem;

// Makes the file with its parent folders, writing its own path as content, and returns the path so
// a list can be built from calls.
std::string put(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << path;
  return path;
}

TEST(MovedPictures, FindsThemByLayoutThenByNameAndListsTheRest) {
  const std::string root = testing::scratchDir("moved_pictures");
  const std::string old = root + "/old/holiday";  // never made: the project's folder moved away
  const std::string here = put(root + "/kept/here.jpg");
  const std::string moved = root + "/new";
  put(moved + "/trip/day1/a.jpg");
  put(moved + "/trip/day2/a.jpg");
  put(moved + "/b.png");
  put(moved + "/z/deep/er/c.jpg");
  put(moved + "/x/d.jpg");
  put(moved + "/x/y/d.jpg");
  const std::string other = root + "/other";
  put(other + "/f.gif");

  // Only here exists. day1 and day2 both hold a.jpg, so only their layout tells them apart, and
  // sub/d.jpg has no sub folder to match.
  const std::vector<std::string> pictures = {old + "/trip/day2/a.jpg", here,           old + "/trip/day1/a.jpg",
                                             old + "/b.png",           old + "/c.jpg", old + "/sub/d.jpg",
                                             old + "/e.jpg",           old + "/f.gif", old + "/g.jpg"};
  // Indices come in list order, leaving out the one picture that exists.
  EXPECT_EQ(missingPictures(pictures), (std::vector<std::size_t>{0, 2, 3, 4, 5, 6, 7, 8}));
  const Relinking r = relinkMissingPictures(pictures, {moved, other});
  // Six are found, at indices 0, 2, 3, 4, 5 and 7: c.jpg and d.jpg by name, f.gif in the second
  // folder. e.jpg and g.jpg keep their old paths and are listed in order.
  const std::vector<std::string> expected = {moved + "/trip/day2/a.jpg", here, moved + "/trip/day1/a.jpg",
                                             moved + "/b.png", moved + "/z/deep/er/c.jpg",
                                             moved + "/x/d.jpg",  // the shallowest of its name
                                             old + "/e.jpg", other + "/f.gif", old + "/g.jpg"};
  EXPECT_EQ(r.pictures, expected);
  EXPECT_EQ(r.relinked, 6u);
  EXPECT_EQ(r.stillMissing, (std::vector<std::string>{old + "/e.jpg", old + "/g.jpg"}));
}

// When nothing is missing, nothing changes. With no folders, or only one that does not exist,
// every missing picture stays missing.
TEST(MovedPictures, NothingMissingNothingChangedAndNoFolderNothingFound) {
  const std::string root = testing::scratchDir("moved_pictures_none");
  const std::vector<std::string> present = {put(root + "/a.jpg"), put(root + "/b.jpg")};
  const Relinking same = relinkMissingPictures(present, {root});
  EXPECT_EQ(same.pictures, present);
  EXPECT_EQ(same.relinked, 0u);
  EXPECT_TRUE(same.stillMissing.empty());

  const std::vector<std::string> gone = {root + "/gone/c.jpg"};
  EXPECT_EQ(relinkMissingPictures(gone, {}).stillMissing, gone);
  EXPECT_EQ(relinkMissingPictures(gone, {root + "/no/such/folder"}).stillMissing, gone);
}

// A link back up the tree is not followed, and the walk stops at its bounds.
TEST(MovedPictures, TheSearchByNameStaysWithinItsBounds) {
  const std::string root = testing::scratchDir("moved_pictures_bounds");
  fs::create_directories(root + "/tree/a/b/c");
  // tree/a/loop points back to tree, yet the default search ends and gives the real path three
  // folders down, not one through the link.
  fs::create_directory_symlink(root + "/tree", root + "/tree/a/loop");
  put(root + "/tree/a/b/c/deep.jpg");
  const std::vector<std::string> pictures = {"/elsewhere/deep.jpg"};
  EXPECT_EQ(relinkMissingPictures(pictures, {root + "/tree"}).pictures.front(), root + "/tree/a/b/c/deep.jpg");
  // With the second bound cut to 2, the file three folders below the tree is not found. With the
  // first cut to 3 it is not found either, though a second bound of 12 is deep enough.
  EXPECT_EQ(relinkMissingPictures(pictures, {root + "/tree"}, SearchLimits{200000, 2}).relinked, 0u);
  EXPECT_EQ(relinkMissingPictures(pictures, {root + "/tree"}, SearchLimits{3, 12}).relinked, 0u);
}

}  // namespace
}  // namespace moravel::project
