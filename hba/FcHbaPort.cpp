/*
 * Copies the library's port blocks into a port object and turns its codes into texts. Attributes
 * and counters arrive by separate calls, so a port can hold the first without the second. Speeds
 * are matched bit by bit, states and types by their whole value, and whatever the tables lack
 * reads "Unknown".
 */
#include "hba/FcHbaPort.h"

#include <cstring>
#include <utility>

#include "hba/FieldText.h"
#include "hba/WwnText.h"

namespace hba {

namespace {

// The first bit that is set decides, so the order is the one the texts are chosen in.
constexpr std::pair<std::uint32_t, const char*> kSpeeds[] = {
    {0x8000, "Not Negotiated"},
    {0x20, "16 GB"},
    {0x4, "10 GB"},
    {0x10, "8 GB"},
    {0x8, "4 GB"},
    {0x2, "2 GB"},
    {0x1, "1 GB"},
};

// Code 1, HBA_PORTSTATE_UNKNOWN, has no entry and so falls through to "Unknown".
constexpr std::pair<std::uint32_t, const char*> kStates[] = {
    {2, "Online"},    {3, "Offline"}, {4, "Bypassed"}, {5, "Diagnostics Mode"},
    {6, "Link Down"}, {7, "Error"},   {8, "Loopback"},
};

constexpr std::pair<std::uint32_t, const char*> kTypes[] = {
    {2, "Other"},
    {3, "Not Present"},
    {5, "Fabric"},
    {6, "Public Loop"},
    {7, "FL Port"},
    {8, "Fabric Port"},
    {9, "Fabric expansion port"},
    {10, "Generic Fabric Port"},
    {20, "Private Loop"},
    {21, "Point to Point"},
};

// The array reference lets N follow the table, so entries can be added without touching a count.
template <std::size_t N>
std::string CodeText(const std::pair<std::uint32_t, const char*> (&texts)[N], std::uint32_t code) {
  for (const auto& [value, text] : texts)
    if (value == code) return text;
  return "Unknown";
}

}  // namespace

void FcHbaPort::FillFromAttributes(const HBA_PORTATTRIBUTES& block, std::uint32_t index) {
  // The block is only borrowed: texts and byte arrays are copied, so the port does not depend on
  // it afterwards. The counters are left alone.
  std::memcpy(portWwn, block.PortWWN.wwn, sizeof portWwn);
  portFcId = block.PortFcId;
  portType = block.PortType;
  portState = block.PortState;
  symbolicName = FieldText(block.PortSymbolicName);
  osDeviceName = FieldText(block.OSDeviceName);
  supportedSpeed = block.PortSupportedSpeed;
  speed = block.PortSpeed;
  maxFrameSize = block.PortMaxFrameSize;
  std::memcpy(fabricName, block.FabricName.wwn, sizeof fabricName);
  std::memcpy(activeFc4Types, block.PortActiveFc4Types.bits, sizeof activeFc4Types);
  std::memcpy(supportedFc4Types, block.PortSupportedFc4Types.bits, sizeof supportedFc4Types);
  // The block carries no index of its own, so the caller passes the one it asked the library for.
  portIndex = index;
}

void FcHbaPort::UpdateStatistics(const HBA_PORTSTATISTICS& block) {
  // This order fixes what each position in Statistics() means: 0 is SecondsSinceLastReset, 14 is
  // InvalidCRCCount. It has to match what readers of the array expect.
  const std::int64_t values[kPortStatisticsCount] = {block.SecondsSinceLastReset,
                                                     block.TxFrames,
                                                     block.TxWords,
                                                     block.RxFrames,
                                                     block.RxWords,
                                                     block.LIPCount,
                                                     block.NOSCount,
                                                     block.ErrorFrames,
                                                     block.DumpedFrames,
                                                     block.LinkFailureCount,
                                                     block.LossOfSyncCount,
                                                     block.LossOfSignalCount,
                                                     block.PrimitiveSeqProtocolErrCount,
                                                     block.InvalidTxWordCount,
                                                     block.InvalidCRCCount};
  // If TxFrames was 500 and the new block says -1, it stays 500; on a new port it stays 0, which
  // looks the same as a real zero.
  for (int i = 0; i < kPortStatisticsCount; ++i)
    if (values[i] != -1) statistics[i] = values[i];
}

// Fills fixed values without any library call: the texts become "Online", "Fabric" and "10 GB",
// and the counters run from 1 to 15. The FC-4 type arrays keep what they had.
void FcHbaPort::FillSample(std::uint32_t index) {
  std::memset(portWwn, 250, sizeof portWwn);
  std::memset(fabricName, 251, sizeof fabricName);
  portFcId = 99;
  portType = 5;
  portState = 2;
  symbolicName = "ACME FC Port";
  osDeviceName = "ACME OS Device";
  supportedSpeed = 4;
  speed = 4;
  maxFrameSize = 1024;
  portIndex = index;
  for (int i = 0; i < kPortStatisticsCount; ++i) statistics[i] = i + 1;
}

std::string FcHbaPort::PortWwnText() const {
  return WwnText(portWwn);
}

std::string FcHbaPort::FabricNameText() const {
  return WwnText(fabricName);
}

std::string FcHbaPort::SpeedText(std::uint32_t speedBits) {
  // A mask may have several bits set, and table order decides, not bit value: 0x3 gives "2 GB",
  // and 0x14 gives "10 GB" because 0x4 is listed before 0x10. 0 matches nothing.
  for (const auto& [bit, text] : kSpeeds)
    if (speedBits & bit) return text;
  return "Unknown";
}

std::string FcHbaPort::StateText() const {
  return CodeText(kStates, portState);
}

std::string FcHbaPort::TypeText() const {
  return CodeText(kTypes, portType);
}

}  // namespace hba
