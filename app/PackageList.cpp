// fchba-package-list TSV PY: writes the list of the programs (Programs.h) as the build's data
// file for scripts/make-package (TSV) and as the collection's module_utils/fchba_packages.py
// (PY), which is committed and held against this one by a test: the collection is shipped and
// run apart from the build folder, and on a host it carries only Python modules.
#include <fstream>
#include <iostream>
#include <string_view>

#include "app/Programs.h"

namespace {

using framework::PackageSignature;

struct Field {
  const char* name;
  const char* PackageSignature::*value;
};

constexpr Field kFields[] = {
#define FCHBA_PACKAGE_FIELD(Member, Column) {Column, &PackageSignature::Member},
#include "framework/PackageSignatureFields.def"
};

// Neither reader unquotes anything: a name that would need it is refused.
bool Plain(std::string_view text) {
  return text.find_first_of("\t\n\r\"\\") == std::string_view::npos && text != "-";
}

void WriteTable(std::ostream& out) {
  out << "# What each program's update package carries beside reference.xml, as the build lists"
         " it.\n# One program a line; tab-separated fields, \"-\" for one the vendor does not"
         " use:\n#";
  for (const Field& field : kFields) out << ' ' << field.name;
  out << '\n';
  for (const PackageSignature& package : kPrograms) {
    const char* separator = "";
    for (const Field& field : kFields) {
      const char* value = package.*field.value;
      out << separator << (*value ? value : "-");
      separator = "\t";
    }
    out << '\n';
  }
}

void WritePython(std::ostream& out) {
  out << "# -*- coding: utf-8 -*-\n"
         "# Written by the build (fchba-package-list), from the package signature of each\n"
         "# program; a test holds this copy against the build's. Do not edit: after a change\n"
         "# of a signature, copy the build's fchba_packages.py here.\n"
         "\"\"\"What each program's update package carries beside reference.xml.\"\"\"\n"
         "\n"
         "from __future__ import absolute_import, division, print_function\n"
         "\n"
         "__metaclass__ = type\n"
         "\n"
         "PACKAGES = (\n";
  for (const PackageSignature& package : kPrograms) {
    out << "    {\n";
    for (const Field& field : kFields)
      out << "        \"" << field.name << "\": \"" << package.*field.value << "\",\n";
    out << "    },\n";
  }
  out << ")\n";
}

bool Write(const char* path, void (*write)(std::ostream&)) {
  std::ofstream out(path, std::ios::trunc);
  write(out);
  out.close();
  if (out) return true;
  std::cerr << "fchba-package-list: cannot write " << path << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fchba-package-list TSV PY\n";
    return 2;
  }
  for (const PackageSignature& package : kPrograms)
    for (const Field& field : kFields)
      if (!Plain(package.*field.value)) {
        std::cerr << "fchba-package-list: " << package.program << "'s " << field.name
                  << " cannot be written as it is\n";
        return 1;
      }
  return Write(argv[1], WriteTable) && Write(argv[2], WritePython) ? 0 : 1;
}
