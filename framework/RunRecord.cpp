/*
 * Turns the facts of a run into its lasting record: one line for the system log and one JSON
 * object for the history file. At the end of a run RecordRun words the result through ExitMeaning
 * and sends it to the system log, then has HistoryLine build the object and AppendHistory store
 * it. Text enters the object through Json, which quotes and escapes it, while Field only joins a
 * name to a value that is already JSON. A time, boot id, executable or folder that cannot be read
 * becomes an empty string, so the record is still made.
 */
#include "framework/RunRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/ComponentLog.h"
#include "framework/ProgramVersion.h"
#include "framework/TextConversion.h"
#include "paths/SystemPaths.h"
#include "trust/FileDescriptor.h"
#include "trust/PrintableText.h"

namespace framework {

namespace {

void AppendEscape(std::string& out, unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", code);
  out += text;
}

// A byte that is no UTF-8, as the character of the same code.
void AppendLatin1(std::string& out, unsigned char byte) {
  // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes C3 A9.
  out += static_cast<char>(0xC0 | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

// A JSON string of bytes: well-formed UTF-8 passes, any other byte stands for the character of
// the same code (as in the report), and every control character (C0, DEL, C1) and the two
// Unicode line separators are escaped, so the line holds none of them.
std::string Json(const std::string& bytes) {
  std::string out = "\"";
  // Each branch advances i itself, by one byte or by a whole sequence.
  for (std::size_t i = 0; i < bytes.size();) {
    // Unsigned, as a plain char may be negative from 0x80 up and would then pass the ASCII test
    // below.
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        AppendEscape(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, i);
    if (length == 0) {
      if (c < 0xA0)
        AppendEscape(out, c);
      else
        AppendLatin1(out, c);
      ++i;
      continue;
    }
    const std::string sequence = bytes.substr(i, length);
    if (sequence[0] == '\xC2' && static_cast<unsigned char>(sequence[1]) < 0xA0)
      AppendEscape(out, static_cast<unsigned char>(sequence[1]));  // C1: U+0080..U+009F
    else if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")
      AppendEscape(out, sequence == "\xE2\x80\xA8" ? 0x2028 : 0x2029);
    else
      out += sequence;
    i += length;
  }
  return out + "\"";
}

std::string Json(const std::wstring& text) {
  return Json(NarrowChars(text));  // the report's own conversion
}

// Neither part is escaped here: json must be a finished JSON value and name a plain literal.
std::string Field(const char* name, const std::string& json) {
  return std::string("\"") + name + "\":" + json;
}

// One object per firmware item, not per adapter: two items repeat the device_id, and an adapter
// without items leaves no trace. Null info gives [].
std::string Adapters(const ComponentInfo* info) {
  std::string out = "[";
  if (info == nullptr) return out + "]";
  for (const AdapterEntry& adapter : info->adapters) {
    for (const FirmwareItem& item : adapter.fw_items) {
      if (out.size() > 1) out += ',';
      out += "{" + Field("device_id", Json(adapter.device_id)) + "," +
             Field("type", Json(item.type)) + "," + Field("installed", Json(item.active_version)) +
             "," + Field("package", Json(item.version)) + "," + Field("action", Json(item.action)) +
             "}";
    }
  }
  return out + "]";
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string BootId() {
  // A last line without a newline still counts; a file that is missing or empty fails the read and
  // gives an empty string.
  std::ifstream file(paths::kBootId);
  std::string id;
  std::getline(file, id);
  return file ? id : std::string();
}

std::string OwnExecutable() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink(paths::kOwnExecutable, error);
  return error ? std::string() : path.string();
}

void SendToSystemLog(const std::string& program, int priority, const std::string& message) {
  // openlog may keep the pointer instead of copying the name, so program has to outlive the
  // closelog below.
  openlog(program.c_str(), LOG_PID, LOG_USER);
  // The fixed format keeps a percent sign in the message from being read as a conversion.
  syslog(priority, "%s", message.c_str());
  closelog();
}

std::string FolderAndVersion() {
  // The system log takes one line: a control character in the folder's name is shown as "?".
  return "package folder " + trust::Printable(PackageFolder()) + ", version " + ProgramVersion();
}

// Tied to the wording in ExitMeaning: a failure text that does not begin with "failed" would be
// logged as a notice.
bool FailedMeaning(const std::string& meaning) {
  return meaning.rfind("failed", 0) == 0;
}

// The line, appended in one write, and synced with the folder that holds it.
void AppendHistory(const std::string& line) {
  trust::FileDescriptor fd = OpenRecordForAppend(paths::kHistoryFile);
  if (!fd.valid()) return;
  if (WriteAll(fd.get(), line + "\n")) fsync(fd.get());
  fd.reset();
  // Syncing the file does not cover its name in the folder, which matters when the history was
  // only just created.
  const trust::FileDescriptor folder(
      open(paths::kLogDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) fsync(folder.get());
}

}  // namespace

std::string PackageFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

std::string ExitMeaning(int exitCode, bool discovery, bool flashed) {
  // The same number means different things once a flash tool ran: 2 is then the tool's own answer,
  // otherwise the program's finding that no image needs an upgrade.
  if (flashed) {
    switch (exitCode) {
      case 1:
        return "updated, reboot needed";
      case 2:
        return "the flash tool found nothing to update";
      case 3:
        return "the flash tool performed no operation";
      case 255:
        return "failed: the flash tool could not be started";
      default:
        // A result of 137 reads as signal 9; 128 itself and 193 to 254 are reported as plain
        // results.
        if (exitCode > 128 && exitCode <= 128 + 64)
          return "failed: the flash tool was ended by signal " + std::to_string(exitCode - 128);
        return "failed: the flash tool's result " + std::to_string(exitCode) +
               ", see the component log";
    }
  }
  switch (exitCode) {
    case 2:
      return "up to date: no image needs an upgrade";
    case 3:
      return discovery ? "self-discovery report written" : "usage printed";
    case 4:
      return "no supported adapter found";
    default:
      return discovery ? "failed: no self-discovery report, see the component log"
                       : "failed: nothing was flashed, see the component log";
  }
}

std::string HistoryLine(const RunFacts& facts, const std::string& time, const std::string& bootId,
                        const std::string& executable, const std::string& folder) {
  std::string arguments = "[";
  for (const std::string& argument : facts.arguments)
    arguments += (arguments.size() > 1 ? "," : "") + Json(argument);
  arguments += "]";
  // The arguments, exit code, flashed flag and adapters go in unquoted, as they are already JSON.
  return "{" + Field("time", Json(time)) + "," + Field("boot_id", Json(bootId)) + "," +
         Field("program", Json(executable)) + "," + Field("version", Json(ProgramVersion())) + "," +
         Field("folder", Json(folder)) + "," + Field("arguments", arguments) + "," +
         Field("exit_code", std::to_string(facts.exitCode)) + "," +
         Field("meaning", Json(ExitMeaning(facts.exitCode, facts.discovery, facts.flashed))) + "," +
         Field("flashed", facts.flashed ? "true" : "false") + "," +
         Field("adapters", Adapters(facts.info)) + "}";
}

void AnnounceFlash(const std::string& program) {
  SendToSystemLog(program, LOG_NOTICE, "flash started, " + FolderAndVersion());
}

void RecordRun(const RunFacts& facts, const ComponentLog& log) {
  const std::string meaning = ExitMeaning(facts.exitCode, facts.discovery, facts.flashed);
  // Sent before the folder check, so a run refused because of its log folder still leaves this
  // line.
  SendToSystemLog(
      facts.program, FailedMeaning(meaning) ? LOG_ERR : LOG_NOTICE,
      "exit code " + std::to_string(facts.exitCode) + " (" + meaning + "), " + FolderAndVersion());
  // The same folder rules as the log: nothing goes into a folder that others could change.
  if (!log.FolderProblem().empty()) return;
  AppendHistory(HistoryLine(facts, UtcNow(), BootId(), OwnExecutable(), PackageFolder()));
  log.Sync();
}

}  // namespace framework
