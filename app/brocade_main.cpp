// fchba-update-brocade: the Brocade component.
#include "app/EntryPoint.h"
#include "vendors/brocade/BrocadeComponent.h"

int main(int argc, char** argv) {
  return EntryPoint<BrocadeComp::CComponent>(argc, argv, "fchba-update-brocade");
}
