// fchba-update: the Emulex component.
#include "app/EntryPoint.h"
#include "vendors/emulex/EmulexComponent.h"

int main(int argc, char** argv) {
  return EntryPoint<EmulexComp::CComponent>(argc, argv, "fchba-update");
}
