// One port of an adapter: its attributes and statistics as the HBA API library reported them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hba/HbaApi.h"

namespace hba {

// A plain value that owns all its data, so an adapter can keep its ports by copy in a vector. A
// new port is usable at once: its codes read "Unknown" and its counters 0 until the fill methods
// run.
class FcHbaPort {
 public:
  using Counters = std::array<std::int64_t, kPortStatisticsCount>;

  virtual ~FcHbaPort() = default;

  void FillFromAttributes(const HBA_PORTATTRIBUTES& block, std::uint32_t portIndex);
  // Counters the library marks as not supplied (-1) keep their value.
  void UpdateStatistics(const HBA_PORTSTATISTICS& block);
  void FillSample(std::uint32_t portIndex);

  std::string PortWwnText() const;
  std::string FabricNameText() const;
  // Static, so it serves both the supported mask and the current speed.
  static std::string SpeedText(std::uint32_t speedBits);
  std::string StateText() const;
  std::string TypeText() const;

  // Returning a reference to the array keeps the length 8 in the type; it is valid only as long as
  // the port itself.
  const std::uint8_t (&PortWwn() const)[8] { return portWwn; }
  std::uint32_t PortFcId() const { return portFcId; }
  std::uint32_t PortType() const { return portType; }
  std::uint32_t PortState() const { return portState; }
  const std::string& SymbolicName() const { return symbolicName; }
  const std::string& OsDeviceName() const { return osDeviceName; }
  std::uint32_t SupportedSpeed() const { return supportedSpeed; }
  std::uint32_t Speed() const { return speed; }
  std::uint32_t MaxFrameSize() const { return maxFrameSize; }
  const std::uint8_t (&FabricName() const)[8] { return fabricName; }
  // The index used with the library, not necessarily the position in the adapter's list.
  std::uint32_t PortIndex() const { return portIndex; }
  const std::uint8_t (&ActiveFc4Types() const)[32] { return activeFc4Types; }
  const std::uint8_t (&SupportedFc4Types() const)[32] { return supportedFc4Types; }
  const Counters& Statistics() const { return statistics; }

 private:
  std::uint8_t portWwn[8] = {};
  std::uint32_t portFcId = 0;
  std::uint32_t portType = HBA_PORTTYPE_UNKNOWN;
  std::uint32_t portState = HBA_PORTSTATE_UNKNOWN;
  // Stays only until attributes are filled in; an empty field then gives an empty text.
  std::string symbolicName = "Undefined";
  std::string osDeviceName = "Undefined";
  std::uint32_t supportedSpeed = 0;
  std::uint32_t speed = 0;
  std::uint32_t maxFrameSize = 0;
  std::uint8_t fabricName[8] = {};
  std::uint32_t portIndex = 0;
  std::uint8_t activeFc4Types[32] = {};
  std::uint8_t supportedFc4Types[32] = {};
  // The braces zero the counters, which UpdateStatistics relies on when it skips a -1.
  Counters statistics{};
};

}  // namespace hba
