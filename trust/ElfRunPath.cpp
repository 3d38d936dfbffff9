#include "trust/ElfRunPath.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace trust {
namespace {

#if defined(__x86_64__)
constexpr unsigned kNativeMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kNativeMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kNativeMachine = EM_AARCH64;
#else
constexpr unsigned kNativeMachine = EM_NONE;  // not told apart here; the loader still is
#endif
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kNativeData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// One read of exactly size bytes at offset, all of it inside the file.
bool ReadAt(int fd, std::uint64_t fileSize, std::uint64_t offset, void* out, std::uint64_t size) {
  if (offset > fileSize || size > fileSize - offset) return false;
  auto* bytes = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::uint64_t>(n);
  }
  return true;
}

struct FileRange {
  std::uint64_t offset;
  std::uint64_t size;  // bytes of the file from offset on that the same segment maps
};

template <class Ehdr, class Phdr, class Dyn>
class Reader {
 public:
  Reader(int fd, std::uint64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

  ElfRunPaths Read() {
    ElfRunPaths result;
    result.kind = ElfRunPaths::kMalformed;
    Ehdr header;
    if (!ReadAt(fd_, fileSize_, 0, &header, sizeof header)) return result;
    if (header.e_phnum > 0 && header.e_phentsize != sizeof(Phdr)) return result;
    if (header.e_phnum >= PN_XNUM) return result;  // the count would sit elsewhere
    phdrs_.resize(header.e_phnum);
    if (!ReadAt(fd_, fileSize_, header.e_phoff, phdrs_.data(),
                std::uint64_t{header.e_phnum} * sizeof(Phdr)))
      return result;
    for (const Phdr& p : phdrs_)
      if (p.p_type == PT_LOAD && !InsideFile(p.p_offset, p.p_filesz)) return result;
    // The loader keeps the last of each tag; every one is taken here, so none goes unseen.
    for (const Phdr& p : phdrs_) {
      if (p.p_type != PT_DYNAMIC) continue;
      if (!ReadDynamic(p, result.entries)) {
        result.entries.clear();  // a part read is no answer
        return result;
      }
    }
    // Read in full all the same: the tests read either class on any machine.
    const bool native = kNativeMachine == EM_NONE || header.e_machine == kNativeMachine;
    result.kind = native ? ElfRunPaths::kRead : ElfRunPaths::kOtherMachine;
    return result;
  }

 private:
  bool InsideFile(std::uint64_t offset, std::uint64_t size) const {
    return offset <= fileSize_ && size <= fileSize_ - offset;
  }

  // Where the file holds the bytes that a loaded address shows.
  std::optional<FileRange> Mapped(std::uint64_t address) const {
    for (const Phdr& p : phdrs_) {
      if (p.p_type != PT_LOAD || address < p.p_vaddr || address - p.p_vaddr >= p.p_filesz) continue;
      const std::uint64_t into = address - p.p_vaddr;
      return FileRange{p.p_offset + into, p.p_filesz - into};
    }
    return std::nullopt;
  }

  bool ReadDynamic(const Phdr& dynamic, std::vector<RunPathEntry>& entries) {
    const std::optional<FileRange> range = Mapped(dynamic.p_vaddr);
    if (!range) return false;
    const std::uint64_t count =
        std::min<std::uint64_t>(dynamic.p_filesz, range->size) / sizeof(Dyn);
    std::vector<Dyn> dyns(count);
    if (!ReadAt(fd_, fileSize_, range->offset, dyns.data(), count * sizeof(Dyn))) return false;
    std::optional<std::uint64_t> table, tableSize;
    std::vector<std::pair<const char*, std::uint64_t>> names;
    for (const Dyn& d : dyns) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_STRTAB) table = d.d_un.d_ptr;
      if (d.d_tag == DT_STRSZ) tableSize = d.d_un.d_val;
      if (d.d_tag == DT_RPATH) names.emplace_back("RPATH", d.d_un.d_val);
      if (d.d_tag == DT_RUNPATH) names.emplace_back("RUNPATH", d.d_un.d_val);
    }
    if (names.empty()) return true;
    if (!table) return false;
    const std::optional<FileRange> strings = Mapped(*table);
    if (!strings) return false;
    const std::uint64_t limit = std::min(strings->size, tableSize.value_or(strings->size));
    for (const auto& [tag, offset] : names) {
      // A tag repeated over the same text (also from another dynamic segment) names nothing new.
      if (offset < limit && !read_.insert({tag, strings->offset + offset}).second) continue;
      std::string text;
      if (offset >= limit || !ReadString(strings->offset + offset, limit - offset, text))
        return false;
      // Texts that overlap could otherwise make entries without bound from a small file; no
      // linker writes more of them than the file holds.
      textBytes_ += text.size();
      if (textBytes_ > fileSize_) return false;
      Split(tag, text, entries);
    }
    return true;
  }

  // A NUL-terminated text of at most limit bytes, the NUL included.
  bool ReadString(std::uint64_t offset, std::uint64_t limit, std::string& text) const {
    char chunk[256];
    while (limit > 0) {
      const std::uint64_t n = std::min<std::uint64_t>(sizeof chunk, limit);
      if (!ReadAt(fd_, fileSize_, offset, chunk, n)) return false;
      if (const void* end = std::memchr(chunk, '\0', n)) {
        text.append(chunk, static_cast<const char*>(end) - chunk);
        return true;
      }
      text.append(chunk, n);
      offset += n;
      limit -= n;
    }
    return false;
  }

  // The loader splits at ":"; an empty part stands for the working folder.
  static void Split(const char* tag, const std::string& text, std::vector<RunPathEntry>& entries) {
    std::string::size_type start = 0;
    for (;;) {
      const std::string::size_type end = text.find(':', start);
      entries.push_back({tag, text.substr(start, end - start)});
      if (end == std::string::npos) return;
      start = end + 1;
    }
  }

  std::set<std::pair<std::string, std::uint64_t>> read_;  // tag and file offset of each text
  std::uint64_t textBytes_ = 0;
  int fd_;
  std::uint64_t fileSize_;
  std::vector<Phdr> phdrs_;
};

}  // namespace

ElfRunPaths ReadElfRunPaths(int fd) {
  ElfRunPaths result;
  struct stat st;
  unsigned char ident[EI_NIDENT];
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return result;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (!ReadAt(fd, size, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return result;
  if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) {
    result.kind = ElfRunPaths::kMalformed;
    return result;
  }
  // The fields are read in this machine's byte order; another one is no library for it.
  if (ident[EI_DATA] != kNativeData) {
    result.kind = ElfRunPaths::kOtherMachine;
    return result;
  }
  if (ident[EI_CLASS] == ELFCLASS32)
    result = Reader<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd, size).Read();
  else if (ident[EI_CLASS] == ELFCLASS64)
    result = Reader<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd, size).Read();
  else
    result.kind = ElfRunPaths::kMalformed;
  if (result.kind != ElfRunPaths::kMalformed && ident[EI_CLASS] != kNativeClass)
    result.kind = ElfRunPaths::kOtherMachine;
  return result;
}

}  // namespace trust
