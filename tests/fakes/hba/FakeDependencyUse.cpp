// Makes the simulated HBA library need its dependency at load time, as a vendor library needs
// its helpers: the loader looks the dependency up through the library's RUNPATH first.
extern "C" int fchba_fake_dependency();

namespace {

__attribute__((used)) int (*const kNeeded)() = fchba_fake_dependency;

}  // namespace
