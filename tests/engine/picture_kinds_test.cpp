// The table of picture kinds: which files are pictures, which are decoded in the sandboxed
// child process, and the lists that messages show.
#include "engine/picture/picture_kinds.h"

#include <gtest/gtest.h>

#include "engine/picture/picture.h"

namespace moravel {
namespace {

// Each case gives the extension the kind should report, always in lower case even for "a.JPEG" or
// "m.EMF", and whether it decodes in the sandboxed child. A null extension means pictureKindOf
// must return null. That holds for ".psd", for a dot only in a folder name ("/p.d/noext"), for
// ".jpg" as a folder with "x" as the last component, and for the empty path.
TEST(PictureKinds, ByExtensionInAnyLetterCase) {
  const struct {
    const char* path;
    const char* extension;  // null: not a picture
    bool sandboxed;
  } cases[] = {
      {"/p/a.jpg", ".jpg", false},      {"/p/a.JPEG", ".jpeg", false}, {"b.Bmp", ".bmp", false},
      {"/p/i.ico", ".ico", false},      {"/p/m.EMF", ".emf", true},    {"/p/m.wmf", ".wmf", true},
      {"/p/a.png", ".png", false},      {"/p/b.TIFF", ".tiff", false}, {"/p/c.heic", ".heic", true},
      {"/p/a.psd", nullptr, false},     {"/p.d/noext", nullptr, false}, {"/p/.jpg/x", nullptr, false},
      {"/p/d.AVIF", ".avif", true},     {"/p/e.hif", ".hif", true},    {"/p/f.gif", ".gif", false},
      {"", nullptr, false},
  };
  for (const auto& c : cases) {
    const PictureKind* kind = pictureKindOf(c.path);
    if (c.extension == nullptr) {
      EXPECT_EQ(kind, nullptr) << c.path;
    } else {
      // ASSERT ends this test here, so kind is never read through a null pointer.
      ASSERT_NE(kind, nullptr) << c.path;
      EXPECT_STREQ(kind->extension, c.extension);
      EXPECT_EQ(kind->sandboxed, c.sandboxed) << c.path;
    }
  }
}

TEST(PictureKinds, ListsForMessages) {
  // Both strings are compared whole, so the table's order, the ", " separators and the final "or"
  // all count.
  EXPECT_EQ(pictureExtensionList(), ".jpg, .jpeg, .bmp, .ico, .emf, .wmf, .png, .heic, .heif, .hif, .avif, .webp, .gif, .tif or .tiff");
  EXPECT_EQ(pictureKindNames(), "JPEG, BMP, ICO, EMF, WMF, PNG, HEIF, AVIF, WebP, GIF, TIFF");
  for (const PictureKind& kind : pictureKinds()) EXPECT_NE(kind.load, nullptr) << kind.extension;
}

TEST(PictureKinds, AnUnknownKindIsRefusedNamingTheAllowedOnes) {
  try {
    Picture::load("/nowhere/photo.PSD");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    // "/nowhere" does not exist, yet the message is about the extension: the extension is checked
    // before the file is looked for.
    EXPECT_NE(what.find("\".psd\" is not supported"), std::string::npos) << what;
    EXPECT_NE(what.find(pictureExtensionList()), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace moravel
