/*
 * Builds the benchmark's inputs: patterns, subjects and, for each subject, the outcome a correct
 * engine must give. Expected groups and counts are derived while the text is generated, not by
 * running a regex, so they can check every engine independently. Small builders each make one kind
 * of workload, and AllWorkloads calls them with sizes from 200 bytes to megabytes to show how cost
 * grows with length. The padding and the prose are written so as not to add matches, and changing
 * either means checking that the expected outcomes still hold.
 */
#include "bench/RegexWorkloads.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace regexbench {
namespace {

// The greedy .* makes engines that backtrack work: ".*VID=" first reaches the VID= inside
// "SVID=103C", finds no SSID after it and has to go back to "VID=10DF".
const char kKitPattern[] =
    "HBA=(.+),.*PCI ID=(\\w{1,4}),.*VID=(\\w{1,4}),.*SSID=(\\w{1,4}),.*SVID=(\\w{1,4}),"
    ".*Firmware=(.+),.*Boot Code=([\\w\\.]+).*";

// Extra attributes of the kind a kit prints, numbered so that no two are alike.
std::string Attributes(size_t bytes, int first) {
  std::string out;
  for (int i = first; out.size() < bytes; ++i) {
    char field[64];
    // Up to 9999 a field is 24 characters, such as ", Attr0001=10001EEF:001f" for i = 1. No space
    // follows its colon and it has no dot, so padding cannot pass for a ": " label or a dotted
    // version.
    std::snprintf(field, sizeof field, ", Attr%04d=%08X:%04x", i, 0x10000000u + i * 7919u,
                  (i * 31) & 0xffff);
    out += field;
  }
  // The loop overshoots by up to one field; cutting it gives the exact size asked for, even if the
  // last field is left incomplete.
  out.resize(bytes);
  return out;
}

// A kit query line of about `bytes` bytes. Half of the padding sits inside the model text
// (between "HBA=" and "PCI ID="), half after the boot code. With `reordered` the fields come in
// another order (subsystem vendor before subsystem), so the line cannot match.
std::string KitLine(size_t bytes, bool reordered, std::string* model) {
  const std::string head =
      "HBA=LPe12002-M8, Port Type=FC, Port WWN=10:00:00:00:c9:a1:b2:c3, "
      "Node WWN=20:00:00:00:c9:a1:b2:c3, PCI Func=0";
  const std::string ids = reordered ? ", PCI ID=F100, VID=10DF, SVID=103C, SSID=3281"
                                    : ", PCI ID=F100, VID=10DF, SSID=3281, SVID=103C";
  const std::string tail = ", Firmware=2.01A12, Boot Code=5.12a2";
  size_t fixed = head.size() + ids.size() + tail.size();
  // The fixed parts take 190 bytes, so a 200-byte line gets 5 bytes of padding in each place. A
  // smaller request gives the bare 190-byte line instead of wrapping below zero.
  size_t pad = bytes > fixed ? bytes - fixed : 0;
  std::string inner = Attributes(pad / 2, 1);
  std::string after = Attributes(pad - pad / 2, 5000);
  // What group 1 must capture: (.+) is greedy and ends at the last comma before "PCI ID=", so it
  // holds everything after the four characters "HBA=", the inner padding included.
  if (model) *model = head.substr(4) + inner;
  return head + inner + ids + tail + after;
}

Workload Kit(const std::string& name, size_t bytes, bool reordered, bool wide = false) {
  Workload w;
  w.name = name;
  w.wide = wide;
  w.matching = !reordered;
  std::string model;
  // KitLine fills `model` during this call, so the expected groups further down can be built only
  // after it.
  w.subjects = {KitLine(bytes, reordered, &model)};
  w.description = std::string(wide ? "wide, " : "") +
                  (reordered ? "kit line, fields reordered (no match), "
                             : "kit line, matchWhole + 7 groups, ") +
                  std::to_string(w.subjects[0].size()) + " B";
  w.patterns = {kKitPattern};
  if (reordered)
    w.expected = {{std::nullopt}};
  else
    w.expected = {
        {std::vector<std::string>{model, "F100", "10DF", "3281", "103C", "2.01A12", "5.12a2"}}};
  return w;
}

// The whole text must match, including its newlines, so the closing .* of a pattern has to run
// across line ends.
Workload Release(const std::string& name, const std::string& description,
                 const std::string& pattern, const std::string& text, bool matches) {
  Workload w;
  w.name = name;
  w.description = description;
  w.multiLine = true;
  w.matching = matches;
  w.patterns = {pattern};
  w.subjects = {text};
  // These patterns have no groups, so a match is expected as a present but empty list, which
  // differs from nullopt.
  w.expected = {{matches ? Groups(std::vector<std::string>{}) : std::nullopt}};
  return w;
}

Workload QLogicLines() {
  Workload w;
  w.name = "qlogic_lines";
  w.description = "query tool lines, 3 patterns per line, 12 lines round robin";
  w.patterns = {"HBA Instance.*: (.+).*", "Flash Image.*: (.+).*", "Port Name.*: (.+).*"};
  using G = std::vector<std::string>;
  const char* wwn[] = {"21-00-00-1b-32-0a-6b-7c", "21-01-00-1b-32-2a-6b-7c"};
  for (int i = 0; i < 2; ++i) {
    std::string n = std::to_string(i);
    // Adds one line with its outcome, keeping subjects and expected in step. `which` is the
    // pattern that must match and -1 means none; the other patterns must report no match.
    auto add = [&](const std::string& line, int which, const std::string& group) {
      w.subjects.push_back(line);
      Outcome o(3, std::nullopt);
      if (which >= 0) o[which] = G{group};
      w.expected.push_back(o);
    };
    add("HBA Instance: " + n + " (QLE2562 Port " + std::to_string(i + 1) + ")", 0,
        n + " (QLE2562 Port " + std::to_string(i + 1) + ")");
    add("HBA Model: QLE2562", -1, "");
    add("Port Name: " + std::string(wwn[i]), 2, wwn[i]);
    // The greedy .* runs to the last ": " in the line, so the group is only "4.21" and not the
    // text from "FCode" on.
    add("Flash Image Version: FCode: 3.15, BIOS: 3.09, EFI: 4.21", 1, "4.21");
    add("Serial Number: RFC0912K1234" + n, -1, "");
    add("Driver Version: 8.04.00.08.06.4-k", -1, "");
  }
  return w;
}

// One long line of a query tool or an adapter's option ROM version, matched whole for group
// 1 as the QLogic and Brocade components read theirs: the padding of extra attributes comes
// between the label and the value (QLogic: the value after the last ": " runs to the end) or in
// front of the version (Brocade: the last run of four numbers).
Workload LongLine(const std::string& name, size_t bytes, bool brocade, bool wide) {
  Workload w;
  w.name = name;
  w.wide = wide;
  std::string line, group;
  if (brocade) {
    line = "BIOS " + Attributes(bytes > 14 ? bytes - 14 : 0, 1) + " v3.2.0.12";
    group = "3.2.0.12";
    w.patterns = {".*(\\d+\\.\\d+\\.\\d+\\.\\d+).*"};
  } else {
    const std::string head = "Flash Image Version : ";
    // The label takes 22 bytes and "v3.15" takes 5, so a 200-byte line gets 173 bytes of padding.
    // All of it belongs to the group, which makes extracting the group grow with the line.
    group = "v3.15" + Attributes(bytes > head.size() + 5 ? bytes - head.size() - 5 : 0, 1);
    line = head + group;
    w.patterns = {"Flash Image.*: (.+).*"};
  }
  w.subjects = {line};
  w.expected = {{std::vector<std::string>{group}}};
  w.description = std::string(wide ? "wide, " : "") +
                  (brocade ? "option ROM version line" : "QLogic query line") +
                  ", matchWhole + group 1, " + std::to_string(line.size()) + " B";
  return w;
}

Workload VersionParts() {
  Workload w;
  w.name = "wide_digits";
  w.description = "wide \\d+ on version parts, no flags, 5 parts round robin";
  w.wide = true;
  w.dotAll = false;
  w.patterns = {"\\d+"};
  w.subjects = {"14", "4", "731", "21", "12a"};
  // Only the last part, "12a", must fail: \d+ matches its first two characters but not the whole
  // text. A new part that matches has to go before it.
  for (size_t i = 0; i < w.subjects.size(); ++i)
    w.expected.push_back(
        {i + 1 < w.subjects.size() ? Groups(std::vector<std::string>{}) : std::nullopt});
  return w;
}

// Generated prose of about `bytes` bytes with e-mail addresses, URIs and IPv4 addresses among
// its words, and near misses of each (a lone "@", version numbers with one or two dots, a
// scheme without "//"). Every kind of match stands between spaces, so the counts are known by
// construction. A fixed generator keeps the text the same for every run and every engine.
struct GenericText {
  std::string text;
  // How many of each kind were written into text; these become the expected counts.
  int emails = 0, uris = 0, ipv4s = 0;
};

GenericText Generic(size_t bytes) {
  static const char* const words[] = {
      "adapter", "firmware", "the",   "port", "of",  "update", "version", "boot", "kit",   "and",
      "fabric",  "link",     "speed", "Node", "WWN", "status", "online",  "to",   "reset", "image"};
  static const char* const hosts[] = {"example.com", "storage.example.org", "san-01.lab.net",
                                      "mail.vendor.example"};
  uint32_t seed = 20261218;
  auto next = [&seed](uint32_t n) {
    // A linear congruential step, with unsigned overflow wrapping modulo 2^32. The lowest bits of
    // such a generator repeat after a few steps, so they are shifted out before the remainder is
    // taken.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  GenericText g;
  char buf[128];
  while (g.text.size() < bytes) {
    // k selects the kind of token by percentage: 3 in 100 are e-mail addresses, 2 URIs, 2 IPv4
    // addresses, 3 near misses and the remaining 90 plain words.
    uint32_t k = next(100);
    if (k < 3) {
      std::snprintf(buf, sizeof buf, "%s.%u@%s", words[next(20)], next(1000), hosts[next(4)]);
      ++g.emails;
    } else if (k < 5) {
      std::snprintf(buf, sizeof buf, "https://%s/fw/%s-%u.bin?rev=%u#part%u", hosts[next(4)],
                    words[next(20)], next(100), next(50), next(9));
      ++g.uris;
    } else if (k < 7) {
      // Each part is at most 255, so the address is always one that kIpv4Pattern accepts in full.
      std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", next(256), next(256), next(256), next(256));
      ++g.ipv4s;
    } else if (k < 9) {
      // 7 gives three numbers such as "3.14.4" and 8 gives two; an IPv4 address needs four.
      std::snprintf(buf, sizeof buf, "%u.%u%s", next(20), next(100), k == 7 ? ".4" : "");
    } else if (k < 10) {
      // The spaces around "@" keep it from being an address, and "mailto:" lacks the "//" that
      // kUriPattern requires.
      std::snprintf(buf, sizeof buf, "%s @ %s: mailto:%s", words[next(20)], words[next(20)],
                    words[next(20)]);
    } else {
      std::snprintf(buf, sizeof buf, "%s", words[next(20)]);
    }
    g.text += buf;
    // About one token in twelve ends a sentence. A pattern may take that full stop into its match,
    // but the number of matches stays the same.
    g.text += next(12) ? " " : ".\n";
  }
  return g;
}

// The dot is allowed in the host part as well as required after it, so an engine may have to give
// characters back to find the last dot.
const char kEmailPattern[] = "[\\w.+\\-]+@[\\w.\\-]+\\.[\\w.\\-]+";
const char kUriPattern[] =
    "[a-zA-Z][a-zA-Z0-9+.\\-]*://[^\\s/?#]+[^\\s?#]*(?:\\?[^\\s#]*)?(?:#\\S*)?";
// Within each part the longer forms come first: an engine that takes the first fitting alternative
// would otherwise read 255 as 25 at the end of an address.
const char kIpv4Pattern[] =
    "(?:(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)";

Workload Count(const std::string& name, const std::string& what, const char* pattern,
               const GenericText& g, int expected, bool wide) {
  Workload w;
  w.name = name;
  w.description = std::string(wide ? "wide, " : "") + "count " + what + " in " +
                  std::to_string(g.text.size() / 1024) + " KB of generated text";
  w.count = true;
  w.wide = wide;
  w.dotAll = false;
  w.patterns = {pattern};
  w.subjects = {g.text};
  // The count is expected as the text of a single group, the form in which the runners report it.
  w.expected = {{std::vector<std::string>{std::to_string(expected)}}};
  return w;
}

}  // namespace

std::vector<Workload> AllWorkloads() {
  std::vector<Workload> all;
  all.push_back(Kit("kit_200B", 200, false));
  all.push_back(Kit("kit_2KB", 2048, false));
  all.push_back(Kit("kit_20KB", 20480, false));
  all.push_back(Kit("kit_200KB", 200 * 1024, false));
  all.push_back(Kit("kit_2MB", 2 * 1024 * 1024, false));
  all.push_back(Kit("kit_nomatch_200B", 200, true));
  all.push_back(Kit("kit_nomatch_2KB", 2048, true));
  all.push_back(Kit("kit_nomatch_20KB", 20480, true));
  all.push_back(Kit("kit_nomatch_200KB", 200 * 1024, true));
  all.push_back(Kit("kit_nomatch_2MB", 2 * 1024 * 1024, true));
  all.push_back(Kit("wide_kit_20KB", 20480, false, true));
  all.push_back(Kit("wide_kit_2MB", 2 * 1024 * 1024, false, true));
  all.push_back(Kit("wide_kit_nomatch_2MB", 2 * 1024 * 1024, true, true));
  // The newline at the end belongs to the subject, as in a file read whole.
  const std::string redhat = "Red Hat Enterprise Linux Server release 5.8 (Tikanga)\n";
  all.push_back(Release("release_rhel5", "rhel5 pattern over the Red Hat release line",
                        "Red Hat Enterprise Linux.*release 5.*", redhat, true));
  all.push_back(Release("release_rhel4_miss", "rhel4 pattern over a release 5 line (no match)",
                        "Red Hat Enterprise Linux.*release 4.*", redhat, false));
  all.push_back(Release("release_sles11", "sles11 pattern over a three-line SuSE release file",
                        "SUSE Linux Enterprise Server 11.*",
                        "SUSE Linux Enterprise Server 11 (x86_64)\nVERSION = 11\nPATCHLEVEL = 1\n",
                        true));
  all.push_back(VersionParts());
  all.push_back(QLogicLines());
  for (const auto& [label, bytes] : std::vector<std::pair<std::string, size_t>>{
           {"200B", 200}, {"20KB", 20480}, {"200KB", 200 * 1024}, {"2MB", 2 * 1024 * 1024}}) {
    all.push_back(LongLine("qlogic_line_" + label, bytes, false, false));
    all.push_back(LongLine("wide_brocade_line_" + label, bytes, true, true));
  }
  all.push_back(LongLine("wide_qlogic_line_2MB", 2 * 1024 * 1024, false, true));
  all.push_back(LongLine("brocade_line_2MB", 2 * 1024 * 1024, true, false));
  // Generated once and shared by the count workloads, so narrow and wide runs search the same text
  // and differ only in character width.
  const GenericText text = Generic(4 * 1024 * 1024);
  all.push_back(Count("count_email", "e-mail addresses", kEmailPattern, text, text.emails, false));
  all.push_back(Count("count_uri", "URIs", kUriPattern, text, text.uris, false));
  all.push_back(Count("count_ipv4", "IPv4 addresses", kIpv4Pattern, text, text.ipv4s, false));
  all.push_back(
      Count("wide_count_email", "e-mail addresses", kEmailPattern, text, text.emails, true));
  all.push_back(Count("wide_count_ipv4", "IPv4 addresses", kIpv4Pattern, text, text.ipv4s, true));
  // Takes its pattern from the kit workload. A compile run looks at no subject and leaves the
  // outcome unfilled, so the expectations set by Kit are cleared.
  Workload compile = Kit("compile_kit", 200, false);
  compile.description = "compile the kit pattern and release it";
  compile.compileOnly = true;
  compile.matching = false;
  compile.expected = {{}};
  all.push_back(compile);
  return all;
}

}  // namespace regexbench
