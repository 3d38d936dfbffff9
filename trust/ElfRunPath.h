// The folders a shared library names for finding its own dependencies (DT_RPATH, DT_RUNPATH),
// read from an open descriptor the way the loader finds them: through the program headers and
// the loadable segments, never the section headers. 32- and 64-bit objects alike; every offset
// and size is checked against the file before it is read.
#pragma once

#include <string>
#include <vector>

namespace trust {

// Why a library whose folders cannot be read is not trusted.
inline constexpr char kMalformedElf[] = "an ELF file whose dynamic section cannot be read";

struct RunPathEntry {
  const char* tag;     // "RPATH" or "RUNPATH"
  std::string folder;  // as the library writes it: $ORIGIN unexpanded, "" for the working folder
};

struct ElfRunPaths {
  enum Kind {
    kRead,          // entries holds every entry of every RPATH and RUNPATH, in file order
    kNotElf,        // no ELF magic: the loader refuses it
    kOtherMachine,  // another byte order, class or machine: the loader refuses it in this program
    kMalformed,     // an ELF object whose dynamic section cannot be read within the file
  };
  Kind kind = kNotElf;
  std::vector<RunPathEntry> entries;
};

ElfRunPaths ReadElfRunPaths(int fd);

}  // namespace trust
