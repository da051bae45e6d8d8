// flashory-pack: builds the configuration (id 137) and update package (id 138)
// resources of the upgrader, or the package file that holds both, from a
// model description and firmware images.

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/build_settings.h"
#include "platform/command_line.h"
#include "tools/flashory-pack/model_description.h"
#include "upgrader/package/file_io.h"
#include "upgrader/package/package_builder.h"
#include "upgrader/package/package_file.h"

namespace {

// The %04X here is filled with the build's vendor id by PackCommandLine; any other percent sign in
// this text would also be read by snprintf as a conversion.
constexpr char kEpilog[] = R"(Resource 137 (--config-out), 131072 bytes: 32 bytes 0x55, the 412-byte
configuration record, zeros. Resource 138 (--package-out): 32 bytes 0x56, one
IC image per IC back to back, zeros up to --package-size (default: no padding,
201 bytes at least). The package file (--out) holds both: a 64-byte header
("ZEMRIKPK", format 1, the two lengths, the MD5 digest of the rest), then
resource 137, then resource 138. Give --config-out and --package-out, or
--out, or all three. Outputs are written to temporary files first and renamed
into place together, so a failure leaves every old output as it was. Give one
--firmware image per [ic] section of the model, in the same order.

Each IC image is a 64-byte header (update id, version, image size, page size,
base address, final page offset, checksum total, show-sub-version flag), the
table of page checksums, the firmware image and the MD5 digest of everything
before it. The configuration record takes the model name, the ids, and per IC
the image size, update id, version and sub-version, page count and
show-sub-version flag.

Page checksum rule: the checksum of a flash page is the sum of its bytes, each
taken as an unsigned number, modulo 2^32. The checksum total is the sum of the
page checksums modulo 2^32.

Model description (text; '#' starts a comment line):
  model = qxd51836                  window caption, at most 127 UTF-16 units
  normal-mode-id = maker:0x0137     vendor:product, up to three lines; "maker"
                                    is the build's vendor id (0x%04X)
  update-mode-id = 0x1234:0x5678    optional extra boot-loader id
  [ic]                              one section per IC (1 to 8)
  update-id = 0x306                 16-bit id the IC reports in its boot loader
  version = 0x0124                  major in the high byte, minor in the low
  sub-version = 0                   optional
  page-size = 512                   a multiple of 64
  base-address = 0                  optional flash address of the image start
  final-page = 20                   index of the page written last
  show-sub-version = 0              optional, 0 or 1

Input is refused with a message when it is inconsistent: page size not a
positive multiple of 64, an image that is not a whole number of pages, a final
page outside the image, repeated update ids, a count of images that differs from
the count of ICs, more than 65535 pages in all, and the like.
)";

