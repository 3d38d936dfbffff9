// Replays the reference reader's fuzz seeds, and the inputs of every finding kept beside them,
// through the fuzz target itself, so that its invariants hold in every build, also where clang's
// fuzzer runtime is missing; and pins what the reader makes of each seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "fuzz/reference_fuzz.cpp"
#include "tests/support/TestSupport.h"

using framework::LoadReference;
using framework::ReferenceData;

namespace {

std::string CorpusDir() {
  return testsupport::SourceDir() + "/fuzz/corpus/reference";
}

TEST(ReferenceFuzzRegression, EverySeedKeepsTheTargetsInvariants) {
  ASSERT_EQ(LLVMFuzzerInitialize(nullptr, nullptr), 0);
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir())) {
    const std::string input = testsupport::ReadFile(entry.path());
    // A broken invariant traps, so the name goes out before the replay, not in a trace.
    std::fprintf(stderr, "replaying %s\n", entry.path().filename().c_str());
    EXPECT_EQ(
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
        0);
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

struct SeedCase {
  const char* file;
  bool loads;
  std::size_t devices;
  const char* firstId;     // the first device's device_id, as bytes
  const char* firstModel;  // and its model
  const char* discovery;   // discovery_app_path
};

// What each seed shows; a seed added without a row here fails the test below.
const SeedCase kSeeds[] = {
    {"demo.xml", true, 3, "10DF.F100.10DF.F100", "LPe12002 8Gb Fibre Channel HBA",
     "./fchba-update /d discovery.xml"},
    {"minified.xml", true, 1, "10DF.F100.10DF.F100", "LPe12000", "./discover.sh"},
    // Entity declarations are refused before anything is expanded.
    {"entities.xml", false, 0, nullptr, nullptr, ""},
    // Descending into the inner root, the walk never comes back out to the outer root's path.
    {"nested_roots.xml", true, 1, "A", "", ""},
    // A Latin-1 file is stored as the UTF-8 bytes the parser delivers.
    {"latin1.xml", true, 1, "", "caf\xc3\xa9", ""},
    // So also beside an external subset, where an undeclared entity would only be a warning.
    {"undeclared_entity.xml", false, 0, nullptr, nullptr, ""},
    {"other_root.xml", true, 0, nullptr, nullptr, ""},
    {"empty_root.xml", true, 0, nullptr, nullptr, ""},
    {"unclosed.xml", false, 0, nullptr, nullptr, ""},
    {"bad_attribute.xml", false, 0, nullptr, nullptr, ""},
};

std::wstring Widened(const char* bytes) {
  std::wstring text;
  for (const char* p = bytes; *p != '\0'; ++p)
    text.push_back(static_cast<wchar_t>(static_cast<signed char>(*p)));
  return text;
}

class ReferenceSeedTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd_.emplace(dir_.path()); }

  testsupport::TempDir dir_;
  std::optional<testsupport::WorkingDirectory> cwd_;
};

TEST_F(ReferenceSeedTest, EachSeedLoadsAsExpected) {
  std::set<std::string> listed;
  for (const SeedCase& seed : kSeeds) {
    SCOPED_TRACE(seed.file);
    listed.insert(seed.file);
    testsupport::WriteFile(dir_ / "reference.xml",
                           testsupport::ReadFile(CorpusDir() + "/" + seed.file));
    ReferenceData reference;
    EXPECT_EQ(LoadReference(reference), seed.loads);
    ASSERT_EQ(reference.devices.size(), seed.devices);
    EXPECT_EQ(reference.discovery_app_path, Widened(seed.discovery));
    if (seed.devices == 0) continue;
    EXPECT_EQ(reference.devices[0].device_id, Widened(seed.firstId));
    EXPECT_EQ(reference.devices[0].model, Widened(seed.firstModel));
  }
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir()))
    EXPECT_EQ(listed.count(entry.path().filename().string()), 1u)
        << entry.path() << " has no expected outcome";
}

}  // namespace
