/*
 * Walks the adapters by index: Init has to run first, because the count it stores decides where
 * the walk ends.
 */
#include "hba/FcHbaMRA.h"

#include <new>

#include "hba/HbaLoader.h"

namespace hba {

void FcHbaMRA::Init() {
  if (HBA_LoadLibrary() != HBA_STATUS_OK) {
    loaded = 0;
    adapterCount = 0;
    return;
  }
  adapterCount = static_cast<std::int32_t>(HBA_GetNumberOfAdapters());
  loaded = 1;
}

std::unique_ptr<FcHbaAdapter> FcHbaMRA::MakeAdapter(int index, int& status) {
  std::unique_ptr<FcHbaAdapter> adapter(new (std::nothrow) FcHbaAdapter(index));
  if (!adapter) {
    status = 2;
    return nullptr;
  }
  // Read comes first, as it also writes the subsystem identity; a failed Read still yields the
  // adapter, with status 1.
  status = adapter->Read();
  adapter->LocatePci();
  return adapter;
}

std::unique_ptr<FcHbaAdapter> FcHbaMRA::GetFirstAdapter(int& status) {
  status = 0;
  if (adapterCount == 0) return nullptr;
  return MakeAdapter(0, status);
}

std::unique_ptr<FcHbaAdapter> FcHbaMRA::GetNextAdapter(const FcHbaAdapter& previous, int& status) {
  status = 0;
  int index = previous.Index() + 1;
  // Null with status 0 marks the end: with 3 adapters, index 3 stops here.
  if (index >= adapterCount) return nullptr;
  return MakeAdapter(index, status);
}

}  // namespace hba