command_line::Program PackCommandLine() {
  // %04X expands to between four and eight hex digits, so the eight spare bytes cover the widest
  // unsigned value; snprintf truncates rather than overruns if the text grows.
  char epilog[sizeof kEpilog + 8];
  std::snprintf(epilog, sizeof epilog, kEpilog, settings::MakerVendorId);
  using command_line::Value;
  command_line::Program program;
  program.name = "flashory-pack";
  program.summary =
      "Builds the two resources of type ZEMRIK_UPDATE_PKG that the upgrader "
      "embeds,\nfrom a model description and one firmware image per IC.";
  program.options = {
      {"model", Value::Required, "FILE", "The model description (needed)."},
      {"firmware", Value::Required, "FILE", "A firmware image, once per IC in order (needed)."},
      {"config-out", Value::Required, "FILE", "Where resource 137, the configuration, goes."},
      {"package-out", Value::Required, "FILE", "Where resource 138, the update package, goes."},
      {"out", Value::Required, "FILE",
       "Where the package file goes: both resources in one file, for --package FILE of "
       "flashory and flashory-cli."},
      {"package-size", Value::Required, "BYTES", "Pad the package with zeros to this size."}};
  program.epilog = epilog;
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::Program commandLine = PackCommandLine();
  // When Parse yields no arguments (help, a bad option and the like), main exits with the code
  // Parse chose.
  const command_line::Outcome outcome = command_line::Parse(commandLine, argc, argv);
  if (!outcome.arguments) return outcome.exitCode;
  const command_line::Arguments& arguments = *outcome.arguments;
  const std::string modelPath = arguments.ValueOf("model").value_or("");
  const std::vector<std::string> firmwarePaths = arguments.ValuesOf("firmware");
  const std::string configOut = arguments.ValueOf("config-out").value_or("");
  const std::string packageOut = arguments.ValueOf("package-out").value_or("");
  std::optional<std::size_t> packageSize;
  if (const auto value = arguments.ValueOf("package-size")) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal, so "4096" and "0x1000" give the
    // same size.
    const unsigned long long size = std::strtoull(value->c_str(), &end, 0);
    // These checks are needed because strtoull accepts "-1" by wrapping it to a huge value, and
    // for an empty string it leaves end at the terminator, which would read as 0.
    if (value->empty() || (*value)[0] == '-' || *end != '\0')
      return command_line::Refuse(commandLine, "bad --package-size " + *value);
    packageSize = static_cast<std::size_t>(size);
  }
  const std::string fileOut = arguments.ValueOf("out").value_or("");
  if (modelPath.empty() || firmwarePaths.empty()) {
    return command_line::Refuse(commandLine, "--model and --firmware are needed");
  }
  // Refused: exactly one of --config-out and --package-out, or neither of them and no --out; the
  // pair alone, --out alone, or all three pass.
  if (configOut.empty() != packageOut.empty() || (configOut.empty() && fileOut.empty())) {
    return command_line::Refuse(commandLine,
                                "--config-out and --package-out together, or --out, are needed");
  }
  // Two outputs on one path would leave only the last one written.
  const std::string outputs[] = {configOut, packageOut, fileOut};
  // Each of the three pairs is checked once; SameFilePath is asked only when both paths are given,
  // so unused outputs never collide as empty strings.
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i].empty() && !outputs[j].empty() &&
          upgrader::SameFilePath(outputs[i], outputs[j])) {
        return command_line::Refuse(commandLine, "two outputs name the same file " + outputs[j]);
      }
    }
  }

  const upgrader::FileRead modelText = upgrader::ReadWholeFile(modelPath);
  // A read failure goes through Refuse with the reader's message, whereas a parse error below
  // prints the "line N" message prefixed with the model path and exits with 1.
  if (!modelText.bytes) return command_line::Refuse(commandLine, modelText.error);
  auto parsed = flashory_pack::ParseModelDescription(
      std::string_view(reinterpret_cast<const char*>(modelText.bytes->data()),
                       modelText.bytes->size()),
      settings::MakerVendorId);
  if (!parsed.model) {
    std::fprintf(stderr, "flashory-pack: %s: %s\n", modelPath.c_str(), parsed.error.c_str());
    return 1;
  }
  // The images keep their command-line order, which is the order BuildBlobs pairs them with the
  // [ic] sections.
  std::vector<std::vector<std::uint8_t>> firmwares;
  for (const std::string& path : firmwarePaths) {
    upgrader::FileRead firmware = upgrader::ReadWholeFile(path);
    if (!firmware.bytes) return command_line::Refuse(commandLine, firmware.error);
    firmwares.push_back(std::move(*firmware.bytes));
  }
  // BuildBlobs checks the images against the model and applies the optional padding; when it
  // refuses, nothing has been written yet.
  auto built = upgrader::BuildBlobs(*parsed.model, firmwares, packageSize);
  if (!built.blobs) {
    std::fprintf(stderr, "flashory-pack: refused: %s\n", built.error.c_str());
    return 1;
  }
  // packageFile is declared at function scope so its bytes stay alive until WriteFilesReplacing
  // returns.
  std::vector<std::uint8_t> packageFile;
  std::vector<upgrader::FileToWrite> files;
  // By the check above, configOut and packageOut are both set or both empty here.
  if (!configOut.empty()) {
    files.push_back({configOut, built.blobs->configResource});
    files.push_back({packageOut, built.blobs->packageResource});
  }
  if (!fileOut.empty()) {
    packageFile =
        upgrader::SerializePackageFile(built.blobs->configResource, built.blobs->packageResource);
    files.push_back({fileOut, packageFile});
  }
  // All outputs go through one call, so the temporary-file-and-rename step covers them together.
  if (const std::optional<std::string> error = upgrader::WriteFilesReplacing(files)) {
    std::fprintf(stderr, "flashory-pack: %s\n", error->c_str());
    return 1;
  }
  const auto& config = built.blobs->config;
  // The summary is printed only after every file is in place: one header line, then one line per
  // IC.
  std::printf("%s: %u IC(s), package %zu bytes\n", parsed.model->modelName.c_str(), config.icCount,
              built.blobs->packageResource.size());
  for (std::uint32_t i = 0; i < config.icCount; ++i) {
    // The version prints as hex, then a dot, then the decimal sub-version; version 0x0124 with
    // sub-version 0 prints as 0x0124.0.
    std::printf(
        "  IC %u: update id 0x%X, version 0x%04X.%u, %u pages, image %u bytes, "
        "checksum total 0x%08X\n",
        i, config.icUpdateId[i], config.icVersion[i].version, config.icVersion[i].subVersion,
        config.icPageCount[i], config.icImageSize[i], built.blobs->checksumTotals[i]);
  }
  return 0;
}
