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

class CBaseCmp {
 public:
  CBaseCmp();
  virtual ~CBaseCmp();
  CBaseCmp(const CBaseCmp&) = delete;
  CBaseCmp& operator=(const CBaseCmp&) = delete;

  // Base: PrepareKit, then the HBA records through DiscoverHbaAdapters, then BuildAdapterList;
  // false when the package is not ready, no adapter was found or BuildAdapterList failed.
  virtual bool Discover();
  virtual std::wstring NormalizeVersion(std::wstring text);  // base: unchanged
  // Base: nothing, true. False when the vendor's own query could not run (it logs why).
  virtual bool BuildAdapterList();
  virtual int PrepareKit();  // base: 0, ready; a vendor's checks what its package carries
  virtual int Flash();       // base: 0; the vendor's result code
  // WriteDiscoveryXml of info to discoveryOutputPath.
  virtual bool WriteDiscoveryReport();
  // The first reference device whose device_id equals the key ignoring case, or -1.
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
  // vendor tools are asked to be quiet as well.
  void SetSilent();

  ComponentLog log;
  bool silent = false;
  bool discovery = false;
  bool force = false;
  HbaRecordList hbaRecords;
  ReferenceData reference;
  ComponentInfo info;
  std::string discoveryOutputPath;
};
