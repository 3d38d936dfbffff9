// Reading the RPATH and RUNPATH of a library from its descriptor: real linker output, and
// small hand-made objects of both classes with every way their tables can point outside the file.
#include "trust/ElfRunPath.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "trust/FileDescriptor.h"

namespace {

using trust::ElfRunPaths;

constexpr std::uint64_t kBase = 0x400000;

// A shared object of one load segment that maps the whole file at kBase: header, a load and a
// dynamic program header, the dynamic entries, the string table and a few bytes more.
struct Layout {
  unsigned char data = ELFDATA2LSB;
  std::uint16_t machine = EM_X86_64;
  std::string strings;  // the string table, from its first NUL on
  std::vector<std::pair<std::int64_t, std::uint64_t>> dynamic;  // after STRTAB and STRSZ
  bool withStringTable = true;
  std::function<void(std::string&)> spoil;  // changes the bytes once they are laid out
};

template <class Ehdr, class Phdr, class Dyn>
std::string Build(const Layout& layout) {
  const std::size_t dynOffset = sizeof(Ehdr) + 2 * sizeof(Phdr);
  std::vector<Dyn> dyns;
  const std::size_t count = layout.dynamic.size() + 3;
  const std::size_t stringsOffset = dynOffset + count * sizeof(Dyn);
  if (layout.withStringTable) {
    dyns.push_back(
        Dyn{DT_STRTAB, {static_cast<decltype(Dyn{}.d_un.d_val)>(kBase + stringsOffset)}});
    dyns.push_back(Dyn{DT_STRSZ, {static_cast<decltype(Dyn{}.d_un.d_val)>(layout.strings.size())}});
  }
  for (const auto& [tag, value] : layout.dynamic)
    dyns.push_back(Dyn{static_cast<decltype(Dyn{}.d_tag)>(tag),
                       {static_cast<decltype(Dyn{}.d_un.d_val)>(value)}});
  dyns.resize(count, Dyn{DT_NULL, {0}});
  // Bytes of the segment after the table, so that only the table's size bounds its texts.
  const std::string after("after the table", 16);
  const std::size_t size = stringsOffset + layout.strings.size() + after.size();

  Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
  header.e_ident[EI_DATA] = layout.data;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = layout.machine;
  header.e_phoff = sizeof(Ehdr);
  header.e_phentsize = sizeof(Phdr);
  header.e_phnum = 2;
  Phdr load{};
  load.p_type = PT_LOAD;
  load.p_vaddr = kBase;
  load.p_filesz = load.p_memsz = size;
  Phdr dynamic{};
  dynamic.p_type = PT_DYNAMIC;
  dynamic.p_offset = dynOffset;
  dynamic.p_vaddr = kBase + dynOffset;
  dynamic.p_filesz = dynamic.p_memsz = count * sizeof(Dyn);

  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof(Ehdr), &load, sizeof load);
  std::memcpy(bytes.data() + sizeof(Ehdr) + sizeof(Phdr), &dynamic, sizeof dynamic);
  std::memcpy(bytes.data() + dynOffset, dyns.data(), count * sizeof(Dyn));
  std::memcpy(bytes.data() + stringsOffset, layout.strings.data(), layout.strings.size());
  std::memcpy(bytes.data() + stringsOffset + layout.strings.size(), after.data(), after.size());
  if (layout.spoil) layout.spoil(bytes);
  return bytes;
}

ElfRunPaths ReadLibrary(const std::string& path) {
  trust::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(file.valid()) << path;
  return trust::ReadElfRunPaths(file.get());
}

ElfRunPaths ReadBytes(const std::string& bytes) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "lib.so", bytes);
  return ReadLibrary(dir / "lib.so");
}

std::vector<std::string> Entries(const ElfRunPaths& read) {
  std::vector<std::string> entries;
  for (const auto& e : read.entries) entries.push_back(std::string(e.tag) + " " + e.folder);
  return entries;
}

// "\0/opt/a:$ORIGIN/b:\0/old\0": RUNPATH at 1, RPATH at 19.
Layout Typical() {
  Layout layout;
  layout.strings = std::string("\0/opt/a:$ORIGIN/b:\0/old\0", 24);
  layout.dynamic = {{DT_RUNPATH, 1}, {DT_RPATH, 19}};
  return layout;
}

template <class Field>
std::function<void(std::string&)> Put(std::size_t offset, Field value) {
  return [offset, value](std::string& bytes) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  };
}

TEST(ReadElfRunPaths, LinkerOutputGivesItsRunPath) {
  EXPECT_EQ(Entries(ReadLibrary(FAKE_RUNPATH_LIBRARY)),
            std::vector<std::string>{"RUNPATH " + std::string(FAKE_RUNPATH_FOLDER)});
  const ElfRunPaths plain = ReadLibrary(FAKE_HBAAPI_LIBRARY);
  EXPECT_EQ(plain.kind, ElfRunPaths::kRead);
  EXPECT_TRUE(plain.entries.empty());
}

