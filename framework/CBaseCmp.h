// The base of every vendor component: all state of one run, and the nine virtual operations
// through which the run sequence drives a component.
#pragma once

#include <cstddef>
#include <string>

#include "framework/ComponentLog.h"
#include "framework/Records.h"
#include "hba/HbaAdapterRecord.h"

class CBaseCmp {
 public:
  CBaseCmp();
  virtual ~CBaseCmp();
  CBaseCmp(const CBaseCmp&) = delete;
  CBaseCmp& operator=(const CBaseCmp&) = delete;

  virtual bool Discover();
  virtual std::wstring NormalizeVersion(std::wstring text);
  virtual void BuildAdapterList();
  virtual int PrepareKit();
  virtual int Flash();
  virtual bool WriteDiscoveryReport();
  virtual int FindReferenceDevice(const std::wstring& deviceId);

  bool HasAdapters() const;
  // SummarizeActions over the adapter list (VersionCompare.h).
  int OverallAction() const;
  std::wstring FormatDeviceId(std::size_t index) const;
  static std::wstring ToUpper(const std::wstring& text);
  // CompareVersionTexts (VersionCompare.h): the package's version first; 1 when a is newer.
  int CompareVersions(std::wstring a, std::wstring b) const;

  ComponentLog log;
  bool silent = false;
  bool discovery = false;
  bool force = false;
  HbaRecordList hbaRecords;
  ReferenceData reference;
  ComponentInfo info;
  std::string discoveryOutputPath;
};
