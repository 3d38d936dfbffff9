// The state of a simulated HBA API or vendor extension library, read from its data file.
// The format is described at the top of FakeHbaData.cpp.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "hba/VendorExtension.h"

namespace fakehba {

struct FakePort {
  hba::HBA_PORTATTRIBUTES attributes{};
  hba::HBA_PORTSTATISTICS statistics{};
  bool failAttributes = false;
  bool failStatistics = false;
};

struct FakeAdapter {
  std::string name;
  hba::HBA_ADAPTERATTRIBUTES attributes{};
  bool portCountGiven = false;
  std::vector<FakePort> ports;
  bool failOpen = false;
  bool failAttributes = false;
  bool failName = false;
  // What the extension call reports.
  bool extWwnGiven = false;
  hba::HBA_WWN extWwn{};
  hba::HBA_UINT32 subsystemIdentity = 0;
  hba::HBA_UINT8 bus = 0, function = 0, domain = 0;
  hba::HBA_STATUS extStatus = 0;
  bool extFailName = false;
  bool extFailOpen = false;
};

struct FakeLibrary {
  hba::HBA_STATUS registerStatus = 0;
  bool offersVersion = true;
  hba::HBA_UINT32 version = 1;
  bool offersLoad = true;
  hba::HBA_STATUS loadStatus = 0;
  bool countGiven = false;
  hba::HBA_UINT32 count = 0;
  std::set<std::string> omitted;  // entry points left null
  hba::HBA_STATUS passThroughStatus = 0;
  std::string tracePath;
  hba::HBA_STATUS extLoadStatus = 0;
  bool extCountGiven = false;
  hba::HBA_UINT32 extCount = 0;
  std::vector<FakeAdapter> adapters;
};

// Reads "<path of this library>.conf"; a missing file gives a library without adapters.
FakeLibrary& Library();
void ReloadLibrary();
// Appends one line, the words joined by blanks, to the trace file when the data file names one.
void Trace(std::initializer_list<std::string> words);
// Adapter of a handle the fake gave out (index + 1), or null.
FakeAdapter* AdapterOfHandle(hba::HBA_HANDLE handle);
FakeAdapter* AdapterNamed(const char* name);
// Copies a name into a caller's 256-byte buffer; a name of 256 or more bytes stays unterminated.
void CopyName(const std::string& name, char* buffer);

}  // namespace fakehba