// Both classes, every entry of both tags in file order, an empty one standing for the working
// folder; a class other than this program's is read all the same but is no library for it.
TEST(ReadElfRunPaths, BothClassesGiveEveryEntryOfBothTags) {
  const std::vector<std::string> expected{"RUNPATH /opt/a", "RUNPATH $ORIGIN/b", "RUNPATH ",
                                          "RPATH /old"};
  const ElfRunPaths wide = ReadBytes(Build<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(Typical()));
  EXPECT_EQ(wide.kind, sizeof(void*) == 8 ? ElfRunPaths::kRead : ElfRunPaths::kOtherMachine);
  EXPECT_EQ(Entries(wide), expected);
  Layout narrow = Typical();
  narrow.machine = EM_386;
  const ElfRunPaths small = ReadBytes(Build<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(narrow));
  EXPECT_EQ(small.kind, sizeof(void*) == 4 ? ElfRunPaths::kRead : ElfRunPaths::kOtherMachine);
  EXPECT_EQ(Entries(small), expected);
}

// A tag repeated over the same text gives its entries once; texts that overlap so as to name
// more than the file holds are no library's (entries without bound from a small file).
TEST(ReadElfRunPaths, RepeatedTextsAreReadOnceAndNoMoreThanTheFileHolds) {
  Layout repeated = Typical();
  repeated.dynamic = {{DT_RUNPATH, 1}, {DT_RUNPATH, 1}, {DT_RPATH, 19}, {DT_RUNPATH, 1}};
  EXPECT_EQ(
      Entries(ReadBytes(Build<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(repeated))),
      (std::vector<std::string>{"RUNPATH /opt/a", "RUNPATH $ORIGIN/b", "RUNPATH ", "RPATH /old"}));
  Layout suffixes;
  suffixes.strings = std::string(1, '\0') + std::string(200, 'a') + std::string(1, '\0');
  for (std::uint64_t offset = 1; offset <= 200; ++offset)
    suffixes.dynamic.push_back({DT_RUNPATH, offset});
  const ElfRunPaths read = ReadBytes(Build<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(suffixes));
  EXPECT_EQ(read.kind, ElfRunPaths::kMalformed);
  EXPECT_TRUE(read.entries.empty());
}

TEST(ReadElfRunPaths, WhatCannotBeReadWithinTheFileIsMalformed) {
  using E = Elf64_Ehdr;
  using P = Elf64_Phdr;
  const std::size_t loadHeader = sizeof(E), dynamicHeader = sizeof(E) + sizeof(P);
  const std::size_t firstDyn = sizeof(E) + 2 * sizeof(P);
  struct Case {
    const char* name;
    std::function<void(Layout&)> change;
    ElfRunPaths::Kind kind;
  };
  const Case cases[] = {
      {"no RPATH or RUNPATH", [](Layout& l) { l.dynamic.clear(); }, ElfRunPaths::kRead},
      {"not an ELF file",
       [](Layout& l) { l.spoil = [](std::string& b) { b.replace(0, 4, "#!/b"); }; },
       ElfRunPaths::kNotElf},
      {"another byte order", [](Layout& l) { l.data = ELFDATA2MSB; }, ElfRunPaths::kOtherMachine},
      {"another machine", [](Layout& l) { l.machine = EM_68K; }, ElfRunPaths::kOtherMachine},
      {"program headers beyond the end",
       [](Layout& l) { l.spoil = Put(offsetof(E, e_phoff), std::uint64_t{1} << 40); },
       ElfRunPaths::kMalformed},
      {"program header size not the class's",
       [](Layout& l) { l.spoil = Put(offsetof(E, e_phentsize), std::uint16_t{40}); },
       ElfRunPaths::kMalformed},
      {"load segment past the end of the file",
       [=](Layout& l) { l.spoil = Put(loadHeader + offsetof(P, p_filesz), ~std::uint64_t{0} - 8); },
       ElfRunPaths::kMalformed},
      {"dynamic section in no load segment",
       [=](Layout& l) { l.spoil = Put(dynamicHeader + offsetof(P, p_vaddr), std::uint64_t{0x10}); },
       ElfRunPaths::kMalformed},
      {"RUNPATH without a string table", [](Layout& l) { l.withStringTable = false; },
       ElfRunPaths::kMalformed},
      {"string table outside the load segment",
       [=](Layout& l) {
         l.spoil = Put(firstDyn + offsetof(Elf64_Dyn, d_un), std::uint64_t{kBase + (1u << 30)});
       },
       ElfRunPaths::kMalformed},
      {"second entry beyond the string table's size",
       [](Layout& l) {
         l.dynamic = {{DT_RUNPATH, 1}, {DT_RPATH, 24}};
       },
       ElfRunPaths::kMalformed},
      {"entry without its NUL inside the table",
       [](Layout& l) {
         l.strings = std::string("\0/opt", 5);
         l.dynamic = {{DT_RUNPATH, 1}};
       },
       ElfRunPaths::kMalformed},
      {"file cut short",
       [](Layout& l) { l.spoil = [](std::string& b) { b.resize(b.size() - 3); }; },
       ElfRunPaths::kMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout = Typical();
    c.change(layout);
    const ElfRunPaths read = ReadBytes(Build<E, P, Elf64_Dyn>(layout));
    EXPECT_EQ(read.kind, c.kind);
    // Nothing of a file read in part is taken for its entries.
    if (c.kind == ElfRunPaths::kMalformed) {
      EXPECT_TRUE(read.entries.empty());
    }
  }
}

}  // namespace
