// The build's gate before embedding, run as the build runs it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "upgrader/package/file_io.h"
#include "upgrader/resources/embedded_resources.h"

namespace upgrader {
namespace {

struct Checked {
  int exitCode = -1;
  std::string errors;
};

// Starts the gate program whose path the build passes as ZEM_CHECK_PACKAGE_BLOBS, with the two
// file paths as its arguments, and allows it 30 seconds. A timeout fails the test, but the exit
// code and standard error that QProcess holds are still returned.
Checked runGate(const std::string& config, const std::string& package) {
  QProcess gate;
  gate.start(QStringLiteral(ZEM_CHECK_PACKAGE_BLOBS),
             {QString::fromStdString(config), QString::fromStdString(package)});
  EXPECT_TRUE(gate.waitForFinished(30000));
  return {gate.exitCode(), gate.readAllStandardError().toStdString()};
}

TEST(CheckPackageBlobsTest, RefusesAPackageWhosePageKeepsItsSumButNotItsDigest) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::string dir = directory.path().toStdString();
  const auto config = FindResource("ZEMRIK_UPDATE_PKG", 137);
  const auto package = FindResource("ZEMRIK_UPDATE_PKG", 138);
  std::vector<std::uint8_t> swapped(package.begin(), package.end());
  // Page 3 of the sample image: two bytes swapped keep its byte sum, so the
  // device's page checksum would still match.
  const std::size_t page3 = 32 + 64 + 4 * 112 + 3 * 512;
  // Checks that the two bytes differ; otherwise the swap would leave the file unchanged and the
  // refusal below would prove nothing.
  ASSERT_NE(swapped[page3], swapped[page3 + 1]);
  std::swap(swapped[page3], swapped[page3 + 1]);
  const FileToWrite files[] = {{dir + "/config.bin", config},
                               {dir + "/package.bin", package},
                               {dir + "/swapped.bin", swapped}};
  ASSERT_FALSE(WriteFilesReplacing(files));

  // The untouched pair has to pass first, so the refusal that follows can come only from the two
  // swapped bytes.
  EXPECT_EQ(runGate(dir + "/config.bin", dir + "/package.bin").exitCode, 0);
  const Checked refused = runGate(dir + "/config.bin", dir + "/swapped.bin");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.errors.find("refused: IC 0: MD5 digest does not match the image"),
            std::string::npos)
      << refused.errors;
  // Passing the temporary directory itself as the package path exercises the gate's refusal of a
  // path that is not a file.
  const Checked missing = runGate(dir + "/config.bin", dir);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.errors.find("it is a directory"), std::string::npos) << missing.errors;
}

}  // namespace
}  // namespace upgrader
