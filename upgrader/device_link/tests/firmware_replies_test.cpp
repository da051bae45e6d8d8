/*
 * Tests the reply decoders ParseFirmwareReply, ParseFirmwareString, IsAllUpdatedReply and
 * ParsePageChecksum. Replies are built as 65-byte buffers whose fields start at byte 5. Each test
 * checks the decoded values and also what a short or mismatched buffer gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upgrader/device_link/FirmwareReplies.h"

namespace upgrader {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes a 65-byte reply with byte 1 set to 0xA5 and the given bytes copied from index 5; the rest
// stay zero.
Bytes Reply(std::initializer_list<std::uint8_t> fromByte5) {
  Bytes reply(65, 0);
  reply[1] = 0xA5;
  std::copy(fromByte5.begin(), fromByte5.end(), reply.begin() + 5);
  return reply;
}

struct ReplyCase {
  Bytes reply;
  std::uint16_t updateId, version, subVersion;
  float protocol;
};

TEST(FirmwareReply, DecodesBigEndianFieldsAndTheProtocolWord) {
  // Bytes 5-6 give the update id, 7-8 the version and 9-10 the sub-version, high byte first. The
  // expected values show that a 0xFFFF version and sub-version read as 0, and that only the word
  // 0x0235 at bytes 13-14 yields protocol 2.0.
  const std::vector<ReplyCase> cases = {
      {Reply({0x03, 0x06, 0x01, 0x24, 0x00, 0x02, 0x00, 0x00, 0x02, 0x35}), 0x306, 0x124, 2, 2.0F},
      {Reply({0x03, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x36}), 0x306, 0, 0, 1.0F},
      {Reply({0x12, 0x34, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), 0x1234, 0x100, 0, 1.0F},
      {Bytes{0x00, 0xA5, 0xE1}, 0, 0, 0, 1.0F},  // a short reply reads as zeros
  };
  for (const ReplyCase& c : cases) {
    const DeviceFirmwareInfo info = ParseFirmwareReply(c.reply);
    EXPECT_EQ(info.updateId, c.updateId);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.subVersion, c.subVersion);
    EXPECT_EQ(info.protocolVersion, c.protocol);
  }
}

TEST(FirmwareString, EachIcTakesEightBytesAfterTheDescriptorHeader) {
  // Length 18 and type 0x03 form the two-byte header; the 16 bytes after it hold two ICs of eight
  // bytes each.
  Bytes descriptor{18, 0x03};
  for (std::uint8_t i = 0; i < 16; ++i) descriptor.push_back(i);
  std::vector<DeviceFirmwareInfo> infos(2);
  infos[1].protocolVersion = 2.0F;

  ParseFirmwareString(descriptor, infos);

  // Bytes 2 and 3 (0x00, 0x01) give the first update id, high byte first.
  EXPECT_EQ(infos[0].updateId, 0x0001);
  EXPECT_EQ(infos[0].version, 0x0203);
  EXPECT_EQ(infos[0].subVersion, 0x0405);
  EXPECT_EQ(infos[0].spare, 0x0607);
  EXPECT_EQ(infos[1].updateId, 0x0809);
  // ParseFirmwareString does not touch protocolVersion, so the preset 2.0 survives.
  EXPECT_EQ(infos[1].protocolVersion, 2.0F) << "left unchanged";
}

TEST(AllUpdatedReply, OnlyTheExactTextWithoutTheMarkCounts) {
  auto reply = [](std::array<std::uint8_t, 4> mark, std::string text) {
    Bytes bytes(65, 0);
    // The four mark bytes go at index 5 and the text at index 9.
    std::copy(mark.begin(), mark.end(), bytes.begin() + 5);
    std::copy(text.begin(), text.end(), bytes.begin() + 9);
    return bytes;
  };
  EXPECT_TRUE(IsAllUpdatedReply(reply({0, 0, 0, 0}, "ALLUpdateOK.")));
  EXPECT_TRUE(IsAllUpdatedReply(reply({0x1E, 0x05, 0xE1, 0x00}, "ALLUpdateOK.")));
  // A fourth mark byte of 0xFA rejects an otherwise exact reply, and the next two lines show the
  // text match is case-sensitive.
  EXPECT_FALSE(IsAllUpdatedReply(reply({0x1E, 0x05, 0xE1, 0xFA}, "ALLUpdateOK.")));
  EXPECT_FALSE(IsAllUpdatedReply(reply({0, 0, 0, 0}, "ALLUpdateOK!")));
  EXPECT_FALSE(IsAllUpdatedReply(reply({0, 0, 0, 0}, "allupdateok.")));
  EXPECT_FALSE(IsAllUpdatedReply(Bytes(20, 0)));
}

TEST(PageChecksum, IsLittleEndianInBytesFiveToEight) {
  // Bytes 0x31, 0xCB, 0x4C, 0x00 read low byte first give 0x004CCB31; a three-byte reply gives 0.
  EXPECT_EQ(ParsePageChecksum(Reply({0x31, 0xCB, 0x4C, 0x00})), 0x004CCB31u);
  EXPECT_EQ(ParsePageChecksum(Bytes{0, 1, 2}), 0u);
}

}  // namespace
}  // namespace upgrader
