// The access object of the discovery: loads the HBA API libraries and hands out one adapter
// object after the other, each read and located.
#pragma once

#include <cstdint>
#include <memory>

#include "hba/FcHbaAdapter.h"

namespace hba {

class FcHbaMRA {
 public:
  virtual ~FcHbaMRA() = default;

  void Init();
  // status: 0, the adapter's Read result, or 2 when no adapter object could be made.
  std::unique_ptr<FcHbaAdapter> GetFirstAdapter(int& status);
  std::unique_ptr<FcHbaAdapter> GetNextAdapter(const FcHbaAdapter& previous, int& status);

  std::int32_t Loaded() const { return loaded; }
  std::int32_t AdapterCount() const { return adapterCount; }

 private:
  std::unique_ptr<FcHbaAdapter> MakeAdapter(int index, int& status);

  std::int32_t loaded = 0;
  std::int32_t adapterCount = 0;
};

}  // namespace hba
