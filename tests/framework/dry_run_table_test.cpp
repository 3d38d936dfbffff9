// The dry-run table after a self-discovery run: a line per image, and what a flash run would do,
// decided as the run sequence decides it.
#include "framework/DryRunTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using framework::AdapterEntry;
using framework::ComponentInfo;
using framework::FirmwareItem;

// One adapter with one image per action word.
ComponentInfo Adapter(const std::vector<std::wstring>& actions) {
  ComponentInfo info;
  AdapterEntry adapter;
  adapter.device_id = L"10DF.F100.10DF.F100";
  adapter.product_id = L"LPe12002";
  // The images differ only in the action word and keep the order of the list, which is also the
  // order of the lines expected in the table.
  for (const std::wstring& action : actions) {
    FirmwareItem item;
    item.type = L"Firmware";
    item.active_version = L"1.0";
    item.version = L"2.0";
    item.action = action;
    adapter.fw_items.push_back(item);
  }
  info.adapters.push_back(adapter);
  return info;
}

// Repeats the fixed values set in Adapter; the two have to be changed together.
std::string ImageLine(const std::string& action) {
  return "  10DF.F100.10DF.F100 LPe12002 Firmware: installed 1.0, package 2.0, " + action + "\n";
}

TEST(DryRunTable, SaysWhatAFlashRunWouldDo) {
  const std::string update =
      "A flash run would update the images marked upgrade, and the machine would need a "
      "reboot.\n";
  const std::string upToDate = "A flash run would do nothing: every image is up to date.\n";
  const std::string needsForce =
      "A flash run would do nothing unless forced with /f: no image needs an upgrade.\n";
  // One upgrade is enough for a run to update, even beside a rewrite. If all images say rewrite,
  // everything is up to date. A downgrade or an unknown version without any upgrade needs /f, so
  // rewrite with downgrade ends in the forced sentence. With no adapter there are no image lines,
  // only the closing sentence.
  const struct {
    const char* what;
    ComponentInfo info;
    std::string table;
  } cases[] = {
      {"an upgrade among others", Adapter({L"rewrite", L"upgrade"}),
       ImageLine("rewrite") + ImageLine("upgrade") + update},
      {"all current", Adapter({L"rewrite", L"rewrite"}),
       ImageLine("rewrite") + ImageLine("rewrite") + upToDate},
      {"a downgrade", Adapter({L"rewrite", L"downgrade"}),
       ImageLine("rewrite") + ImageLine("downgrade") + needsForce},
      {"unknown versions", Adapter({L"unknown"}), ImageLine("unknown") + needsForce},
      {"no adapter", ComponentInfo{},
       "A flash run would do nothing: no supported adapter was found.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::DryRunTable(c.info), c.table) << c.what;
}

TEST(DryRunTable, ShowsAnEmptyFieldAsADash) {
  ComponentInfo info = Adapter({L"upgrade"});
  // One field of the adapter and one of the image are emptied, since both kinds need the dash to
  // keep the columns readable.
  info.adapters[0].product_id.clear();
  info.adapters[0].fw_items[0].active_version.clear();
  // The expected line is 68 characters long including its line break, so the comparison leaves out
  // the closing sentence.
  EXPECT_EQ(framework::DryRunTable(info).substr(0, 68),
            "  10DF.F100.10DF.F100 - Firmware: installed -, package 2.0, upgrade\n");
}

}  // namespace
