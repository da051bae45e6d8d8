/*
 * Tests the package file round trip, its refusals and the file helpers it relies on. A one-IC
 * sample from BuildBlobs is serialized, parsed back and compared with the built record. Copies of
 * the good file, each spoiled one way, must be refused with a distinctive piece of error text.
 * Reading from disk must name the path for a directory or a missing file. A multi-file write that
 * fails must leave the earlier file's old content in place.
 */
#include "upgrader/package/package_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "upgrader/package/file_io.h"
#include "upgrader/package/package_builder.h"

namespace upgrader {
namespace {

// One IC with 512-byte pages, 6 pages of firmware (3072 bytes) and final page 2. Bytes step by 31,
// so the pages differ.
Blobs sampleBlobs() {
  ModelDescription model;
  model.modelName = "qxd51836";
  model.normalModeIds = {{0x2F24, 0x0137}};
  IcDescription ic;
  ic.updateId = 0x306;
  ic.version = 0x0124;
  ic.pageSize = 512;
  ic.finalPage = 2;
  model.ics = {ic};
  std::vector<std::uint8_t> firmware(512 * 6);
  for (std::size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<std::uint8_t>(i * 31);
  BuildResult built = BuildBlobs(model, {firmware});
  EXPECT_TRUE(built.blobs) << built.error;
  return *built.blobs;
}

TEST(PackageFileTest, WrittenFileReadsBackWithItsRecordAndImages) {
  const Blobs blobs = sampleBlobs();
  const std::vector<std::uint8_t> bytes =
      SerializePackageFile(blobs.configResource, blobs.packageResource);
  // The file is exactly the 64-byte header plus both resources.
  ASSERT_EQ(bytes.size(), 64 + blobs.configResource.size() + blobs.packageResource.size());
  const PackageFileRead read = ParsePackageFile(bytes);
  ASSERT_TRUE(read.file) << read.error;
  EXPECT_EQ(read.file->config, blobs.config);
  EXPECT_EQ(read.file->images[0].size(), blobs.config.icImageSize[0]);
  // The model has one IC, so every slot after the first stays empty after parsing.
  EXPECT_TRUE(read.file->images[1].empty());
  // The lookup finds the resources as the embedded ones are found.
  EXPECT_EQ(read.file->lookup()("ZEMRIK_UPDATE_PKG", 138).size(), blobs.packageResource.size());
  EXPECT_TRUE(read.file->lookup()("OTHER", 138).empty());
}

TEST(PackageFileTest, RefusesDamagedFilesNamingTheFault) {
  const Blobs blobs = sampleBlobs();
  const std::vector<std::uint8_t> good =
      SerializePackageFile(blobs.configResource, blobs.packageResource);
  // An image spoiled before the file was written: the file's own digest is
  // right, the image's is not.
  std::vector<std::uint8_t> spoiledPackage = blobs.packageResource;
  // 32 skips the fill bytes, 64 the image header and 24 the 6-entry page table, so bytes 7 and 8
  // of page 0 are swapped. The page sum is unchanged but the image's MD5 is not, while
  // SerializePackageFile still writes a correct file digest over the spoiled content.
  std::swap(spoiledPackage[32 + 64 + 24 + 7], spoiledPackage[32 + 64 + 24 + 8]);
  const std::vector<std::uint8_t> spoiledImage =
      SerializePackageFile(blobs.configResource, spoiledPackage);
  // 300 bytes is shorter than the 444 the record load needs. Header, sizes and file digest are all
  // correct, so parsing fails only at the record step.
  std::vector<std::uint8_t> shortRecord(300, 0x55);
  const std::vector<std::uint8_t> noRecord =
      SerializePackageFile(shortRecord, blobs.packageResource);

  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* error;
  };
  // Each case is caught at a different step. Byte 8 is the low byte of the version, and byte 5000
  // lies inside the configuration resource, so the sizes still agree and only the file digest
  // catches the flipped bit.
  const Case cases[] = {
      {"empty", [](auto& bytes) { bytes.clear(); }, "shorter than the 64-byte header"},
      {"other file", [](auto& bytes) { bytes[0] = 'X'; }, "not a package file"},
      {"newer format", [](auto& bytes) { bytes[8] = 2; }, "format version 2 is not known"},
      {"cut short", [](auto& bytes) { bytes.pop_back(); }, "its header describes"},
      {"one byte flipped", [](auto& bytes) { bytes[5000] ^= 1; }, "MD5 digest does not match"},
      {"image digest", [&](auto& bytes) { bytes = spoiledImage; },
       "update package: IC 0: MD5 digest does not match the image"},
      {"record too short", [&](auto& bytes) { bytes = noRecord; }, "configuration record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    c.spoil(bytes);
    const PackageFileRead read = ParsePackageFile(bytes);
    EXPECT_FALSE(read.file);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }
}

TEST(PackageFileTest, ReadingNamesTheFileAndNeverThrowsOnADirectory) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::string dir = directory.path().toStdString();
  // ReadWholeFile's message already names the path, and ReadPackageFile passes it through without
  // adding the path again.
  EXPECT_EQ(ReadPackageFile(dir).error, "cannot read " + dir + ": it is a directory");
  EXPECT_EQ(ReadPackageFile(dir + "/none.pkg").error,
            "cannot read " + dir + "/none.pkg: no such file");

  const Blobs blobs = sampleBlobs();
  const std::vector<std::uint8_t> bytes =
      SerializePackageFile(blobs.configResource, blobs.packageResource);
  const std::string path = dir + "/sample.pkg";
  const FileToWrite files[] = {{path, bytes}};
  // WriteFilesReplacing returns error text only on failure, so an empty result means the file was
  // written.
  ASSERT_FALSE(WriteFilesReplacing(files));
  EXPECT_TRUE(ReadPackageFile(path).file);
}

TEST(FileIoTest, FailedWriteLeavesEveryOldFileInPlace) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::string dir = directory.path().toStdString();
  const std::vector<std::uint8_t> oldBytes = {1, 2, 3};
  const std::vector<std::uint8_t> newBytes = {4, 5};
  const FileToWrite old[] = {{dir + "/a.bin", oldBytes}};
  ASSERT_FALSE(WriteFilesReplacing(old));
  // The second file cannot be written (its folder does not exist): the first
  // keeps its old content.
  const FileToWrite both[] = {{dir + "/a.bin", newBytes}, {dir + "/missing/b.bin", newBytes}};
  const std::optional<std::string> error = WriteFilesReplacing(both);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("cannot write " + dir + "/missing/b.bin"), std::string::npos);
  // a.bin still holds {1, 2, 3}, not the new bytes, although it was listed first.
  EXPECT_EQ(*ReadWholeFile(dir + "/a.bin").bytes, oldBytes);
  // A "./" segment still names the same file, and a different name names a different file.
  EXPECT_TRUE(SameFilePath(dir + "/a.bin", dir + "/./a.bin"));
  EXPECT_FALSE(SameFilePath(dir + "/a.bin", dir + "/b.bin"));
}

}  // namespace
}  // namespace upgrader
