// The base of every vendor component: all state of one run, and the virtual operations
// through which the run sequence drives a component. Every member is defined in CBaseCmp.cpp;
// the pure topics they forward to have headers of their own (VersionCompare.h,
// DiscoveryReport.h, AdapterListBuilder.h for the vendors' lists).
#pragma once

#include <cstddef>
#include <string>

#include "framework/ComponentLog.h"
#include "framework/Records.h"
#include "framework/VersionCompare.h"
#include "hba/HbaAdapterRecord.h"

namespace framework {

class CBaseCmp {
 public:
  CBaseCmp();
  virtual ~CBaseCmp();
  CBaseCmp(const CBaseCmp&) = delete;
  CBaseCmp& operator=(const CBaseCmp&) = delete;

  // The virtual slots after the destructor, in their order, and who calls each, so that an
  // override knows when it runs.
  //
  // Called by Run (RunSequence.h), once each: true when adapters were found and the adapter
  // list is built. Base: PrepareKit, then the HBA records through DiscoverHbaAdapters, then
  // BuildAdapterList; false when the package is not ready, when BuildAdapterList fails, or,
  // with a warning, when no record was found. Emulex replaces it with the kit's query.
  virtual bool Discover();
  // Called by vendor code only, on a version text as an adapter reports it: by Brocade's
  // BuildAdapterList; Emulex and QLogic override it but call it nowhere. Base: unchanged.
  virtual std::wstring NormalizeVersion(std::wstring text);
  // Called by the base Discover once the HBA records are in: appends info.adapters (QLogic,
  // Brocade). False when the vendor's own query could not run (it logs why). Base: nothing,
  // true.
  virtual bool BuildAdapterList();
  // Called first by Discover (the base one and Emulex's), before anything of the package runs;
  // 0 when what the vendor's package carries is safe to run and ready. Base: 0, ready.
  virtual int PrepareKit();
  // Called by Run once a flash is due or forced and the log can take its record, with the
  // ending signals deferred; the vendor's result code becomes the exit code. Base: 0.
  virtual int Flash();
  // Called by Run with /d, after Discover: WriteDiscoveryXml of info to discoveryOutputPath.
  virtual bool WriteDiscoveryReport();
  // Called through MatchReferenceDevice for every device key a discovery builds (MatchHbaRecords,
  // Emulex's Discover); the index into reference.devices, or -1. Base: the first whose device_id
  // equals the key ignoring case; QLogic also takes one whose device_id contains it.
  virtual int FindReferenceDevice(const std::wstring& deviceId);

  bool HasAdapters() const;
  // SummarizeActions over the adapter list.
  OverallActionCode OverallAction() const;
  // The device key of hbaRecords[index]: pci_id and subsystem_id (an "N/A" left out), a dot
  // before every fourth character.
  std::wstring FormatDeviceId(std::size_t index) const;
  static std::wstring ToUpper(const std::wstring& text);
  // CompareVersionTexts: the package's version first; 1 when a is newer than b.
  int CompareVersions(std::wstring a, std::wstring b) const;

  // Silent mode (/s): nothing on the console, the log file still gets everything, and the
  // vendor tools are asked to be quiet as well. The log's console switch is the one place it
  // is held.
  void SetSilent();
  bool Silent() const { return log.ConsoleOff(); }

  ComponentLog log;
  bool discovery = false;
  bool force = false;
  hba::HbaRecordList hbaRecords;
  ReferenceData reference;
  ComponentInfo info;
  std::string discoveryOutputPath;
};

}  // namespace framework
