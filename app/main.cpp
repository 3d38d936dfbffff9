// The Emulex program: its component, named by its package signature, on the shared entry point.
#include "app/EntryPoint.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexPackage.h"

int main(int argc, char** argv) {
  return EntryPoint<EmulexComp::CComponent>(argc, argv, EmulexComp::kPackage);
}
