// The Common HBA API (version 1) types this system uses, declared from the standard's public
// description: status codes, the attribute and statistics blocks, and the entry-point table a
// library fills in HBA_RegisterLibrary. The sizes and offsets are fixed by the libraries'
// binary interface, hence the static_asserts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hba {

using HBA_UINT8 = std::uint8_t;
using HBA_UINT32 = std::uint32_t;
using HBA_INT64 = std::int64_t;
using HBA_UINT64 = std::uint64_t;
using HBA_STATUS = HBA_UINT32;
using HBA_HANDLE = HBA_UINT32;
using HBA_PORTTYPE = HBA_UINT32;
using HBA_PORTSTATE = HBA_UINT32;
using HBA_PORTSPEED = HBA_UINT32;
using HBA_COS = HBA_UINT32;
using HBA_WWNTYPE = HBA_UINT32;

inline constexpr HBA_STATUS HBA_STATUS_OK = 0;
inline constexpr HBA_STATUS HBA_STATUS_ERROR = 1;
inline constexpr HBA_STATUS HBA_STATUS_ERROR_NOT_SUPPORTED = 2;
inline constexpr HBA_STATUS HBA_STATUS_ERROR_INVALID_HANDLE = 3;
inline constexpr HBA_STATUS HBA_STATUS_ERROR_ARG = 4;
inline constexpr HBA_STATUS HBA_STATUS_ERROR_ILLEGAL_WWN = 5;
inline constexpr HBA_STATUS HBA_STATUS_ERROR_ILLEGAL_INDEX = 6;

inline constexpr HBA_PORTTYPE HBA_PORTTYPE_UNKNOWN = 1;
inline constexpr HBA_PORTSTATE HBA_PORTSTATE_UNKNOWN = 1;

struct HBA_WWN {
  HBA_UINT8 wwn[8];
};
static_assert(sizeof(HBA_WWN) == 8);

struct HBA_FC4TYPES {
  HBA_UINT8 bits[32];
};
static_assert(sizeof(HBA_FC4TYPES) == 32);

struct HBA_ADAPTERATTRIBUTES {
  char Manufacturer[64];
  char SerialNumber[64];
  char Model[256];
  char ModelDescription[256];
  HBA_WWN NodeWWN;
  char NodeSymbolicName[256];
  char HardwareVersion[256];
  char DriverVersion[256];
  char OptionROMVersion[256];
  char FirmwareVersion[256];
  HBA_UINT32 VendorSpecificID;
  HBA_UINT32 NumberOfPorts;
  char DriverName[256];
};
static_assert(sizeof(HBA_ADAPTERATTRIBUTES) == 2192);
static_assert(offsetof(HBA_ADAPTERATTRIBUTES, NodeWWN) == 640);
static_assert(offsetof(HBA_ADAPTERATTRIBUTES, VendorSpecificID) == 1928);
static_assert(offsetof(HBA_ADAPTERATTRIBUTES, NumberOfPorts) == 1932);
static_assert(offsetof(HBA_ADAPTERATTRIBUTES, DriverName) == 1936);

struct HBA_PORTATTRIBUTES {
  HBA_WWN NodeWWN;
  HBA_WWN PortWWN;
  HBA_UINT32 PortFcId;
  HBA_PORTTYPE PortType;
  HBA_PORTSTATE PortState;
  HBA_COS PortSupportedClassofService;
  HBA_FC4TYPES PortSupportedFc4Types;
  HBA_FC4TYPES PortActiveFc4Types;
  char PortSymbolicName[256];
  char OSDeviceName[256];
  HBA_PORTSPEED PortSupportedSpeed;
  HBA_PORTSPEED PortSpeed;
  HBA_UINT32 PortMaxFrameSize;
  HBA_WWN FabricName;
  HBA_UINT32 NumberofDiscoveredPorts;
};
static_assert(sizeof(HBA_PORTATTRIBUTES) == 632);
static_assert(offsetof(HBA_PORTATTRIBUTES, PortFcId) == 16);
static_assert(offsetof(HBA_PORTATTRIBUTES, PortSupportedFc4Types) == 32);
static_assert(offsetof(HBA_PORTATTRIBUTES, PortSymbolicName) == 96);
static_assert(offsetof(HBA_PORTATTRIBUTES, PortSupportedSpeed) == 608);
static_assert(offsetof(HBA_PORTATTRIBUTES, FabricName) == 620);

// The 15 counters in the standard's order; -1 means the library does not supply one.
inline constexpr int kPortStatisticsCount = 15;
struct HBA_PORTSTATISTICS {
  HBA_INT64 SecondsSinceLastReset;
  HBA_INT64 TxFrames;
  HBA_INT64 TxWords;
  HBA_INT64 RxFrames;
  HBA_INT64 RxWords;
  HBA_INT64 LIPCount;
  HBA_INT64 NOSCount;
  HBA_INT64 ErrorFrames;
  HBA_INT64 DumpedFrames;
  HBA_INT64 LinkFailureCount;
  HBA_INT64 LossOfSyncCount;
  HBA_INT64 LossOfSignalCount;
  HBA_INT64 PrimitiveSeqProtocolErrCount;
  HBA_INT64 InvalidTxWordCount;
  HBA_INT64 InvalidCRCCount;
};
static_assert(sizeof(HBA_PORTSTATISTICS) == kPortStatisticsCount * sizeof(HBA_INT64));

// Blocks the loader only passes through; their layout is the libraries' business.
struct HBA_FCPTARGETMAPPING;
struct HBA_FCPBINDING;
struct HBA_EVENTINFO;
struct HBA_MGMTINFO;

// The version-1 entry points: a function type for each, and the table a library fills in.
#define FCHBA_HBA_ENTRY(Name, Result, Parameters) using HBA##Name##Func = Result(*) Parameters;
#include "hba/HbaEntryPoints.def"

struct HBA_ENTRYPOINTS {
#define FCHBA_HBA_ENTRY(Name, Result, Parameters) HBA##Name##Func Name##Handler;
#include "hba/HbaEntryPoints.def"
};
static_assert(sizeof(HBA_ENTRYPOINTS) == 24 * sizeof(void*));
static_assert(offsetof(HBA_ENTRYPOINTS, GetPortStatisticsHandler) == 9 * sizeof(void*));

// The one symbol every HBA API library exports.
inline constexpr char kRegisterLibrarySymbol[] = "HBA_RegisterLibrary";
using HBARegisterLibraryFunc = HBA_STATUS (*)(HBA_ENTRYPOINTS* entryPoints);

}  // namespace hba
