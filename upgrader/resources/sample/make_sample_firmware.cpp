// Writes the repository's sample firmware image: 57344 bytes (112 pages of
// 512 bytes) of deterministic pseudo-random content whose byte sum is
// 0x004CCB31, the checksum total the sample package is known by. Under the
// byte-sum page checksum rule the page checksums then add up to that total.
//
// Usage: make-sample-firmware OUTPUT

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr std::size_t kImageSize = 57344;
constexpr std::uint32_t kByteSum = 0x004CCB31;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-firmware OUTPUT\n");
    return 2;
  }
  std::vector<std::uint8_t> image(kImageSize);
  std::uint32_t state = 0x51836u;  // xorshift32, fixed seed
  std::uint64_t sum = 0;
  for (auto& byte : image) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state % 176);  // mean close to the target's
    sum += byte;
  }
  // Nudge bytes one step at a time, spread over the image, until the sum is
  // exact.
  std::size_t index = 0;
  while (sum != kByteSum) {
    std::uint8_t& byte = image[index];
    if (sum < kByteSum && byte < 0xFF) {
      ++byte;
      ++sum;
    } else if (sum > kByteSum && byte > 0) {
      --byte;
      --sum;
    }
    index = (index + 7919) % kImageSize;
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  if (!file) {
    std::fprintf(stderr, "make-sample-firmware: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
