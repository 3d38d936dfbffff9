// The fixed paths and file names of the system. Production code takes them from here only,
// never from the environment; tests reach them through the sandbox.
#pragma once

namespace paths {

inline constexpr char kLogDirectory[] = "/var/zrk";
inline constexpr char kLogFile[] = "/var/zrk/Component.log";
// One JSON line per run, for audits and the fleet's "last flashed" (docs/history.md).
inline constexpr char kHistoryFile[] = "/var/zrk/history.jsonl";
// Held by one run at a time, both of them; they live in the checked log folder so that every
// run meets them, and only root can open them.
inline constexpr char kRunLockFile[] = "/var/zrk/fchba-update.lock";
inline constexpr char kRunLockFolder[] = "/var/zrk/fchba-update.lock.d";
inline constexpr char kReferenceFile[] = "reference.xml";  // in the working directory

// Where the commands the program runs are looked up, whatever PATH its caller had.
inline constexpr char kCommandPath[] =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// What tells one boot of the machine from the next.
inline constexpr char kBootId[] = "/proc/sys/kernel/random/boot_id";
// Where the running program's own executable is.
inline constexpr char kOwnExecutable[] = "/proc/self/exe";

inline constexpr char kRedHatRelease[] = "/etc/redhat-release";
inline constexpr char kSuseRelease[] = "/etc/SuSE-release";

inline constexpr char kHbaConf[] = "/etc/hba.conf";
// Where a library named without a folder is looked up: the folders the loader's configuration
// lists, then the loader's own.
inline constexpr char kLdSoConf[] = "/etc/ld.so.conf";
inline constexpr const char* kLibraryFolders[] = {
#ifdef FCHBA_LIBRARY_ARCHITECTURE
    "/lib/" FCHBA_LIBRARY_ARCHITECTURE,
    "/usr/lib/" FCHBA_LIBRARY_ARCHITECTURE,
#endif
    "/lib64",
    "/usr/lib64",
    "/lib",
    "/usr/lib"};
inline constexpr char kSysRoot[] = "/sys";
inline constexpr char kPciDevices[] = "/sys/bus/pci/devices";

// Vendor extension libraries, tried in this order.
inline constexpr const char* kQLogicExtensionLibraries[] = {
    "/usr/lib/libqlsdm.so", "/usr/lib64/libqlsdm-x86_64.so", "/lib/cim/libqlsdm.so"};
inline constexpr const char* kEmulexExtensionLibraries[] = {
    "/usr/lib/libemsdm.so", "/usr/lib64/libemsdm.so", "/lib/cim/libemsdm.so"};
inline constexpr const char* kBrocadeExtensionLibraries[] = {
    "/usr/lib/bfahbaapi.so", "/usr/lib64/bfahbaapi.so", "/lib/cim/bfahbaapi.so"};

}  // namespace paths
