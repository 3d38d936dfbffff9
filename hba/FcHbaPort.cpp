#include "hba/FcHbaPort.h"

#include <cstring>
#include <utility>

#include "hba/FieldText.h"
#include "hba/WwnText.h"

void FcHbaPort::FillFromAttributes(const hba::HBA_PORTATTRIBUTES& block, std::uint32_t index) {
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
  portIndex = index;
}

void FcHbaPort::UpdateStatistics(const hba::HBA_PORTSTATISTICS& block) {
  const std::int64_t values[hba::kPortStatisticsCount] = {block.SecondsSinceLastReset,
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
  for (int i = 0; i < hba::kPortStatisticsCount; ++i)
    if (values[i] != -1) statistics[i] = values[i];
}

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
  for (int i = 0; i < hba::kPortStatisticsCount; ++i) statistics[i] = i + 1;
}

std::string FcHbaPort::PortWwnText() const {
  return WwnText(portWwn);
}

std::string FcHbaPort::FabricNameText() const {
  return WwnText(fabricName);
}

std::string FcHbaPort::SpeedText(std::uint32_t speedBits) {
  static const std::pair<std::uint32_t, const char*> kSpeeds[] = {{0x8000, "Not Negotiated"},
                                                                  {0x20, "16 GB"},
                                                                  {0x4, "10 GB"},
                                                                  {0x10, "8 GB"},
                                                                  {0x8, "4 GB"},
                                                                  {0x2, "2 GB"},
                                                                  {0x1, "1 GB"}};
  for (const auto& [bit, text] : kSpeeds)
    if (speedBits & bit) return text;
  return "Unknown";
}

std::string FcHbaPort::StateText() const {
  switch (portState) {
    case 2:
      return "Online";
    case 3:
      return "Offline";
    case 4:
      return "Bypassed";
    case 5:
      return "Diagnostics Mode";
    case 6:
      return "Link Down";
    case 7:
      return "Error";
    case 8:
      return "Loopback";
    default:
      return "Unknown";
  }
}

std::string FcHbaPort::TypeText() const {
  switch (portType) {
    case 2:
      return "Other";
    case 3:
      return "Not Present";
    case 5:
      return "Fabric";
    case 6:
      return "Public Loop";
    case 7:
      return "FL Port";
    case 8:
      return "Fabric Port";
    case 9:
      return "Fabric expansion port";
    case 10:
      return "Generic Fabric Port";
    case 20:
      return "Private Loop";
    case 21:
      return "Point to Point";
    default:
      return "Unknown";
  }
}
